// The process plug-in: "restart" quits the run loop so the exit hooks run,
// and asks start-up to re-execute the executable with the same arguments.
#pragma once

#include <filesystem>
#include <string>

#include "hostkit/plugin.h"

namespace hostkit::plugins {

// The executable's path, resolved once at start. After an update has renamed
// a new file over it, /proc/self/exe names the old, deleted image; the path
// names the new one, which is what a restart must run.
const std::filesystem::path& executable_at_start();

// Replaces this process with `executable_at_start()` and `argv`; returns only
// when that fails, with the reason.
std::string reexecute(char** argv);

PluginPtr process(App& app);

}  // namespace hostkit::plugins
