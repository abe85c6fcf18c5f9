/*
 * Decides whether a call may run and who answers it. dispatch() guards the responder, has check()
 * test window, origin and grant, then sends plug-in commands to the plug-in of that name and other
 * names to the application's own handler. The lock covers the origin set alone, so plug-ins,
 * handler and capability sets must be in place before calls arrive from other threads.
 */
#include "hostkit/bridge.h"

#include <atomic>
#include <exception>
#include <memory>

namespace hostkit {

std::optional<std::pair<std::string, std::string>> split_plugin_command(const std::string& command) {
  static constexpr std::string_view prefix = "plugin:";
  if (command.rfind(prefix, 0) != 0) return std::nullopt;
  auto bar = command.find('|', prefix.size());
  // Refuses a missing bar, an empty plug-in name and an empty command. Only the first bar splits:
  // "plugin:a|b|c" gives "a" and "b|c".
  if (bar == std::string::npos || bar == prefix.size() || bar + 1 == command.size()) return std::nullopt;
  return std::make_pair(command.substr(prefix.size(), bar - prefix.size()), command.substr(bar + 1));
}

std::optional<std::uint32_t> channel_id(const Json& value) {
  static constexpr std::string_view prefix = "__CHANNEL__:";
  if (!value.is_string()) return std::nullopt;
  const auto& s = value.get_ref<const std::string&>();
  // Requires one to nine digits, so the largest id is 999999999 and the sum below cannot overflow
  // 32 bits.
  if (s.rfind(prefix, 0) != 0 || s.size() == prefix.size() || s.size() > prefix.size() + 9) return std::nullopt;
  std::uint32_t id = 0;
  for (size_t i = prefix.size(); i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint32_t>(s[i] - '0');
  }
  return id;
}

void Bridge::add_plugin(PluginPtr plugin) { plugins_.push_back(std::move(plugin)); }

Plugin* Bridge::plugin(std::string_view name) const {
  // When two plug-ins share a name, the one added first answers.
  for (const auto& p : plugins_)
    if (p->name() == name) return p.get();
  return nullptr;
}

void Bridge::configure(const Context& ctx) {
  window_ = ctx.granted_window;
  granted_ = {ctx.granted_commands.begin(), ctx.granted_commands.end()};
  unsupported_ = {ctx.unsupported_commands.begin(), ctx.unsupported_commands.end()};
}

void Bridge::add_own_origin(const std::string& origin) {
  std::lock_guard lock(mu_);
  origins_.insert(origin);
}

bool Bridge::is_own_origin(const std::string& origin) const {
  std::lock_guard lock(mu_);
  return origins_.count(origin) > 0;
}

std::optional<std::string> Bridge::check(const Invocation& inv) const {
  if (inv.window != window_)
    return inv.command + " not allowed on window \"" + inv.window + "\"";
  if (!is_own_origin(inv.origin))
    return inv.command + " not allowed from origin \"" + inv.origin + "\"";
  // Grants apply to plug-in commands only; an own command needs just the right window and origin.
  if (split_plugin_command(inv.command) && granted_.count(inv.command) == 0)
    return inv.command + " not allowed. Command not found in the granted capabilities of window \"" + window_ + "\"";
  return std::nullopt;
}

void Bridge::dispatch(Invocation inv, Responder respond) const {
  // Handlers answer once; a second answer (a bug) is dropped rather than sent.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // Copies of this responder share one flag. The atomic exchange lets exactly one caller see
  // false, even when two threads answer at once.
  Responder once = [answered, respond = std::move(respond)](Reply r) {
    if (!answered->exchange(true)) respond(std::move(r));
  };
  if (auto refusal = check(inv)) return once(Reply::failure(*refusal));
  try {
    if (auto parts = split_plugin_command(inv.command)) {
      // Reached only after check(), so a command that is not granted is reported as not allowed,
      // even if it is unsupported as well.
      if (unsupported_.count(inv.command)) return once(Reply::failure(kNotSupported));
      Plugin* p = plugin(parts->first);
      if (!p) return once(Reply::failure(not_found(inv.command)));
      // parts holds its own strings, so moving inv away does not disturb the command name passed
      // beside it.
      p->invoke(parts->second, std::move(inv), once);
      return;
    }
    // A handler that returns false must leave inv.command intact, because the error below still
    // reads it.
    if (own_ && own_(inv, once)) return;
    once(Reply::failure(not_found(inv.command)));
  } catch (const std::exception& e) {
    // If the handler had already answered before throwing, this reply is dropped by the shared
    // flag.
    once(Reply::failure(std::string("command failed: ") + e.what()));
  }
}

}  // namespace hostkit
