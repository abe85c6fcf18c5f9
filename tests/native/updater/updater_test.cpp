// The updater plug-in against a real HTTPS server on 127.0.0.1 with a CA made
// for the test, signatures made by the real minisign tool, and a staging copy
// of an executable as the install target.
#include "hostkit/plugins/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <mutex>
#include <random>

#include "tests/native/updater/fixture.h"

namespace {

using namespace updater_test;
using hostkit::Invocation;
using hostkit::Json;
using hostkit::Reply;
using hostkit::plugins::UpdaterSettings;

// Built once and shared by the tests. Member order matters: `dir` comes first because the
// certificates and keys are created in it. `rogue` is a second CA that signed nothing the server
// presents.
struct World {
  fs::path dir = make_temp_dir("updater");
  fs::path root = dir / "www";
  Certificates ca{dir, "ca"};
  Certificates rogue{dir, "rogue"};
  KeyPair key{dir, "release"};
  KeyPair other_key{dir, "other"};
  std::string payload;
  // A pointer, because the server can start only in the constructor's body, once the folder it
  // serves exists.
  std::unique_ptr<HttpsServer> server;

  World() {
    fs::create_directories(root);
    // The fixed seed gives the same payload on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    payload.resize(300 * 1024 + 17);  // several chunks, not a round size
    for (auto& c : payload) c = static_cast<char>(rng());
    write_file(root / "new.bin", payload);
    std::string tampered = payload;
    // One bit in the middle differs and the size is unchanged, so the signature check is what has
    // to notice.
    tampered[tampered.size() / 2] ^= 1;
    write_file(root / "tampered.bin", tampered);
    // Must come before the manifests, which contain the port the server has just reported.
    server = std::make_unique<HttpsServer>(root, ca);

    // Signed the way releases are: the trusted comment names the file and its version.
    const std::string v150 = "timestamp:1765000000 file:quillmere_1.5.0_amd64.bin";
    // A manifest carries the whole signature file as base64, not just its signature line. Each
    // sign() call below overwrites the same .minisig file, which is harmless because the text is
    // already copied.
    std::string good = base64(key.sign(root / "new.bin", false, v150));
    std::string legacy = base64(
        key.sign(root / "new.bin", true, "timestamp:1765000000 file:quillmere_1.4.10_amd64.bin"));
    std::string by_other = base64(other_key.sign(root / "new.bin", false, v150));
    // A valid signature whose trusted comment names no file, so no version can be read from it.
    std::string unnamed = base64(key.sign(root / "new.bin", false, "release"));
    // A genuine signature over the same bytes, but for version 1.0.0. downgrade.json offers it as
    // 99.0.0.
    std::string old_build = base64(
        key.sign(root / "new.bin", false, "timestamp:1700000000 file:quillmere_1.0.0_amd64.bin"));
    std::string running = base64(
        key.sign(root / "new.bin", false, "timestamp:1700000000 file:quillmere_1.4.2_amd64.bin"));
    std::string longer =
        base64(key.sign(root / "new.bin", false, "file:quillmere_11.5.0.1_amd64.bin"));
    auto sig_text = key.sign(root / "new.bin", false, v150);
    // The newline ends the untrusted comment, so this is the 20th character of the signature line.
    // It encodes part of byte 14 of the decoded line, beyond the algorithm and key id, which fill
    // bytes 0 to 9.
    auto pos = sig_text.find('\n') + 20;  // inside the signature line
    // Swapping in 'A' or 'B' guarantees a change and keeps the line valid base64, so the failure
    // comes from verification and not from decoding.
    sig_text[pos] = sig_text[pos] == 'A' ? 'B' : 'A';
    std::string bad_sig = base64(sig_text);

    // Writes a manifest with a single platform entry. The tests select one by its file name
    // through settings_for().
    auto manifest = [&](const std::string& name, const std::string& version, const std::string& url,
                        const std::string& sig, const std::string& platform = "linux-x86_64") {
      Json m = {{"version", version},
                {"notes", "Faster export."},
                {"pub_date", "2026-12-01T12:00:00Z"},
                {"platforms", {{platform, {{"url", url}, {"signature", sig}}}}}};
      write_file(root / name, m.dump());
    };
    // The versions are chosen around 1.4.2, which settings_for() gives as the running one. 1.4.10
    // is newer by number although it sorts lower as text.
    manifest("newer.json", "1.5.0", server->url("new.bin"), good);
    manifest("legacy.json", "v1.4.10", server->url("new.bin"), legacy);
    manifest("same.json", "1.4.2", server->url("new.bin"), good);
    manifest("older.json", "1.4.1", server->url("new.bin"), good);
    manifest("prerelease.json", "1.4.2-rc.1", server->url("new.bin"), good);
    manifest("tampered-file.json", "1.5.0", server->url("tampered.bin"), good);
    manifest("tampered-sig.json", "1.5.0", server->url("new.bin"), bad_sig);
    manifest("other-key.json", "1.5.0", server->url("new.bin"), by_other);
    // The manifest itself is still fetched over HTTPS; just the download address inside it is
    // plain HTTP.
    manifest("http-download.json", "1.5.0",
             "http://127.0.0.1:" + std::to_string(server->port()) + "/new.bin", good);
    // The address written here is HTTPS and passes the check. The refusal comes later, when the
    // download is redirected.
    manifest("redirect-download.json", "1.5.0", server->url("redirect-http/new.bin"), good);
    manifest("missing-file.json", "1.5.0", server->url("gone.bin"), good);
    manifest("downgrade.json", "99.0.0", server->url("new.bin"), old_build);
    manifest("unnamed.json", "1.5.0", server->url("new.bin"), unnamed);
    manifest("relabelled-running.json", "1.5.0", server->url("new.bin"), running);
    manifest("longer-version.json", "1.5.0", server->url("new.bin"), longer);
    // Has no linux-x86_64 entry, so it serves both the missing platform case and the check with an
    // explicit target.
    manifest("mac-only.json", "1.5.0", server->url("new.bin"), good, "macos-universal");
    // JSON cut off in the middle, for an endpoint that answers but cannot be parsed.
    write_file(root / "broken.json", "{\"version\": ");
  }
  ~World() {
    // The server is stopped before the folder with its files and certificates disappears.
    server.reset();
    fs::remove_all(dir);
  }
};

World& world() {
  // Created on the first call, so the order in which tests run does not matter. Tests must leave
  // its files as they are, since later ones read them again.
  static World w;
  return w;
}

// A staging copy of an executable in a folder of its own.
struct Staging {
  // The executable is alone in its folder, so any temporary file an install leaves behind shows up
  // in entries().
  fs::path dir = make_temp_dir("staging");
  fs::path exe = dir / "quillmere";
  std::string original = "#!/bin/sh\necho old build\n";
  Staging() {
    write_file(exe, original);
    ::chmod(exe.c_str(), 0755);
  }
  ~Staging() { fs::remove_all(dir); }
  // The order of a directory listing is unspecified. The tests compare with a single name, where
  // order cannot matter.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
  }
};

