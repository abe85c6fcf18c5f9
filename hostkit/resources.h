// Handles the page holds by number (open files for streamed writes). Closed
// by "plugin:resources|close" or when the application ends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace hostkit {

class ResourceTable {
 public:
  static ResourceTable& global() {
    static ResourceTable t;
    return t;
  }
  std::uint32_t add(std::shared_ptr<void> r) {
    std::lock_guard lock(mu_);
    std::uint32_t id = next_++;
    items_[id] = std::move(r);
    return id;
  }
  template <typename T>
  std::shared_ptr<T> get(std::uint32_t id) {
    std::lock_guard lock(mu_);
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  bool close(std::uint32_t id) {
    std::lock_guard lock(mu_);
    return items_.erase(id) > 0;
  }
  void clear() {
    std::lock_guard lock(mu_);
    items_.clear();
  }

 private:
  std::mutex mu_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<void>> items_;
};

}  // namespace hostkit
