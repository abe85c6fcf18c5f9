#include "src/credentials/secret_store.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace app_lib::credentials {
namespace {

constexpr const char* kKeyAttribute = "key";

// The schema as libsecret wants it; `name` must outlive every call.
SecretSchema schema_of(const std::string& name) {
  SecretSchema s{};
  s.name = name.c_str();
  s.flags = SECRET_SCHEMA_NONE;
  s.attributes[0] = {kKeyAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
  s.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  return s;
}

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// libsecret wipes the memory of a looked-up password when it is freed.
struct PasswordFree {
  void operator()(gchar* p) const { secret_password_free(p); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

// A desktop session names its bus, or has one at $XDG_RUNTIME_DIR/bus. Without
// either, GLib would try to autolaunch a bus of its own on the X display, which
// outlives the editor; the storage is unavailable then instead.
bool session_bus_named() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

}  // namespace

SecretStore::SecretStore(std::string schema_name) : schema_name_(std::move(schema_name)) {}

hostkit::Result<std::optional<std::string>> SecretStore::read(const std::string& key) const {
  if (!session_bus_named()) return hostkit::fail(kUnavailable);
  const SecretSchema schema = schema_of(schema_name_);
  GError* raw = nullptr;
  PasswordPtr found(
      secret_password_lookup_sync(&schema, nullptr, &raw, kKeyAttribute, key.c_str(), nullptr));
  ErrorPtr error(raw);
  if (error) return hostkit::fail(kUnavailable);
  if (!found) return std::optional<std::string>{};
  return std::optional<std::string>(std::string(found.get()));
}

hostkit::Result<bool> SecretStore::write(const std::string& key, const std::string& secret) const {
  if (!session_bus_named()) return hostkit::fail(kUnavailable);
  const SecretSchema schema = schema_of(schema_name_);
  const std::string label = schema_name_ + " " + key;
  GError* raw = nullptr;
  const gboolean stored =
      secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                 nullptr, &raw, kKeyAttribute, key.c_str(), nullptr);
  ErrorPtr error(raw);
  if (error || !stored) return hostkit::fail(kUnavailable);
  return true;
}

hostkit::Result<bool> SecretStore::remove(const std::string& key) const {
  if (!session_bus_named()) return hostkit::fail(kUnavailable);
  const SecretSchema schema = schema_of(schema_name_);
  GError* raw = nullptr;
  const gboolean removed =
      secret_password_clear_sync(&schema, nullptr, &raw, kKeyAttribute, key.c_str(), nullptr);
  ErrorPtr error(raw);
  if (error) return hostkit::fail(kUnavailable);
  return removed != FALSE;
}

}  // namespace app_lib::credentials