// Settings that work as they stand; tests then break one of them. `exe` may stay empty in tests
// that just check and install nothing.
UpdaterSettings settings_for(const std::string& endpoint, const fs::path& exe = {}) {
  UpdaterSettings s;
  s.endpoints = {world().server->url(endpoint)};
  s.pubkey = world().key.pubkey_base64();
  // Makes the updater accept the test server's certificate, which the system's own CA store does
  // not know.
  s.ca_file = world().ca.ca_cert.string();
  s.current_version = "1.4.2";
  s.executable = exe;
  return s;
}

// Collects what the updater sends to its channel. The emitter keeps a pointer to this object, so
// tests declare it before the plug-in and it is destroyed after it.
struct Events {
  std::mutex mu;
  std::vector<Json> messages;
  std::vector<std::pair<std::string, std::uint32_t>> targets;
  hostkit::plugins::ChannelEmitter emitter() {
    return [this](const std::string& window, std::uint32_t channel, const Json& m) {
      // The emitter may run on another thread than the test, so both lists are filled under the
      // lock and stay in step.
      std::lock_guard lock(mu);
      messages.push_back(m);
      targets.emplace_back(window, channel);
    };
  }
};

// Turns the callback interface into a blocking call, so that tests can issue commands one after
// another.
Reply call(hostkit::Plugin& p, const std::string& command, Json args) {
  // Shared with the callback, so a reply that arrives after the wait was given up still has a live
  // promise to fill.
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  Invocation inv;
  // The invocation carries the full name, while invoke() also gets the short one. The error for an
  // unknown command quotes the full form.
  inv.command = "plugin:updater|" + command;
  inv.args = std::move(args);
  p.invoke(command, std::move(inv), [promise](Reply r) { promise->set_value(std::move(r)); });
  // A safety net only; the reply normally comes within milliseconds.
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << command << " did not answer";
    return Reply::failure("no answer");
  }
  return future.get();
}

