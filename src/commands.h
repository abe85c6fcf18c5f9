// The host's own commands, besides the plug-ins' ones: the media server
// origin, the three static web server commands and the distribution ZIP
// export. invoke_handler answers exactly these five names and nothing else.
//
// Hook points for the modules that fill them in:
//  - static web servers (src/static_web_server/): replace the three stubs in
//    commands.cpp (start/stop/list_static_web_server); the state is registered
//    in src/lib.cpp, step 3.
//  - ZIP export (src/export_zip/): replace zip_export_stub() in commands.cpp
//    with create_distribution_zip_streamed_sync. It runs on the blocking pool of
//    hostkit::Runtime; the dispatcher has already decoded the arguments on a
//    runtime worker and sends its Result back as the reply.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hostkit/app.h"
#include "hostkit/plugin.h"
#include "hostkit/result.h"

namespace app_lib::commands {

struct ZipAssetInput {
  std::string id;
  std::string path;
  std::optional<std::string> mime;
};

struct ZipExportRequest {
  std::string output_path;
  std::vector<ZipAssetInput> assets;
  std::string instructions_json;
  std::optional<std::string> index_html;
  std::optional<std::string> main_js;
  bool use_part_file = true;  // absent and null mean true
};

// Returns false when `inv` is not one of the five own commands.
bool invoke_handler(hostkit::App& app, hostkit::Invocation& inv, hostkit::Responder& respond);

// Argument decoding of the export, in table order (exposed for tests).
hostkit::Result<ZipExportRequest> decode_zip_export(const hostkit::Json& args);

}  // namespace app_lib::commands
