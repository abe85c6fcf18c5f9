/*
 * Finds, downloads, verifies and installs a new version of the running executable. `check` reads a
 * manifest and files a newer version under a resource id; `download` fetches and verifies the
 * bytes for that id, and `install` swaps them in, so the three must succeed in that order.
 * `invoke` reads the arguments on the caller's thread and runs the job on a worker, which sends
 * the reply. Workers share the pending updates under `mu_`, held for short lookups and not during
 * network or disk work. `setup` fills in missing settings before the first job, and `exit` and the
 * destructor wait for the workers.
 */
#include "hostkit/plugins/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "hostkit/app.h"
#include "hostkit/args.h"
#include "hostkit/bridge.h"
#include "hostkit/plugins/https_fetch.h"
#include "hostkit/plugins/minisign.h"
#include "hostkit/plugins/process.h"

namespace hostkit::plugins {
namespace {

// 1 MiB, as a manifest is collected in memory before it is parsed.
constexpr std::uint64_t kMaxManifestBytes = 1u << 20;
// 1 GiB. A download is held in memory too, and this also caps what is reserved on the strength of
// the announced length.
constexpr std::uint64_t kMaxDownloadBytes = 1ull << 30;

std::string invalid_arg(const std::string& command, const std::string& key,
                        const std::string& why) {
  return "invalid args `" + key + "` for command `" + command + "`: " + why;
}

// Reads the id that `check` gave out. A missing key and a wrong type get different messages.
Result<std::uint64_t> rid_arg(const Json& args, const std::string& command) {
  auto it = args.is_object() ? args.find("rid") : args.end();
  if (!args.is_object() || it == args.end()) {
    return fail(invalid_arg(command, "rid", "command " + command + " missing required key rid"));
  }
  // The JSON library keeps a whole number as signed or unsigned depending on how it was made, so
  // both are accepted. 7 passes; -1, 7.0 and "7" do not.
  if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<std::int64_t>() >= 0)) {
    return fail(
        invalid_arg(command, "rid",
                    "invalid type: " + std::string(it->type_name()) + ", expected a resource id"));
  }
  return it->get<std::uint64_t>();
}

// The page passes a channel as "__CHANNEL__:<id>".
Result<std::uint32_t> channel_arg(const Json& args, const std::string& command) {
  const Json* v = args::find(args, "onEvent");
  if (!v)
    return fail(
        invalid_arg(command, "onEvent", "command " + command + " missing required key onEvent"));
  auto id = channel_id(*v);
  if (!id) return fail(invalid_arg(command, "onEvent", "expected a channel"));
  return *id;
}

// Semantic version: MAJOR.MINOR.PATCH[-pre][+build]; a leading "v" is allowed.
struct Version {
  std::uint64_t core[3] = {0, 0, 0};
  // Empty for a release; "1.5.0-rc.1" holds "rc" and "1". Build text is not kept, so it plays no
  // part in comparisons.
  std::vector<std::string> pre;
};

bool all_digits(std::string_view s) {
  // Empty text is no number; `parse_version` relies on this to refuse "1..2".
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Keeps empty pieces and returns at least one, so "1..2" gives "1", "" and "2" and the caller can
// see the gap. The pieces point into `s` and must not outlive its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    out.push_back(
        s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return out;
    start = p + 1;
  }
}

// "v1.5.0-rc.1+7" loses the "v", then "+7", and splits at the first dash into the core 1.5.0 and
// the identifiers "rc" and "1".
std::optional<Version> parse_version(std::string_view s) {
  if (!s.empty() && (s.front() == 'v' || s.front() == 'V')) s.remove_prefix(1);
  // Build text goes before the search for a dash, because it may hold one: "1.5.0+a-b" is a
  // release, not a pre-release.
  if (auto plus = s.find('+'); plus != std::string_view::npos) s = s.substr(0, plus);
  Version v;
  std::string_view core = s;
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    core = s.substr(0, dash);
    for (auto id : split(s.substr(dash + 1), '.')) {
      if (id.empty()) return std::nullopt;
      // Leading zeros are refused, here and in the core, while a plain "0" is fine. `compare`
      // needs this to order numbers by their length.
      if (all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
      v.pre.emplace_back(id);
    }
  }
  auto parts = split(core, '.');
  if (parts.size() != 3) return std::nullopt;
  for (int i = 0; i < 3; ++i) {
    if (!all_digits(parts[i]) || (parts[i].size() > 1 && parts[i][0] == '0')) return std::nullopt;
    auto [p, ec] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), v.core[i]);
    // The digits are known to be good, so what fails here is a number too large for 64 bits.
    if (ec != std::errc()) return std::nullopt;
  }
  return v;
}