// A failed reply carries its message as a string in `value`. A successful one gives "", so this
// can be streamed into any assertion.
std::string error_of(const Reply& r) { return r.ok ? "" : r.value.get<std::string>(); }

TEST(Updater, CheckReportsOnlyNewerVersions) {
  world();
  struct Case {
    const char* manifest;
    Json args;
    Json expect_version;  // null: no update
  };
  // The version comes back as the manifest wrote it, "v" included. 1.4.2-rc.1 counts as older than
  // 1.4.2, so a release is not replaced by its own preview. The last case passes a target that
  // takes the place of the default platform.
  std::vector<Case> cases = {
      {"newer.json", Json::object(), "1.5.0"},
      {"legacy.json", Json::object(), "v1.4.10"},
      {"same.json", Json::object(), nullptr},
      {"older.json", Json::object(), nullptr},
      {"prerelease.json", Json::object(), nullptr},
      {"no-update", Json::object(), nullptr},
      {"mac-only.json", {{"target", "macos-universal"}}, "1.5.0"},
  };
  for (const auto& c : cases) {
    auto p = hostkit::plugins::updater(settings_for(c.manifest));
    Reply r = call(*p, "check", c.args);
    // Having no update is a success with a null value, not an error.
    ASSERT_TRUE(r.ok) << c.manifest << ": " << error_of(r);
    if (c.expect_version.is_null()) {
      EXPECT_TRUE(r.value.is_null()) << c.manifest << ": " << r.value.dump();
      continue;
    }
    EXPECT_EQ(r.value["version"], c.expect_version) << c.manifest;
    EXPECT_EQ(r.value["date"], "2026-12-01T12:00:00Z");
    EXPECT_EQ(r.value["body"], "Faster export.");
    // The rid is the handle by which download and install later refer to this update.
    EXPECT_TRUE(r.value["rid"].is_number_unsigned());
  }
}

TEST(Updater, CheckTriesTheEndpointsInOrder) {
  // The first address answers 404 and the second sends broken JSON, so a result proves that both
  // kinds of failure lead on to the next endpoint.
  auto s = settings_for("missing.json");
  s.endpoints.push_back(world().server->url("broken.json"));
  s.endpoints.push_back(world().server->url("newer.json"));
  auto p = hostkit::plugins::updater(s);
  Reply r = call(*p, "check", Json::object());
  ASSERT_TRUE(r.ok) << error_of(r);
  EXPECT_EQ(r.value["version"], "1.5.0");

  // Takes away the endpoint that worked, leaving the two that fail.
  s.endpoints.pop_back();
  // The settings are handed over when the plug-in is made, so the shorter list needs a new one.
  p = hostkit::plugins::updater(s);
  r = call(*p, "check", Json::object());
  EXPECT_FALSE(r.ok);
  // The message stems from broken.json, the last endpoint tried, and not from the 404 before it.
  EXPECT_NE(error_of(r).find("not a JSON object"), std::string::npos) << error_of(r);
}

