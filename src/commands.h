// The host's own commands, besides the plug-ins' ones: the media server
// origin, the three static web server commands, the distribution ZIP export
// and the three credential commands (src/credentials/). invoke_handler
// answers exactly these eight names and nothing else.
//
// The dispatcher takes the arguments (the host's argument error for the first
// missing or mistyped one) and calls the operation: the static web servers
// (src/static_web_server/, state registered in src/lib.cpp step 3) on the
// calling (main) thread; the ZIP export (src/export_zip/) as a task on
// hostkit::Runtime whose work runs on the blocking pool, so no worker waits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hostkit/app.h"
#include "hostkit/plugin.h"
#include "hostkit/result.h"

namespace app_lib::commands {

// Returns false when `inv` is not one of the eight own commands.
bool invoke_handler(hostkit::App& app, hostkit::Invocation& inv, hostkit::Responder& respond);

}  // namespace app_lib::commands
