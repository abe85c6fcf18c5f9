#include "src/commands.h"

#include "hostkit/args.h"
#include "hostkit/runtime.h"
#include "src/project_media_server/state.h"

namespace app_lib::commands {
namespace {
using hostkit::Json;
using hostkit::Reply;
using hostkit::Result;
namespace args = hostkit::args;

constexpr const char* kZipCommand = "create_distribution_zip_streamed";

// Placeholder until the export lands; see the note in commands.h.
Result<Json> zip_export_stub(const ZipExportRequest&) { return hostkit::fail(hostkit::kNotSupported); }

void get_project_media_server_origin(hostkit::App& app, hostkit::Responder& respond) {
  auto state = app.state<project_media_server::ProjectMediaServerState>();
  if (state && state->origin()) return respond(Reply::success(*state->origin()));
  respond(Reply::success(nullptr));
}

void start_static_web_server(hostkit::App&, const Json& a, hostkit::Responder& respond) {
  auto root = args::string(a, "start_static_web_server", "rootPath");
  if (!root) return respond(Reply::failure(root.error()));
  respond(Reply::failure(hostkit::kNotSupported));
}

void stop_static_web_server(hostkit::App&, const Json& a, hostkit::Responder& respond) {
  auto id = args::string(a, "stop_static_web_server", "serverId");
  if (!id) return respond(Reply::failure(id.error()));
  respond(Reply::failure(hostkit::kNotSupported));
}

void list_static_web_servers(hostkit::App&, hostkit::Responder& respond) {
  respond(Reply::failure(hostkit::kNotSupported));
}

void create_distribution_zip_streamed(hostkit::Invocation inv, hostkit::Responder respond) {
  // The whole command moves to a runtime worker; the dispatcher returns at once.
  hostkit::Runtime::global().spawn([args = std::move(inv.args), respond = std::move(respond)]() mutable {
    auto request = decode_zip_export(args);
    if (!request) return respond(Reply::failure(request.error()));
    hostkit::Runtime::global().spawn_blocking<Result<Json>>(
        [req = std::move(*request)]() { return zip_export_stub(req); },
        [respond](Result<Result<Json>> done) {
          if (!done) return respond(Reply::failure(std::string("Failed to run zip export task: ") + done.error()));
          Result<Json>& r = *done;
          respond(r ? Reply::success(std::move(*r)) : Reply::failure(r.error()));
        });
  });
}

}  // namespace

Result<ZipExportRequest> decode_zip_export(const Json& a) {
  ZipExportRequest req;
  auto out = args::string(a, kZipCommand, "outputPath");
  if (!out) return hostkit::fail(out.error());
  req.output_path = *out;
  auto assets = args::array(a, kZipCommand, "assets");
  if (!assets) return hostkit::fail(assets.error());
  for (const auto& item : *assets) {
    auto bad = [&](const std::string& why) { return hostkit::fail(args::invalid(kZipCommand, "assets", why)); };
    if (!item.is_object()) return bad("invalid type: " + std::string(item.type_name()) + ", expected struct ZipAssetInput");
    auto id = args::string(item, kZipCommand, "id");
    if (!id) return bad("asset `id` must be a string");
    auto path = args::string(item, kZipCommand, "path");
    if (!path) return bad("asset `path` must be a string");
    auto mime = args::optional_string(item, kZipCommand, "mime");
    if (!mime) return bad("asset `mime` must be a string or null");
    req.assets.push_back({*id, *path, *mime});
  }
  auto instructions = args::string(a, kZipCommand, "instructionsJson");
  if (!instructions) return hostkit::fail(instructions.error());
  req.instructions_json = *instructions;
  auto index = args::optional_string(a, kZipCommand, "indexHtml");
  if (!index) return hostkit::fail(index.error());
  req.index_html = *index;
  auto main_js = args::optional_string(a, kZipCommand, "mainJs");
  if (!main_js) return hostkit::fail(main_js.error());
  req.main_js = *main_js;
  auto part = args::optional_bool(a, kZipCommand, "usePartFile");
  if (!part) return hostkit::fail(part.error());
  req.use_part_file = part->value_or(true);
  return req;
}

bool invoke_handler(hostkit::App& app, hostkit::Invocation& inv, hostkit::Responder& respond) {
  const std::string& c = inv.command;
  if (c == "get_project_media_server_origin") get_project_media_server_origin(app, respond);
  else if (c == "start_static_web_server") start_static_web_server(app, inv.args, respond);
  else if (c == "stop_static_web_server") stop_static_web_server(app, inv.args, respond);
  else if (c == "list_static_web_servers") list_static_web_servers(app, respond);
  else if (c == kZipCommand) create_distribution_zip_streamed(std::move(inv), respond);
  else return false;
  return true;
}

}  // namespace app_lib::commands