TEST(Updater, CheckRefusesUnsafeOrMissingSettings) {
  const auto& w = world();
  // The same host, port and path as the working address, so the scheme is the one difference.
  const std::string http_endpoint =
      "http://127.0.0.1:" + std::to_string(w.server->port()) + "/newer.json";
  struct Case {
    const char* name;
    std::function<void(UpdaterSettings&)> edit;
    std::string manifest;
    std::string error;  // part of the expected message
  };
  // Cases without an edit keep good settings and take their fault from the manifest. In the third
  // case the first endpoint would deliver an update, yet the check fails: a plain HTTP address
  // further down the list is enough to refuse.
  std::vector<Case> cases = {
      {"no endpoint", [](UpdaterSettings& s) { s.endpoints.clear(); }, "newer.json",
       "Updater endpoint is not configured"},
      {"http endpoint", [&](UpdaterSettings& s) { s.endpoints = {http_endpoint}; }, "newer.json",
       "Updater endpoint must use HTTPS: " + http_endpoint},
      {"http endpoint after an https one",
       [&](UpdaterSettings& s) { s.endpoints.push_back(http_endpoint); }, "newer.json",
       "must use HTTPS"},
      {"no public key", [](UpdaterSettings& s) { s.pubkey.clear(); }, "newer.json",
       "Updater public key is not configured"},
      {"broken public key",
       [](UpdaterSettings& s) { s.pubkey = base64("untrusted comment: x\nAAAA\n"); }, "newer.json",
       "Updater public key is invalid"},
      {"certificate from another CA",
       [&](UpdaterSettings& s) { s.ca_file = w.rogue.ca_cert.string(); }, "newer.json",
       "could not fetch"},
      {"the system's CA store only", [](UpdaterSettings& s) { s.ca_file.clear(); }, "newer.json",
       "could not fetch"},
      {"manifest redirected to http", nullptr, "redirect-http/newer.json", "non-HTTPS"},
      {"download address over http", nullptr, "http-download.json",
       "download address must use HTTPS"},
      {"no entry for this platform", nullptr, "mac-only.json",
       "no entry for the platform \"linux-x86_64\""},
      {"endpoint answers 404", nullptr, "missing.json", "answered HTTP 404"},
      {"file endpoint, even with insecure transport allowed",
       [](UpdaterSettings& s) {
         // This flag lifts the demand for HTTPS, so the refusal has to come from the separate rule
         // on which schemes are fetched.
         s.dangerous_insecure_transport = true;
         s.endpoints = {"file:///etc/hostname"};
       },
       "newer.json",
       "refused the address file:///etc/hostname: only HTTPS and HTTP addresses are fetched"},
  };
  for (const auto& c : cases) {
    auto s = settings_for(c.manifest);
    // An empty std::function must not be called, and the cases given nullptr hold one.
    if (c.edit) c.edit(s);
    auto p = hostkit::plugins::updater(s);
    Reply r = call(*p, "check", Json::object());
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(error_of(r).find(c.error), std::string::npos) << c.name << ": " << error_of(r);
  }
}

TEST(Updater, DownloadAndInstallReplacesTheExecutableWithProgress) {
  // One manifest carries a prehashed signature, the other a legacy one; both must install.
  for (const char* manifest : {"newer.json", "legacy.json"}) {
    Staging staging;
    Events events;
    // Declared after staging and events, so the plug-in is destroyed first and cannot use either
    // once it is gone.
    auto p = hostkit::plugins::updater(settings_for(manifest, staging.exe), events.emitter());
    Reply update = call(*p, "check", Json::object());
    ASSERT_TRUE(update.ok && update.value.is_object()) << error_of(update);
    // The channel travels as text: "__CHANNEL__:7" stands for channel 7, which the emitted events
    // must name again below.
    Reply r = call(*p, "download_and_install",
                   {{"onEvent", "__CHANNEL__:7"}, {"rid", update.value["rid"]}});
    ASSERT_TRUE(r.ok) << manifest << ": " << error_of(r);
    EXPECT_TRUE(r.value.is_null());

    // Compared inside EXPECT_TRUE so that a failure does not print 300 KB of binary data, as
    // EXPECT_EQ would.
    EXPECT_TRUE(read_file(staging.exe) == world().payload) << manifest;
    struct stat st {};
    ASSERT_EQ(::stat(staging.exe.c_str(), &st), 0);
    // The new file has to be executable like the one it replaces, which Staging set to 0755.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(staging.entries(), std::vector<std::string>{"quillmere"}) << "no file left beside it";

    std::lock_guard lock(events.mu);
    const auto& m = events.messages;
    // At least two Progress events between the first and the last, since the payload of 307217
    // bytes spans several chunks.
    ASSERT_GE(m.size(), 4u) << "Started, several Progress, Finished";
    EXPECT_EQ(m.front(),
              (Json{{"event", "Started"}, {"data", {{"contentLength", world().payload.size()}}}}));
    EXPECT_EQ(m.back(), (Json{{"event", "Finished"}}));
    std::uint64_t total = 0;
    // Leaves out the first and last message. The bound is written i + 1 < size so that it cannot
    // wrap around.
    for (size_t i = 1; i + 1 < m.size(); ++i) {
      ASSERT_EQ(m[i]["event"], "Progress") << i;
      total += m[i]["data"]["chunkLength"].get<std::uint64_t>();
    }
    // chunkLength is the size of one chunk and not a running total, so the sum must equal the
    // announced contentLength.
    EXPECT_EQ(total, world().payload.size());
    // call() sets no window on the invocation, and the events still go to "main".
    for (const auto& t : events.targets)
      EXPECT_EQ(t, (std::pair<std::string, std::uint32_t>{"main", 7}));
  }
}