int cmp(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Negative, zero or positive as `a` is older than, equal to or newer than `b`. So 1.5.0-rc.2 <
// 1.5.0-rc.10 < 1.5.0 < 1.5.1.
int compare(const Version& a, const Version& b) {
  for (int i = 0; i < 3; ++i) {
    if (int c = cmp(a.core[i], b.core[i])) return c;
  }
  // A pre-release sorts before its release; identifiers compare one by one,
  // numbers numerically and below words.
  if (a.pre.empty() || b.pre.empty())
    return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  for (size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    bool xn = all_digits(x), yn = all_digits(y);
    int c;
    // Without leading zeros the longer number is the larger one, and equal lengths compare as
    // text: "2" is below "10" because 1 digit is fewer than 2. Nothing is converted, so a very
    // long identifier cannot overflow.
    if (xn && yn)
      c = x.size() != y.size() ? cmp(x.size(), y.size()) : x.compare(y);
    else if (xn != yn)
      c = xn ? -1 : 1;
    else
      c = x.compare(y);
    if (c) return c < 0 ? -1 : 1;
  }
  // With equal identifiers so far, the longer list is newer: "rc" sorts below "rc.1".
  return cmp(a.pre.size(), b.pre.size());
}

std::string errno_text() { return std::strerror(errno); }

// The manifest may carry the signature file as base64 (the usual form) or as
// its plain text.
Result<std::string> signature_text(const std::string& field) {
  // A search limited to position 0, which makes it a "starts with" test.
  if (field.rfind("untrusted comment:", 0) == 0) return field;
  auto text = minisign::decode_base64(field);
  if (!text) return fail("the update's signature is not valid base64");
  return *text;
}

// Whether the signer's trusted comment names `version` (a leading "v"
// ignored) as a whole version: "file:quillmere_1.5.0_amd64" names 1.5.0, but
// "11.5.0", "1.5.0.1" and "1.5.01" do not.
bool names_version(const std::string& comment, std::string version) {
  if (!version.empty() && (version[0] == 'v' || version[0] == 'V')) version.erase(0, 1);
  // An empty version would be found in any comment, so it names nothing.
  if (version.empty()) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // A rejected hit does not end the search. In "11.5.0 1.5.0" the hit at position 1 fails because
  // of the digit before it, and the one at position 7 is accepted.
  for (size_t at = comment.find(version); at != std::string::npos;
       at = comment.find(version, at + 1)) {
    size_t end = at + version.size();
    bool before_ok = at == 0 || (!digit(comment[at - 1]) && comment[at - 1] != '.');
    // A dot after the version is fine unless a digit follows, so "1.5.0.tar" still names 1.5.0.
    bool after_ok = end == comment.size() ||
                    (!digit(comment[end]) &&
                     !(comment[end] == '.' && end + 1 < comment.size() && digit(comment[end + 1])));
    if (before_ok && after_ok) return true;
  }
  return false;
}

}  // namespace

// Fields that are missing or of the wrong type keep their defaults instead of failing; `check`
// reports an empty endpoint list or key later.
UpdaterSettings UpdaterSettings::from_json(const Json& u, std::string current_version) {
  UpdaterSettings s;
  // Set before the early return, so the version is known even when there are no updater settings.
  s.current_version = std::move(current_version);
  if (!u.is_object()) return s;
  if (auto it = u.find("endpoints"); it != u.end() && it->is_array()) {
    for (const auto& e : *it) {
      if (e.is_string() && !e.get<std::string>().empty())
        s.endpoints.push_back(e.get<std::string>());
    }
  }
  if (auto it = u.find("pubkey"); it != u.end() && it->is_string())
    s.pubkey = it->get<std::string>();
  // Only a JSON boolean counts; the text "true" leaves the default in place.
  if (auto it = u.find("dangerousInsecureTransportProtocol"); it != u.end() && it->is_boolean()) {
    s.dangerous_insecure_transport = it->get<bool>();
  }
  if (auto it = u.find("testCaFile"); it != u.end() && it->is_string())
    s.ca_file = it->get<std::string>();
  return s;
}

