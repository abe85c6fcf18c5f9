// The updater plug-in: "check" fetches the release manifest over HTTPS and
// reports a newer version for this platform; "download" fetches the file with
// progress on a channel and verifies its signature; "install" replaces our own
// executable with the verified file; "download_and_install" does both.
//
// Manifest (JSON at each endpoint; the first endpoint that answers wins):
//   { "version": "1.5.0", "notes": "...", "pub_date": "2026-12-01T12:00:00Z",
//     "platforms": { "linux-x86_64": { "url": "https://...",
//                                      "signature": "<base64 of the .minisig file>" } } }
// A 204 answer means "no update". Versions compare as semantic versions.
//
// Safety: every address (endpoint, redirect, download) must be https unless
// the configuration sets dangerousInsecureTransportProtocol; peers are always
// verified. Nothing touches the executable before the downloaded bytes verify
// against the built-in public key. Installing writes a sibling file and
// renames it over the executable, so a failure leaves the old one whole; it
// never asks for elevated rights.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostkit/plugin.h"
#include "hostkit/result.h"

namespace hostkit::plugins {

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of the two-line public key file
  bool dangerous_insecure_transport = false;
  std::string ca_file;  // tests only: trust this CA instead of the system's
  std::string current_version;
  std::string platform = "linux-x86_64";  // manifest key used when no target is given
  std::filesystem::path executable;       // what install replaces; empty: our own executable

  // Reads the "updater" object of the plug-in settings ("endpoints", "pubkey",
  // "dangerousInsecureTransportProtocol", "testCaFile").
  static UpdaterSettings from_json(const Json& updater, std::string current_version);
};

// Sends one message on a page's channel: (window label, channel id, message).
using ChannelEmitter = std::function<void(const std::string&, std::uint32_t, const Json&)>;

// -1, 0 or 1 as a < b, a == b, a > b; an error for text that is not a version.
Result<int> compare_versions(const std::string& a, const std::string& b);

// Writes `bytes` next to `target` and renames the new file over it, keeping
// the permission bits.
Result<void> replace_file_atomically(const std::filesystem::path& target,
                                     const std::vector<unsigned char>& bytes);

class Updater : public Plugin {
 public:
  Updater(std::optional<UpdaterSettings> settings, ChannelEmitter emit);
  ~Updater() override;

  std::string_view name() const override { return "updater"; }
  void invoke(const std::string& command, Invocation inv, Responder respond) override;
  // Takes the settings from the configuration and sends progress to the
  // page's channels, unless the constructor was given its own.
  void setup(App& app) override;
  void exit() override;

  // Waits for running downloads and checks (tests and shutdown).
  void join();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  struct Pending {
    std::string version;
    std::string url;
    std::string signature;
    bool busy = false;
    std::optional<std::vector<unsigned char>> verified;  // after a download
  };

  void spawn(std::function<void()> work);
  Result<Json> check(const Json& args);
  Result<void> download(std::uint64_t rid, const std::string& window, std::uint32_t channel);
  Result<void> install(std::uint64_t rid);
  UpdaterSettings settings() const;

  mutable std::mutex mu_;
  std::optional<UpdaterSettings> settings_;
  ChannelEmitter emit_;
  std::map<std::uint64_t, Pending> pending_;
  std::uint64_t next_rid_ = 1;
  std::mutex install_mu_;
  std::atomic<bool> cancel_{false};
  std::mutex threads_mu_;
  std::vector<Worker> threads_;
};

PluginPtr updater(std::optional<UpdaterSettings> settings = std::nullopt,
                  ChannelEmitter emit = nullptr);

}  // namespace hostkit::plugins
