// Open, save and message dialogs (GtkFileChooserNative, GtkMessageDialog). A
// picked file or folder enters the file-system and asset scopes. With test
// hooks on, queued answers stand in for the user, and enter the scope the same way.
#pragma once

#include "hostkit/app.h"

namespace hostkit::plugins {
PluginPtr dialog(App& app);
}  // namespace hostkit::plugins
