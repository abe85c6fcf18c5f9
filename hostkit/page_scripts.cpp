/*
 * Builds the inline scripts for a page, hashes them for the policy and puts them into the HTML.
 * The same script list must go to the policy and to the page: a hash covers the exact text between
 * the tags, so one changed byte makes the browser refuse the script.
 */
#include "hostkit/page_scripts.h"

#include <openssl/sha.h>


#include "hostkit/app.h"
#include "hostkit/base64.h"

namespace hostkit {
namespace {
// JSON quoting doubles as JavaScript quoting, so quotes and backslashes in a value cannot end the
// literal.
std::string js_string(const std::string& s) { return Json(s).dump(); }
}  // namespace

std::vector<std::string> injected_scripts(const App& app, const std::string& transport, const std::string& token) {
  std::string init = "Object.defineProperty(window,'__QUILLMERE_HOST__',{value:Object.freeze({transport:" +
                     js_string(transport) + ",window:" + js_string("main") +
                     (token.empty() ? "" : ",token:" + js_string(token)) + "}),configurable:false,writable:false});";
  // The host object comes first, so the app's own page scripts can already read it.
  std::vector<std::string> out{init};
  out.insert(out.end(), app.page_scripts().begin(), app.page_scripts().end());
  return out;
}

std::string script_hash(const std::string& script) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
  return "sha256-" + base64_encode(digest, sizeof digest);
}

std::string policy_with_hashes(const std::string& policy, const std::vector<std::string>& scripts) {
  std::string hashes;
  for (const auto& s : scripts) hashes += " '" + script_hash(s) + "'";
  auto pos = policy.find("script-src");
  if (pos == std::string::npos) return policy + "; script-src 'self'" + hashes;
  // The hashes go before the ';' that ends the directive: "script-src 'self'; img-src *" becomes
  // "script-src 'self' 'sha256-...'; img-src *".
  auto end = policy.find(';', pos);
  if (end == std::string::npos) end = policy.size();
  return policy.substr(0, end) + hashes + policy.substr(end);
}

std::string inject_into_html(const std::string& html, const std::vector<std::string>& scripts) {
  std::string tags;
  for (const auto& s : scripts) tags += "<script>" + s + "</script>";
  auto head = html.find("<head>");
  if (head == std::string::npos) return tags + html;
  // 6 is the length of "<head>"; being first there, the scripts run before the page's own.
  return html.substr(0, head + 6) + tags + html.substr(head + 6);
}

}  // namespace hostkit
