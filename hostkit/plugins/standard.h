// The standard plug-ins the application registers in its start-up order
// (opener, fs, dialog, persisted scope) and the host's core ones
// (event, path). Each refuses what it does not know with a clear error.
#pragma once

#include "hostkit/app.h"
#include "hostkit/plugins/dialog.h"
#include "hostkit/plugins/fs.h"

namespace hostkit::plugins {
// open_url only for URLs that match the configured patterns; never a shell.
PluginPtr opener(App& app);
PluginPtr persisted_scope(App& app);
PluginPtr event(App& app);
PluginPtr path(App& app);

// '*' matches any run of characters; everything else literally.
bool url_matches(const std::string& pattern, const std::string& url);

// The script that hands link clicks (target "_blank", or Ctrl/Shift held) on
// http:, https:, mailto: and tel: links to open_url.
extern const char* const kLinkInterceptionScript;
}  // namespace hostkit::plugins