// Gives -1, 0 or 1, or an error that quotes the text that could not be parsed.
Result<int> compare_versions(const std::string& a, const std::string& b) {
  auto va = parse_version(a);
  if (!va) return fail("not a version: \"" + a + "\"");
  auto vb = parse_version(b);
  if (!vb) return fail("not a version: \"" + b + "\"");
  return compare(*va, *vb);
}

// Writes a complete new file beside the target and renames it over the old one, so the target's
// name leads to the old content or the new, not to a mixture. A failure before the rename leaves
// the target as it was and removes the temporary file.
Result<void> replace_file_atomically(const std::filesystem::path& target_in,
                                     const std::vector<unsigned char>& bytes) {
  const std::string what = "Cannot install the update: ";
  std::error_code ec;
  // Follows symbolic links, so the file behind a link is replaced and the link itself survives.
  auto target = std::filesystem::canonical(target_in, ec);
  if (ec) return fail(what + target_in.string() + " does not exist");
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return fail(what + target.string() + " is not a regular file");
  auto dir = target.parent_path();
  // The rename needs write access to the folder alone; this check makes a read-only target refuse
  // the update as well.
  if (::access(target.c_str(), W_OK) != 0) return fail(what + target.string() + " is not writable");
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    return fail(what + "the folder " + dir.string() + " is not writable");

  // The temporary file shares the target's folder because a rename cannot cross file systems.
  // `mkostemp` writes the chosen name over the six X's, so `tmp` holds the real path afterwards.
  std::string tmp = (dir / ("." + target.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return fail(what + "cannot create a file in " + dir.string() + ": " + errno_text());
  auto abandon = [&](const std::string& why) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(what + why);
  };
  size_t off = 0;
  while (off < bytes.size()) {
    // A write may take fewer bytes than offered, so the loop continues from `off`; an interrupted
    // call is simply repeated.
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon("cannot write " + tmp + ": " + errno_text());
    off += static_cast<size_t>(n);
  }
  // `mkostemp` creates the file for its owner only and not executable. Without the old file's
  // permission bits the new program could not be started. The mask leaves out set-user-id and
  // similar bits.
  if (::fchmod(fd, st.st_mode & 0777) != 0)
    return abandon("cannot set the mode of " + tmp + ": " + errno_text());
  // The content must reach the disk before the rename does, or a crash could leave the target's
  // name on an incomplete file.
  if (::fsync(fd) != 0) return abandon("cannot flush " + tmp + ": " + errno_text());
  // `abandon` is not used here, as it would close the descriptor a second time.
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return fail(what + "cannot close " + tmp + ": " + errno_text());
  }
  // A running program keeps its old image through the rename, whereas Linux refuses to open a
  // running executable for writing.
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    // Taken before `unlink`, which may change `errno`.
    std::string why = errno_text();
    ::unlink(tmp.c_str());
    return fail(what + "cannot replace " + target.string() + ": " + why);
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place, so a folder that cannot be opened or flushed is not treated
  // as a failed install.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

// Either argument may be empty; `setup` then fills it from the application.
Updater::Updater(std::optional<UpdaterSettings> settings, ChannelEmitter emit)
    : settings_(std::move(settings)), emit_(std::move(emit)) {}

// Must run before the first download, which reads `emit_` without the lock. Settings or an emitter
// given to the constructor take precedence over the application's.
void Updater::setup(App& app) {
  std::lock_guard lock(mu_);
  if (!settings_) {
    const Json& all = app.context().plugin_settings;
    settings_ = UpdaterSettings::from_json(
        all.is_object() && all.contains("updater") ? all["updater"] : Json(),
        app.context().version);
  }
  if (!emit_) {
    // Holds `app` by reference and is called from workers, so the workers must be joined while the
    // application still exists.
    emit_ = [&app](const std::string& window, std::uint32_t channel, const Json& message) {
      app.send_channel(window, channel, message);
    };
  }
}

Updater::~Updater() {
  // Set before the wait, because running transfers hold a pointer to this flag. The wait itself is
  // needed: jobs use `this`, and destroying a thread that was not joined ends the process.
  cancel_ = true;
  join();
}

// The destructor repeats these steps, which does no harm: `join` then finds an empty list.
void Updater::exit() {
  cancel_ = true;
  join();
}

// Returns a copy, so a job works with one consistent set of settings and holds no lock while it
// runs.
UpdaterSettings Updater::settings() const {
  std::lock_guard lock(mu_);
  return settings_ ? *settings_ : UpdaterSettings{};
}

void Updater::join() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(threads_mu_);
    // The list is emptied under the lock but joined outside it, so a long download does not block
    // `threads_mu_` while it winds down.
    workers.swap(threads_);
  }
  for (auto& w : workers) {
    if (w.thread.joinable()) w.thread.join();
  }
}

