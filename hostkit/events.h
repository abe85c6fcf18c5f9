// Page event listeners: "plugin:event|listen" registers a channel for an
// event name (optionally for one window); emit sends the payload to every
// matching channel. The host emits its own events (the window's close
// request) the same way.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/plugin.h"

namespace hostkit {

class App;

inline constexpr const char* kCloseRequestedEvent = "hostkit://close-requested";

class Events {
 public:
  explicit Events(App& app) : app_(app) {}
  std::uint32_t listen(const std::string& event, const std::string& window, std::uint32_t channel);
  bool unlisten(const std::string& event, std::uint32_t id);
  // Sends to the listeners of `event`; with `target` only to that window's.
  void emit(const std::string& event, const Json& payload, const std::optional<std::string>& target = std::nullopt);
  bool has_listener(const std::string& event, const std::string& window) const;

 private:
  struct Listener {
    std::uint32_t id;
    std::string event;
    std::string window;
    std::uint32_t channel;
  };
  App& app_;
  mutable std::mutex mu_;
  std::uint32_t next_ = 1;
  std::vector<Listener> listeners_;
};

}  // namespace hostkit
