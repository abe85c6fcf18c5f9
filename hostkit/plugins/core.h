// The host's own plug-ins that every application gets (app, window, and the
// groups this platform does not offer), added by App::run before setup.
#pragma once

#include "hostkit/app.h"

namespace hostkit::plugins {
void add_core_plugins(App& app);
}  // namespace hostkit::plugins
