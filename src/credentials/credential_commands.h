// The host's credential commands: read, write and remove one secret by key in
// the desktop's credential storage (secret_store.h), for the front end's
// account session. Only the keys in kCredentialKeys are accepted, so a page
// cannot use the keyring as a general store or reach other applications'
// items (the schema is ours alone). The work runs on hostkit::Runtime's
// blocking pool like the ZIP export; the dispatcher returns at once.
//
//   read_credential   {key}          → the secret text, or null
//   write_credential  {key, secret}  → true
//   remove_credential {key}          → true when a secret was removed
#pragma once

#include <string>

#include "hostkit/app.h"
#include "hostkit/plugin.h"

namespace app_lib::credentials {

inline constexpr const char* kCredentialKeys[] = {"auth.session"};

// Returns false when `inv` is not one of the three credential commands.
bool invoke_credential_command(hostkit::App& app, hostkit::Invocation& inv,
                               hostkit::Responder& respond);

}  // namespace app_lib::credentials
