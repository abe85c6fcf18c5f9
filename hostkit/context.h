// The built-in configuration the host runs with: identity, windows, the page
// security policy, the capability table and plug-in settings, plus the table
// of built-in front-end files. Built once at start-up, read-only afterwards.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hostkit/builtin_files.h"

namespace hostkit {

struct WindowConfig {
  std::string label;  // "main"
  std::string title;
  std::string url;    // a built-in page, e.g. "index.html"
  double width = 800;
  double height = 600;
  bool resizable = true;
};

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  // The policy without the hashes of injected scripts; the host appends them.
  std::string content_security_policy;
  // Granted "plugin:<group>|<command>" names (sorted) and the window they are granted to.
  std::vector<std::string> granted_commands;
  std::string granted_window = "main";
  // Granted commands that this platform cannot carry out (menus, tray, ...).
  std::vector<std::string> unsupported_commands;
  // Opener URL allow-list (glob patterns, '*' matches any run of characters).
  std::vector<std::string> opener_url_patterns;
  nlohmann::json plugin_settings = nlohmann::json::object();
  BuiltinFiles files;
};

}  // namespace hostkit
