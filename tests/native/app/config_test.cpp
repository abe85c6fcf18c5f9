// The built-in configuration as the host resolves it: the capability table,
// the window and the page policy.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "config/config.h"
#include "hostkit/bridge.h"

TEST(Config, CapabilityTableHoldsTheGrantedCommands) {
  hostkit::Context c = qz_config::builtin_context();
  // The counts in want add up to the same 127, so granting or dropping a command means changing
  // both.
  EXPECT_EQ(c.granted_commands.size(), 127u);
  // The binary_search checks further down give right answers only on a sorted table.
  EXPECT_TRUE(std::is_sorted(c.granted_commands.begin(), c.granted_commands.end()));
  std::map<std::string, int> per_group;
  for (const auto& cmd : c.granted_commands) {
    auto parts = hostkit::split_plugin_command(cmd);
    // ASSERT, because the next line dereferences parts; a name that does not split ends the test
    // here.
    ASSERT_TRUE(parts) << cmd;
    per_group[parts->first]++;
  }
  // Compared as a whole map, so a group that appears or vanishes fails just as a wrong count does.
  const std::map<std::string, int> want = {{"app", 8},     {"dialog", 5}, {"event", 4},  {"fs", 10},     {"image", 5},
                                           {"menu", 22},   {"opener", 1}, {"path", 8},   {"process", 1}, {"resources", 1},
                                           {"sql", 5},     {"tray", 12},  {"updater", 4}, {"webview", 7}, {"window", 34}};
  EXPECT_EQ(per_group, want);
  // Each of these belongs to a group that has granted commands, so granting by group instead of by
  // exact name would show up here.
  for (const char* refused : {"plugin:window|set_size", "plugin:fs|seek", "plugin:fs|fstat", "plugin:fs|ftruncate",
                              "plugin:webview|create_webview", "plugin:process|exit", "plugin:sql|attach"})
    EXPECT_FALSE(std::binary_search(c.granted_commands.begin(), c.granted_commands.end(), std::string(refused)))
        << refused;
  EXPECT_EQ(c.granted_window, "main");
  // Every unsupported command is one of the granted ones.
  for (const auto& u : c.unsupported_commands)
    EXPECT_TRUE(std::binary_search(c.granted_commands.begin(), c.granted_commands.end(), u)) << u;
}

TEST(Config, WindowAndPolicy) {
  hostkit::Context c = qz_config::builtin_context();
  // Ends the test on an empty list, before windows[0] is indexed.
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].label, "main");
  EXPECT_EQ(c.windows[0].title, c.product_name);
  EXPECT_EQ(c.product_name, "Quillmere Ziroruv");
  EXPECT_EQ(c.version, "1.4.2");
  EXPECT_EQ(c.windows[0].width, 800.0);
  EXPECT_EQ(c.windows[0].height, 600.0);
  const std::string& p = c.content_security_policy;
  EXPECT_NE(p.find("connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:* blob: data:"), std::string::npos);
  EXPECT_NE(p.find("script-src 'self' 'unsafe-eval' 'wasm-unsafe-eval'"), std::string::npos);
  // Searches the whole policy, so an https source in any directive fails; the http: entries above
  // do not match.
  EXPECT_EQ(p.find("https:"), std::string::npos) << "no remote origin is allowed";
  EXPECT_EQ(c.opener_url_patterns.size(), 5u);
}
