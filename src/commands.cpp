/*
 * Matches the command name of an invocation to a handler, which answers through the given
 * Responder. The static web server handlers do their work before they return and share one
 * StaticWebServerState looked up in the app. The ZIP export instead takes the invocation's
 * arguments along into a runtime task, which parses them and starts a blocking task, whose
 * completion callback sends the reply. A name not matched here goes on to the credential commands,
 * and their return value tells the caller whether the name was taken at all.
 */
#include "src/commands.h"

#include <type_traits>

#include "hostkit/args.h"
#include "hostkit/runtime.h"
#include "src/credentials/credential_commands.h"
#include "src/export_zip/distribution_zip.h"
#include "src/project_media_server/state.h"
#include "src/static_web_server/registry.h"

namespace app_lib::commands {
namespace {
using hostkit::Json;
using hostkit::Reply;
using hostkit::Result;
namespace args = hostkit::args;

constexpr const char* kZipCommand = "create_distribution_zip_streamed";
constexpr const char* kStateMissing = "Failed to manage the web server.";

// T picks the JSON shape at compile time: a bool goes out as it is, a server info as an object,
// and the last branch expects a range of elements with to_json() and sends an array. A result type
// that fits none of these does not compile.
template <typename T>
Reply to_reply(Result<T> r) {
  if (!r) return Reply::failure(r.error());
  if constexpr (std::is_same_v<T, bool>) return Reply::success(*r);
  else if constexpr (std::is_same_v<T, static_web_server::StaticWebServerInfo>) {
    Reply reply = Reply::success(r->to_json());
    reply.json_text = r->to_json_text();  // keys in their documented order
    return reply;
  } else {
    Json list = Json::array();
    for (const auto& info : *r) list.push_back(info.to_json());
    Reply reply = Reply::success(std::move(list));
    // `list` has been moved away by now, so the text is built from the infos themselves.
    reply.json_text = static_web_server::to_json_text(*r);
    return reply;
  }
}

// A state that is not registered and a state without an origin both answer success with null,
// unlike the static web server commands, where a missing state is a failure.
void get_project_media_server_origin(hostkit::App& app, hostkit::Responder& respond) {
  auto state = app.state<project_media_server::ProjectMediaServerState>();
  if (state && state->origin()) return respond(Reply::success(*state->origin()));
  respond(Reply::success(nullptr));
}

void start_static_web_server(hostkit::App& app, const Json& a, hostkit::Responder& respond) {
  // The argument is checked before the state, so a bad rootPath gets its own error even when the
  // state is missing too.
  auto root = args::string(a, "start_static_web_server", "rootPath");
  if (!root) return respond(Reply::failure(root.error()));
  auto state = app.state<static_web_server::StaticWebServerState>();
  if (!state) return respond(Reply::failure(kStateMissing));
  respond(to_reply(static_web_server::start_static_web_server(*root, *state)));
}

void stop_static_web_server(hostkit::App& app, const Json& a, hostkit::Responder& respond) {
  auto id = args::string(a, "stop_static_web_server", "serverId");
  if (!id) return respond(Reply::failure(id.error()));
  auto state = app.state<static_web_server::StaticWebServerState>();
  if (!state) return respond(Reply::failure(kStateMissing));
  respond(to_reply(static_web_server::stop_static_web_server(*id, *state)));
}

void list_static_web_servers(hostkit::App& app, hostkit::Responder& respond) {
  auto state = app.state<static_web_server::StaticWebServerState>();
  if (!state) return respond(Reply::failure(kStateMissing));
  respond(to_reply(static_web_server::list_static_web_servers(*state)));
}

// Both parameters are taken by value because the work goes on after this call has returned.
void create_distribution_zip_streamed(hostkit::Invocation inv, hostkit::Responder respond) {
  // The whole command moves to a runtime worker; the dispatcher returns at once.
  hostkit::Runtime::global().spawn([args = std::move(inv.args), respond = std::move(respond)]() mutable {
    auto request = export_zip::parse_distribution_zip_args(args);
    if (!request) return respond(Reply::failure(request.error()));
    using Stats = Result<export_zip::ZipExportStats>;
    hostkit::Runtime::global().spawn_blocking<Stats>(
        [req = std::move(*request)]() mutable -> Stats {
          // This has to come first, as the export call below moves the request's fields away.
          auto missing = export_zip::resolve_project_assets(req);
          if (!missing) return hostkit::fail(missing.error());
          auto stats = export_zip::create_distribution_zip_streamed_sync(
              std::move(req.output_path), std::move(req.assets), std::move(req.instructions_json),
              std::move(req.index_html), std::move(req.main_js), req.use_part_file);
          // Missing assets do not fail the export: their ids are held back until it has succeeded
          // and then travel in the statistics.
          if (stats) stats->missing_asset_ids = std::move(*missing);
          return stats;
        },
        [respond](Result<Stats> done) {
          // Two results are nested here: the outer one says whether the task ran, the inner one
          // whether the export worked.
          if (!done) return respond(Reply::failure(std::string("Failed to run zip export task: ") + done.error()));
          Stats& r = *done;
          if (!r) return respond(Reply::failure(r.error()));
          auto ordered = export_zip::stats_to_json(*r);
          Reply reply = Reply::success(Json(ordered));
          reply.json_text = ordered.dump();  // the statistics keep their documented key order
          respond(std::move(reply));
        });
  });
}

}  // namespace

bool invoke_handler(hostkit::App& app, hostkit::Invocation& inv, hostkit::Responder& respond) {
  // `c` refers into `inv`, which the ZIP branch moves from, so it must not be read after the
  // chain.
  const std::string& c = inv.command;
  if (c == "get_project_media_server_origin") get_project_media_server_origin(app, respond);
  else if (c == "start_static_web_server") start_static_web_server(app, inv.args, respond);
  else if (c == "stop_static_web_server") stop_static_web_server(app, inv.args, respond);
  else if (c == "list_static_web_servers") list_static_web_servers(app, respond);
  else if (c == kZipCommand) create_distribution_zip_streamed(std::move(inv), respond);
  else return credentials::invoke_credential_command(app, inv, respond);
  // True means the command was recognised, not that it succeeded; failures reach the caller
  // through `respond`.
  return true;
}

}  // namespace app_lib::commands