TEST(Updater, RefusedDownloadsReplaceNothing) {
  struct Case {
    const char* manifest;
    std::string error;
  };
  // Each manifest offers 1.5.0 with a signature comment that matches, so the check succeeds and
  // the fault comes to light during the download.
  std::vector<Case> cases = {
      {"tampered-file.json", "signature is not valid"},
      {"tampered-sig.json", "signature is not valid"},
      {"other-key.json", "signature is not valid"},
      {"redirect-download.json", "non-HTTPS"},
      {"missing-file.json", "answered HTTP 404"},
  };
  for (const auto& c : cases) {
    Staging staging;
    auto p = hostkit::plugins::updater(settings_for(c.manifest, staging.exe));
    Reply update = call(*p, "check", Json::object());
    ASSERT_TRUE(update.ok && update.value.is_object()) << c.manifest << ": " << error_of(update);
    Reply r = call(*p, "download_and_install",
                   {{"onEvent", "__CHANNEL__:1"}, {"rid", update.value["rid"]}});
    EXPECT_FALSE(r.ok) << c.manifest;
    EXPECT_NE(error_of(r).find(c.error), std::string::npos) << c.manifest << ": " << error_of(r);
    EXPECT_TRUE(read_file(staging.exe) == staging.original) << c.manifest;
    // A partly written or rejected download must not stay beside the executable either.
    EXPECT_EQ(staging.entries(), std::vector<std::string>{"quillmere"}) << c.manifest;
    // Nothing verified is kept, so installing afterwards is refused too.
    Reply again = call(*p, "install", {{"rid", update.value["rid"]}});
    EXPECT_FALSE(again.ok) << c.manifest;
    EXPECT_TRUE(read_file(staging.exe) == staging.original) << c.manifest;
  }
}

// A signed build offered under another version is refused before anything
// is downloaded, with or without the install step.
TEST(Updater, SignedCommentMustNameTheOfferedVersion) {
  for (const char* manifest :
       {"downgrade.json", "unnamed.json", "relabelled-running.json", "longer-version.json"}) {
    for (const char* command : {"download", "download_and_install"}) {
      SCOPED_TRACE(std::string(manifest) + " " + command);
      Staging staging;
      Events events;
      auto p = hostkit::plugins::updater(settings_for(manifest, staging.exe), events.emitter());
      Reply update = call(*p, "check", Json::object());
      ASSERT_TRUE(update.ok && update.value.is_object()) << error_of(update);
      Reply r = call(*p, command, {{"onEvent", "__CHANNEL__:1"}, {"rid", update.value["rid"]}});
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(error_of(r), "Update signature does not match the offered version");
      std::lock_guard lock(events.mu);
      // Not even Started was sent, which places the refusal ahead of the transfer.
      EXPECT_TRUE(events.messages.empty()) << "nothing was downloaded";
      EXPECT_TRUE(read_file(staging.exe) == staging.original);
      EXPECT_EQ(staging.entries(), std::vector<std::string>{"quillmere"});
      EXPECT_FALSE(call(*p, "install", {{"rid", update.value["rid"]}}).ok);
    }
  }
}

TEST(Updater, DownloadThenInstallAsTwoSteps) {
  Staging staging;
  auto p = hostkit::plugins::updater(settings_for("newer.json", staging.exe));
  Reply update = call(*p, "check", Json::object());
  ASSERT_TRUE(update.ok && update.value.is_object()) << error_of(update);
  Json rid = update.value["rid"];

  // Installing too early is refused but does not use up the rid: the download below succeeds with
  // the same one.
  Reply early = call(*p, "install", {{"rid", rid}});
  EXPECT_FALSE(early.ok);
  EXPECT_NE(error_of(early).find("not been downloaded"), std::string::npos) << error_of(early);

  ASSERT_TRUE(call(*p, "download", {{"onEvent", "__CHANNEL__:2"}, {"rid", rid}}).ok);
  EXPECT_TRUE(read_file(staging.exe) == staging.original) << "download alone installs nothing";
  Reply installed = call(*p, "install", {{"rid", rid}});
  ASSERT_TRUE(installed.ok) << error_of(installed);
  EXPECT_TRUE(read_file(staging.exe) == world().payload);

  // A successful install consumes the rid, so a repeat cannot replace the file again.
  Reply used = call(*p, "install", {{"rid", rid}});
  EXPECT_FALSE(used.ok) << "an installed update is gone";
}

