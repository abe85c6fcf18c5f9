// Scripts the host injects into every page it serves, and the page security
// policy with their hashes appended to script-src, so a strict policy still
// lets exactly these inline scripts run.
#pragma once

#include <string>
#include <vector>

namespace hostkit {

class App;

// `transport` is "ipc" in the window and "http" for the test server; `token`
// is the test server's per-run token (empty in the window).
std::vector<std::string> injected_scripts(const App& app, const std::string& transport, const std::string& token);

// "sha256-<base64>" of a script's text.
std::string script_hash(const std::string& script);

// The policy with each hash added to script-src (as 'sha256-...').
std::string policy_with_hashes(const std::string& policy, const std::vector<std::string>& scripts);

// Inserts the scripts as inline elements right after "<head>" (or at the start).
std::string inject_into_html(const std::string& html, const std::vector<std::string>& scripts);

}  // namespace hostkit