// `work` must not throw, since an exception that leaves a thread ends the process; `invoke` wraps
// its jobs for that reason.
void Updater::spawn(std::function<void()> work) {
  std::lock_guard lock(threads_mu_);
  // Reap the workers that are done so a long session does not pile them up.
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->done->load()) {
      // The flag is the last thing a worker sets, so this join returns almost at once even though
      // the lock is held.
      it->thread.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  // Shared by the worker and its list entry, because the entry can be moved while the thread runs.
  auto done = std::make_shared<std::atomic<bool>>(false);
  threads_.push_back(Worker{std::thread([work = std::move(work), done] {
                              work();
                              done->store(true);
                            }),
                            done});
}

void Updater::invoke(const std::string& command, Invocation inv, Responder respond) {
  // Runs a job on a worker and turns its result, or a standard exception, into the reply. Each
  // path through `invoke` either answers at once or leaves the answer to one such job.
  auto run = [this, respond](std::function<Result<Json>()> job) {
    spawn([job = std::move(job), respond] {
      Result<Json> r = fail("update task failed");
      try {
        r = job();
      } catch (const std::exception& e) {
        r = fail(std::string("update task failed: ") + e.what());
      }
      respond(r ? Reply::success(std::move(*r)) : Reply::failure(r.error()));
    });
  };

  if (command == "check") {
    // Read here just to refuse a bad argument straight away; `check` reads it again from the moved
    // arguments.
    auto target = args::optional_string(inv.args, command, "target");
    if (!target) return respond(Reply::failure(target.error()));
    run([this, args = std::move(inv.args)] { return check(args); });
    return;
  }
  if (command == "download" || command == "download_and_install") {
    auto channel = channel_arg(inv.args, command);
    if (!channel) return respond(Reply::failure(channel.error()));
    auto rid = rid_arg(inv.args, command);
    if (!rid) return respond(Reply::failure(rid.error()));
    bool and_install = command == "download_and_install";
    // Everything is captured by value, since `inv` is gone by the time the job runs. Both steps
    // share one job, so `install` starts after the bytes have been verified.
    run([this, rid = *rid, channel = *channel, window = inv.window, and_install]() -> Result<Json> {
      auto d = download(rid, window, channel);
      if (!d) return fail(d.error());
      if (and_install) {
        auto i = install(rid);
        if (!i) return fail(i.error());
      }
      return Json(nullptr);
    });
    return;
  }
  if (command == "install") {
    auto rid = rid_arg(inv.args, command);
    if (!rid) return respond(Reply::failure(rid.error()));
    run([this, rid = *rid]() -> Result<Json> {
      auto i = install(rid);
      if (!i) return fail(i.error());
      return Json(nullptr);
    });
    return;
  }
  respond(Reply::failure(Bridge::not_found(inv.command)));
}

