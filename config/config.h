// The built-in configuration, generated from the JSON files beside this header.
#pragma once

#include "hostkit/context.h"

namespace qz_config {
// Identity, window, policy, capability table and plug-in settings; the
// built-in files are added by the caller.
hostkit::Context builtin_context();
}  // namespace qz_config
