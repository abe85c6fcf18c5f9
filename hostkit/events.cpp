/*
 * Keeps the page listeners in one list and fans events out to their channels through the app. One
 * mutex guards both the list and the id counter, so calls may come from several threads.
 */
#include "hostkit/events.h"

#include <algorithm>

#include "hostkit/app.h"

namespace hostkit {

std::uint32_t Events::listen(const std::string& event, const std::string& window, std::uint32_t channel) {
  std::lock_guard lock(mu_);
  std::uint32_t id = next_++;
  listeners_.push_back({id, event, window, channel});
  return id;
}

bool Events::unlisten(const std::string& event, std::uint32_t id) {
  std::lock_guard lock(mu_);
  auto before = listeners_.size();
  // Id and event must both match: a valid id given with another event name removes nothing and
  // yields false.
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.event == event; });
  return listeners_.size() != before;
}

void Events::emit(const std::string& event, const Json& payload, const std::optional<std::string>& target) {
  // Matches are copied under the lock and sent after its release, because the mutex is not
  // recursive and a send that came back into this class would deadlock.
  std::vector<Listener> hits;
  {
    std::lock_guard lock(mu_);
    for (const auto& l : listeners_)
      if (l.event == event && (!target || l.window == *target)) hits.push_back(l);
  }
  for (const auto& l : hits) app_.send_channel(l.window, l.channel, Json{{"event", event}, {"id", l.id}, {"payload", payload}});
}

bool Events::has_listener(const std::string& event, const std::string& window) const {
  std::lock_guard lock(mu_);
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&](const Listener& l) { return l.event == event && l.window == window; });
}

}  // namespace hostkit
