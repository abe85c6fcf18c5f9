// File and folder commands for the page, every path checked against the
// file-system scope after canonicalisation (links and ".." resolved), so the
// scope's fail-closed rule holds for every command.
#pragma once

#include "hostkit/plugin.h"

namespace hostkit::plugins {
PluginPtr fs();
}  // namespace hostkit::plugins