TEST(Updater, BadArgumentsGetClearErrors) {
  Staging staging;
  // No check runs in this test, so no rid has been handed out and even a well-formed one is
  // unknown.
  auto p = hostkit::plugins::updater(settings_for("newer.json", staging.exe));
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  // A badly formed argument is reported as such, ahead of any complaint about an unknown rid.
  // Types are not converted: the string "1" and the number -1 are both rejected as resource ids.
  std::vector<Case> cases = {
      {"download_and_install", {{"rid", 1}}, "missing required key onEvent"},
      {"download_and_install", {{"onEvent", "__CHANNEL__:1"}}, "missing required key rid"},
      {"download_and_install", {{"onEvent", "channel 1"}, {"rid", 1}}, "expected a channel"},
      {"download_and_install",
       {{"onEvent", "__CHANNEL__:1"}, {"rid", "1"}},
       "expected a resource id"},
      {"download_and_install",
       {{"onEvent", "__CHANNEL__:1"}, {"rid", 99}},
       "unknown update resource id 99"},
      {"install", {{"rid", -1}}, "expected a resource id"},
      {"check", {{"target", 5}}, "expected a string"},
      {"no_such_command", Json::object(), "Command plugin:updater|no_such_command not found"},
  };
  for (const auto& c : cases) {
    Reply r = call(*p, c.command, c.args);
    EXPECT_FALSE(r.ok) << c.command << " " << c.args.dump();
    // Looks for a part of the message, so the wording around it may change.
    EXPECT_NE(error_of(r).find(c.error), std::string::npos) << c.args.dump() << ": " << error_of(r);
  }
  EXPECT_TRUE(read_file(staging.exe) == staging.original);
}

TEST(Updater, VersionOrder) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // The order follows semantic versioning. Numbers compare as numbers, so 1.10.0 is above 1.9.9
  // and alpha.10 above alpha.2. A pre-release ranks below its release, a longer one above its own
  // prefix, and a numeric part below a word. A leading "v" and anything after "+" do not count.
  std::vector<Case> cases = {
      {"1.4.2", "1.4.2", 0},
      {"v1.4.2", "1.4.2", 0},
      {"1.4.3", "1.4.2", 1},
      {"1.10.0", "1.9.9", 1},
      {"2.0.0", "1.99.99", 1},
      {"1.5.0-rc.1", "1.5.0", -1},
      {"1.5.0-alpha", "1.5.0-alpha.1", -1},
      {"1.5.0-alpha.2", "1.5.0-alpha.10", -1},
      {"1.5.0-beta", "1.5.0-alpha.9", 1},
      {"1.5.0-1", "1.5.0-alpha", -1},
      {"1.5.0+build.7", "1.5.0", 0},
  };
  for (const auto& c : cases) {
    auto r = hostkit::plugins::compare_versions(c.a, c.b);
    ASSERT_TRUE(r.ok()) << c.a << " " << c.b << ": " << r.error();
    EXPECT_EQ(*r, c.order) << c.a << " vs " << c.b;
    // The swapped comparison must give the opposite sign, and 0 stays 0, so each row tests both
    // directions.
    auto back = hostkit::plugins::compare_versions(c.b, c.a);
    EXPECT_EQ(*back, -c.order) << c.b << " vs " << c.a;
  }
  // Refused are a wrong number of parts, leading zeros (also in a pre-release number), letters in
  // place of a number, an empty pre-release and empty text.
  for (const char* bad : {"", "1.4", "1.4.2.1", "01.4.2", "1.4.x", "1.4.2-", "1.4.2-01", "one"}) {
    EXPECT_FALSE(hostkit::plugins::compare_versions(bad, "1.4.2").ok()) << bad;
  }
}

TEST(Updater, InstallTargetMustBeAWritableFile) {
  Staging staging;
  std::vector<unsigned char> bytes = {'n', 'e', 'w'};
  // A missing parent folder is an error; it is not created on the way.
  EXPECT_FALSE(
      hostkit::plugins::replace_file_atomically(staging.dir / "absent" / "quillmere", bytes).ok());
  // The target is the folder itself, which must not be swapped for a file.
  EXPECT_FALSE(hostkit::plugins::replace_file_atomically(staging.dir, bytes).ok());
  // Through a link, the file it points to is replaced and the link stays.
  fs::create_symlink(staging.exe, staging.dir / "link");
  ASSERT_TRUE(hostkit::plugins::replace_file_atomically(staging.dir / "link", bytes).ok());
  // Renaming a new file over the link's own path would have turned the link into a regular file
  // and left the real executable old.
  EXPECT_TRUE(fs::is_symlink(staging.dir / "link"));
  EXPECT_EQ(read_file(staging.exe), "new");
}

}  // namespace