// Replies with null when there is nothing newer, or with the new version's details and the id for
// `download` and `install`. Configuration errors are found before any network traffic.
Result<Json> Updater::check(const Json& args) {
  UpdaterSettings s = settings();
  if (s.endpoints.empty()) return fail("Updater endpoint is not configured");
  if (s.pubkey.empty()) return fail("Updater public key is not configured");
  // The parsed key is not used here; parsing it now reports a bad key before the user is offered
  // an update that could not be verified.
  if (auto key = minisign::parse_public_key_base64(s.pubkey); !key)
    return fail("Updater public key is invalid: " + key.error());
  // One plain-HTTP endpoint fails the whole check, even if an earlier one in the list would have
  // answered.
  for (const auto& e : s.endpoints) {
    if (!s.dangerous_insecure_transport && !https::is_https(e)) {
      return fail("Updater endpoint must use HTTPS: " + e);
    }
  }
  auto target = args::optional_string(args, "check", "target");
  // A missing or empty target falls back to the platform in the settings.
  std::string platform = target && target->value_or("").size() ? **target : s.platform;

  std::string last_error;
  // Endpoints are tried in order. A failed request or a body that is not a JSON object moves on to
  // the next; once an object arrives, its contents decide the outcome and faults in it are final.
  for (const auto& endpoint : s.endpoints) {
    https::Options opt{.ca_file = s.ca_file,
                       .allow_http = s.dangerous_insecure_transport,
                       .headers = {"Accept: application/json"},
                       .max_bytes = kMaxManifestBytes,
                       .cancel = &cancel_};
    std::string body;
    auto r = https::get(endpoint, opt, nullptr, [&](const unsigned char* d, size_t n) {
      body.append(reinterpret_cast<const char*>(d), n);
    });
    if (!r) {
      last_error = r.error();
      continue;
    }
    // HTTP 204 means "no content": the server has no update to offer.
    if (r->status == 204) return Json(nullptr);
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // catches.
    Json m = Json::parse(body, nullptr, false);
    if (m.is_discarded() || !m.is_object()) {
      last_error = "the update manifest from " + endpoint + " is not a JSON object";
      continue;
    }
    auto version = m.find("version");
    if (version == m.end() || !version->is_string())
      return fail("the update manifest has no version");
    auto order = compare_versions(version->get<std::string>(), s.current_version);
    if (!order) return fail("the update manifest's version is invalid: " + order.error());
    // Equal and older versions are not offered: with 1.5.0 running, 1.5.0 and 1.4.9 both give
    // null. Coming before the platform lookup, this lets an up-to-date program ignore a manifest
    // without its platform.
    if (*order <= 0) return Json(nullptr);

    auto platforms = m.find("platforms");
    if (platforms == m.end() || !platforms->is_object())
      return fail("the update manifest has no platforms");
    auto entry = platforms->find(platform);
    if (entry == platforms->end() || !entry->is_object()) {
      return fail("the update manifest has no entry for the platform \"" + platform + "\"");
    }
    auto url = entry->find("url");
    auto sig = entry->find("signature");
    if (url == entry->end() || !url->is_string() || sig == entry->end() || !sig->is_string()) {
      return fail("the update manifest's entry for \"" + platform +
                  "\" needs a url and a signature");
    }
    if (!s.dangerous_insecure_transport && !https::is_https(url->get<std::string>())) {
      return fail("the update's download address must use HTTPS: " + url->get<std::string>());
    }
    // The date and the notes are optional; a missing or non-text value is passed on as null.
    auto text = [&](const char* key) {
      auto it = m.find(key);
      return it != m.end() && it->is_string() ? Json(*it) : Json(nullptr);
    };
    std::lock_guard lock(mu_);
    // Ids count upwards, so two checks that find the same version give two independent entries.
    std::uint64_t rid = next_rid_++;
    pending_[rid] = Pending{version->get<std::string>(), url->get<std::string>(),
                            sig->get<std::string>(), false, std::nullopt};
    return Json{
        {"rid", rid}, {"version", *version}, {"date", text("pub_date")}, {"body", text("notes")}};
  }
  // Reached when no endpoint gave a usable manifest; the message is that of the last one tried.
  return fail(last_error);
}

