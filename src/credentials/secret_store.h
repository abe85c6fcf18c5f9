// One secret text per key in the desktop's credential storage (the Secret
// Service over D-Bus, through libsecret): read, write, remove.
//
// Items carry one schema, named after the application identifier, with a
// single string attribute "key"; the item label is "<identifier> <key>" so a
// keyring viewer shows whose item it is. The calls are synchronous D-Bus
// round trips (and may start the keyring daemon), so callers run them on the
// blocking pool, never on the main thread. Every failure of the service (no
// session bus, no secret service, a locked or refused collection) reads as
// kUnavailable: the caller then keeps the secret in memory, and the service's
// own message is not passed on. A secret is never written to a log.
#pragma once

#include <optional>
#include <string>

#include "hostkit/result.h"

namespace app_lib::credentials {

inline constexpr const char* kUnavailable = "Credential storage is unavailable.";

class SecretStore {
 public:
  explicit SecretStore(std::string schema_name);

  // The secret under `key`, or nothing when there is none.
  hostkit::Result<std::optional<std::string>> read(const std::string& key) const;
  // Stores `secret` under `key`, replacing an earlier one.
  hostkit::Result<bool> write(const std::string& key, const std::string& secret) const;
  // Removes the secret under `key`; true when there was one.
  hostkit::Result<bool> remove(const std::string& key) const;

 private:
  std::string schema_name_;
};

}  // namespace app_lib::credentials
