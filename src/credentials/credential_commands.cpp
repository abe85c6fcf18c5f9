/*
 * Checks the name and arguments of a credential command on the calling thread, then passes the
 * storage call to the blocking pool and answers from its completion callback. A bad key or secret
 * is answered at once, with nothing queued. The queued work owns its store, key and secret, so it
 * does not depend on the invocation staying alive.
 */
#include "src/credentials/credential_commands.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

#include "hostkit/args.h"
#include "hostkit/runtime.h"
#include "src/credentials/secret_store.h"

namespace app_lib::credentials {
namespace {
using hostkit::Json;
using hostkit::Reply;
using hostkit::Result;
namespace args = hostkit::args;

constexpr const char* kRead = "read_credential";
constexpr const char* kWrite = "write_credential";
constexpr const char* kRemove = "remove_credential";

Result<std::string> credential_key(const Json& a, const std::string& command) {
  auto key = args::string(a, command, "key");
  if (!key) return key;
  // The whole std::string is compared, length included, so a known key followed by a NUL and more
  // text does not match.
  const bool known = std::any_of(std::begin(kCredentialKeys), std::end(kCredentialKeys),
                                 [&](const char* k) { return *key == k; });
  if (!known) return hostkit::fail(args::invalid(command, "key", "not a credential key"));
  return key;
}

// Runs `work` on the blocking pool and answers with its JSON value.
void run_on_pool(std::function<Result<Json>()> work, hostkit::Responder respond) {
  hostkit::Runtime::global().spawn_blocking<Result<Json>>(
      std::move(work), [respond](Result<Result<Json>> done) {
        // A task that could not run reads the same as unavailable storage; its own message is
        // dropped.
        if (!done) return respond(Reply::failure(kUnavailable));
        if (!*done) return respond(Reply::failure(done->error()));
        respond(Reply::success(std::move(**done)));
      });
}

}  // namespace

bool invoke_credential_command(hostkit::App& app, hostkit::Invocation& inv,
                               hostkit::Responder& respond) {
  const std::string& c = inv.command;
  // This test comes before the argument checks because a foreign command must return false with no
  // reply sent. Past this point the function returns true, also when it answers with a failure.
  if (c != kRead && c != kWrite && c != kRemove) return false;
  auto key = credential_key(inv.args, c);
  if (!key) {
    respond(Reply::failure(key.error()));
    return true;
  }
  SecretStore store(app.context().identifier);

  if (c == kRead) {
    run_on_pool(
        [store, key = *key]() -> Result<Json> {
          auto found = store.read(key);
          if (!found) return hostkit::fail(found.error());
          // No stored secret is a success with null, which the front end can tell from a failure.
          return *found ? Json(**found) : Json(nullptr);
        },
        respond);
  } else if (c == kWrite) {
    auto secret = args::string(inv.args, c, "secret");
    // libsecret takes C strings: a NUL would cut the secret short unnoticed.
    if (secret && secret->find('\0') != std::string::npos)
      secret = hostkit::fail(args::invalid(c, "secret", "contains a NUL character"));
    if (!secret) {
      respond(Reply::failure(secret.error()));
      return true;
    }
    run_on_pool(
        [store, key = *key, secret = std::move(*secret)]() -> Result<Json> {
          auto stored = store.write(key, secret);
          if (!stored) return hostkit::fail(stored.error());
          return Json(true);
        },
        respond);
  } else {
    run_on_pool(
        [store, key = *key]() -> Result<Json> {
          auto removed = store.remove(key);
          if (!removed) return hostkit::fail(removed.error());
          // Removing a key that has no secret succeeds with false.
          return Json(*removed);
        },
        respond);
  }
  return true;
}

}  // namespace app_lib::credentials