// Leaves verified bytes in the pending entry, or none at all. The signed comment is checked first,
// then the bytes are fetched, and finally the signature over them is checked.
Result<void> Updater::download(std::uint64_t rid, const std::string& window,
                               std::uint32_t channel) {
  UpdaterSettings s = settings();
  std::string url, signature, version;
  {
    std::lock_guard lock(mu_);
    auto it = pending_.find(rid);
    if (it == pending_.end()) return fail("unknown update resource id " + std::to_string(rid));
    if (it->second.busy) return fail("this update is already being downloaded");
    // Marks the entry so that a second download or an install of this id is refused meanwhile.
    // Bytes from an earlier download are dropped, and the fields are copied so that the lock can
    // be released before the transfer.
    it->second.busy = true;
    it->second.verified.reset();
    url = it->second.url;
    signature = it->second.signature;
    version = it->second.version;
  }
  // The returns below go through this, because an entry left busy could be neither downloaded
  // again nor installed. The entry is looked up anew, since an install that had already copied its
  // bytes may have erased it in the meantime.
  auto done = [&](Result<void> r, std::optional<std::vector<unsigned char>> bytes) -> Result<void> {
    std::lock_guard lock(mu_);
    auto it = pending_.find(rid);
    if (it != pending_.end()) {
      it->second.busy = false;
      it->second.verified = std::move(bytes);
    }
    return r;
  };

  auto key = minisign::parse_public_key_base64(s.pubkey);
  if (!key) return done(fail("Updater public key is invalid: " + key.error()), std::nullopt);
  auto sig = signature_text(signature);
  if (!sig) return done(fail(sig.error()), std::nullopt);
  // The signature covers the bytes, not the manifest: only the signed comment
  // ties the file to the version offered, so an older signed build cannot be
  // passed off as a newer one. Checked before a byte is downloaded.
  auto comment = minisign::trusted_comment(*key, *sig);
  if (!comment)
    return done(fail("the update's signature is not valid: " + comment.error()), std::nullopt);
  // `check` compared the versions too; repeating it keeps the rule beside the signature test, so a
  // version that is not newer stops here as well.
  auto newer = compare_versions(version, s.current_version);
  if (!names_version(*comment, version) || !newer || *newer <= 0)
    return done(fail("Update signature does not match the offered version"), std::nullopt);

  auto emit = [&](const Json& message) {
    if (emit_) emit_(window, channel, message);
  };
  std::vector<unsigned char> bytes;
  https::Options opt{.ca_file = s.ca_file,
                     .allow_http = s.dangerous_insecure_transport,
                     .headers = {"Accept: application/octet-stream"},
                     .max_bytes = kMaxDownloadBytes,
                     .cancel = &cancel_};
  auto r = https::get(
      url, opt,
      [&](std::optional<std::uint64_t> length) {
        // The length is just the server's claim, so memory is reserved only up to the limit. It
        // saves reallocations; the count of bytes that arrive does not depend on it.
        if (length && *length <= kMaxDownloadBytes) bytes.reserve(*length);
        emit({{"event", "Started"},
              {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
      },
      [&](const unsigned char* d, size_t n) {
        bytes.insert(bytes.end(), d, d + n);
        // Reports the size of this chunk, not the total: chunks of 4096 and 1000 bytes give 4096
        // and then 1000, and the page adds them up.
        emit({{"event", "Progress"}, {"data", {{"chunkLength", n}}}});
      });
  if (!r) return done(fail("the update download failed: " + r.error()), std::nullopt);
  // Says that the transfer is over, not that the file is good. The verdict on the signature
  // follows in the command's reply.
  emit({{"event", "Finished"}});

  auto v = minisign::verify(*key, *sig, bytes.data(), bytes.size());
  if (!v) return done(fail("the update's signature is not valid: " + v.error()), std::nullopt);
  return done({}, std::move(bytes));
}

// Replaces the file on disk and does not restart; the running program stays the old version until
// it is started again.
Result<void> Updater::install(std::uint64_t rid) {
  std::vector<unsigned char> bytes;
  {
    std::lock_guard lock(mu_);
    auto it = pending_.find(rid);
    if (it == pending_.end()) return fail("unknown update resource id " + std::to_string(rid));
    if (it->second.busy) return fail("this update is still being downloaded");
    if (!it->second.verified) return fail("this update has not been downloaded and verified yet");
    // Copied, not moved, so an install that fails can be tried again without another download.
    bytes = *it->second.verified;
  }
  UpdaterSettings s = settings();
  std::filesystem::path target = s.executable.empty() ? executable_at_start() : s.executable;
  if (target.empty())
    return fail("Cannot install the update: the running executable cannot be found");
  // One replacement at a time. `mu_` is taken while this lock is held, so code that needs both
  // must take them in this order.
  std::lock_guard install_lock(install_mu_);
  auto r = replace_file_atomically(target, bytes);
  if (!r) return r;
  std::lock_guard lock(mu_);
  // Reached only after success; from then on the id is unknown to `download` and `install`.
  pending_.erase(rid);
  return {};
}

PluginPtr updater(std::optional<UpdaterSettings> settings, ChannelEmitter emit) {
  return std::make_unique<Updater>(std::move(settings), std::move(emit));
}

}  // namespace hostkit::plugins
