// Start-up of the host process.
#pragma once

#include "hostkit/builtin_files.h"
#include "hostkit/context.h"

namespace app_lib {
// Builds the host and runs it until the application quits; returns the exit
// status. Every start-up failure ends the process with status 101.
int run(int argc, char** argv);

// The configuration context with the table of built-in files; built on the
// context thread during start-up.
hostkit::Context generated_context(hostkit::BuiltinFiles files);
}  // namespace app_lib
