// Start-up of the host process.
#pragma once

namespace app_lib {
// Builds the host and runs it until the application quits; returns the exit status.
int run(int argc, char** argv);
}  // namespace app_lib
