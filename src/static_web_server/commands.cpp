/*
 * Turns a command name and its JSON arguments into a call on the server registry and wraps the
 * outcome as a reply. Arguments are checked before the registry is called, and both bad arguments
 * and registry errors come back as failure replies carrying their message.
 */
#include "src/static_web_server/commands.h"

namespace app_lib::static_web_server {
namespace {

// The argument `key` as a string, or the reason it is not one.
std::optional<std::string> string_arg(const std::string& command, const hostkit::Json& args, const char* key,
                                      std::string* error) {
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end() && it->is_string()) return it->get<std::string>();
    // A key that is present with another type, null included, gets its own message; arguments that
    // are no object at all fall through to the missing one.
    if (it != args.end()) {
      *error = command + ": argument " + key + " must be a string";
      return std::nullopt;
    }
  }
  *error = command + ": missing required argument " + key;
  return std::nullopt;
}

}  // namespace

std::optional<hostkit::Reply> dispatch_command(const std::string& name, const hostkit::Json& args,
                                               StaticWebServerState& state) {
  std::string error;
  if (name == "start_static_web_server") {
    auto root = string_arg(name, args, "rootPath", &error);
    if (!root) return hostkit::Reply::failure(error);
    auto r = start_static_web_server(*root, state);
    return r.ok() ? hostkit::Reply::success(r->to_json()) : hostkit::Reply::failure(r.error());
  }
  if (name == "stop_static_web_server") {
    auto id = string_arg(name, args, "serverId", &error);
    if (!id) return hostkit::Reply::failure(error);
    auto r = stop_static_web_server(*id, state);
    return r.ok() ? hostkit::Reply::success(*r) : hostkit::Reply::failure(r.error());
  }
  if (name == "list_static_web_servers") {
    auto r = list_static_web_servers(state);
    if (!r.ok()) return hostkit::Reply::failure(r.error());
    hostkit::Json out = hostkit::Json::array();
    for (const auto& info : *r) out.push_back(info.to_json());
    return hostkit::Reply::success(std::move(out));
  }
  // An empty result means the name is not one of these commands, which differs from a failure
  // reply.
  return std::nullopt;
}

}  // namespace app_lib::static_web_server
