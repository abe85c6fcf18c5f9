// The static-server commands as the own-command dispatcher sees them: a name
// and a camelCase argument object in, a bridge reply out.
#pragma once

#include <optional>
#include <string>

#include "hostkit/plugin.h"
#include "src/static_web_server/registry.h"

namespace app_lib::static_web_server {

// Answers start_static_web_server {rootPath}, stop_static_web_server
// {serverId} and list_static_web_servers; nothing for any other name.
std::optional<hostkit::Reply> dispatch_command(const std::string& name, const hostkit::Json& args,
                                               StaticWebServerState& state);

}  // namespace app_lib::static_web_server
