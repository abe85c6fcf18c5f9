/*
 * Widens the file-system and asset scopes at run time and carries those grants over a restart.
 * grant() opens a path in both scopes, records it in grants_ and, once persist_in() has set dir_
 * and key_, rewrites both grants files. persist_in() reads these files back, skips one whose MAC
 * does not match, and merges the restored entries with grants already made in this run before
 * saving. mu_ guards grants_, dir_ and key_; the scopes themselves are changed without holding it.
 */
#include "hostkit/scope_grants.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

namespace hostkit {
namespace fs = std::filesystem;

// The grants files sit in the data folder, which the scope never covers, but
// a file an earlier build or another program left there is still not proof
// that the user picked those folders. So each file carries an HMAC-SHA256 of
// its grants under a per-installation key (".persisted-scope-key", 0600, in
// the same folder); a file without a valid one is ignored as a whole.

ScopeGrants& ScopeGrants::global() {
  static ScopeGrants g;
  return g;
}

void ScopeGrants::grant(const fs::path& path, bool recursive) {
  // A path that cannot be canonicalized is dropped silently. The canonical form also lets the
  // duplicate test below compare paths directly.
  auto c = FsScope::canonicalize(path);
  if (!c) return;
  FsScope::global().allow(*c, recursive);
  asset_.allow(*c, recursive);
  std::lock_guard lock(mu_);
  // A repeated grant returns before the files are rewritten. The same path with the other
  // `recursive` value counts as a separate entry.
  for (const auto& g : grants_)
    if (g.path == *c && g.recursive == recursive) return;
  grants_.push_back({*c, recursive});
  save_locked();
}

void ScopeGrants::protect(const fs::path& dir) {
  FsScope::global().forbid(dir);
  asset_.forbid(dir);
}

namespace {
constexpr size_t kKeySize = 32;
constexpr const char* kKeyFile = ".persisted-scope-key";

// A missing file gives null and malformed text a discarded value, without an exception; verified()
// turns both away because neither is an object.
nlohmann::json read_json(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return nlohmann::json();
  std::string text((std::istreambuf_iterator<char>(in)), {});
  return nlohmann::json::parse(text, nullptr, false);
}

std::optional<std::string> read_key(const fs::path& file) {
  // O_NOFOLLOW refuses a symbolic link in the key's place, and O_NONBLOCK keeps a FIFO there from
  // hanging the open. What opens must still be a regular file of exactly 32 bytes.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string key(kKeySize, '\0');
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_size == static_cast<off_t>(kKeySize) &&
            ::read(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize);
  ::close(fd);
  return ok ? std::optional<std::string>(key) : std::nullopt;
}

// The installation's key, made on first use.
std::optional<std::string> load_or_make_key(const fs::path& dir) {
  fs::path file = dir / kKeyFile;
  if (auto k = read_key(file)) return k;
  std::string key(kKeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) return std::nullopt;
  // The key is written under a temporary name and then hard-linked into place. Unlike rename(),
  // link() fails when the name exists, so a key that is already there is never overwritten.
  fs::path tmp = dir / (std::string(kKeyFile) + ".tmp");
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  bool ok = ::write(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize) && ::fsync(fd) == 0;
  ::close(fd);
  // A key already there (written meanwhile) wins; ours is dropped.
  if (!ok || ::link(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    // If the file in place is not a usable key, this gives nullopt, and persist_in() then neither
    // restores nor saves grants.
    return read_key(file);
  }
  ::unlink(tmp.c_str());
  return key;
}

std::string mac_of(const std::string& key, const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, &len);
  static const char* hex = "0123456789abcdef";
  std::string s;
  // Two lowercase digits per byte, high half first: 0xA3 becomes "a3", so the 32-byte MAC is 64
  // characters.
  for (unsigned i = 0; i < len; ++i) {
    s.push_back(hex[out[i] >> 4]);
    s.push_back(hex[out[i] & 15]);
  }
  return s;
}

// The signed text: the document without its "mac", keys sorted.
std::string signed_text(nlohmann::json doc) {
  // `doc` is a copy, so the caller keeps its "mac". Signing the compact dump makes the file's
  // indentation irrelevant: save_locked() writes with dump(2), yet the parsed document yields the
  // same text here.
  doc.erase("mac");
  return doc.dump();
}

bool verified(const nlohmann::json& doc, const std::string& key) {
  // These type checks must come first, since the document may be null or discarded and get_ref
  // needs a string.
  if (!doc.is_object() || !doc.contains("mac") || !doc["mac"].is_string()) return false;
  std::string want = mac_of(key, signed_text(doc));
  const std::string& got = doc["mac"].get_ref<const std::string&>();
  return got.size() == want.size() && CRYPTO_memcmp(got.data(), want.data(), want.size()) == 0;
}

// "/" and the system's own folders are never restored, whatever a file says.
bool is_system_folder(const fs::path& p) {
  if (p == p.root_path()) return true;
  static const std::array<const char*, 16> system{
      "/bin",  "/boot", "/dev", "/etc",  "/lib", "/lib32", "/lib64", "/libx32",
      "/proc", "/root", "/run", "/sbin", "/sys", "/usr",   "/var",   "/snap"};
  // The first element of an absolute path is "/", the second its top folder: "/usr/share/x" gives
  // "/usr", so everything below a listed folder is refused too.
  auto first = p.begin();
  if (first == p.end() || ++first == p.end()) return false;
  std::string top = "/" + first->string();
  const char* home = std::getenv("HOME");
  if (top == "/root" && home && fs::path(home).lexically_normal() != "/root") return true;
  if (top == "/root") return false;  // running as root: its home is the user's home
  for (const char* s : system)
    if (top == s) return true;
  return false;
}
}  // namespace

void ScopeGrants::persist_in(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  protect(dir);
  std::optional<std::string> key = load_or_make_key(dir);
  std::vector<Grant> restored;
  // Each file: {"allowedPaths": [{"path", "recursive"}], "forbiddenPaths": [...], "mac"}.
  for (const char* name : {".persisted-scope", ".persisted-scope-asset"}) {
    nlohmann::json j = read_json(dir / name);
    // Without a key nothing can be verified, so nothing is restored.
    if (!key || !verified(j, *key)) continue;
    if (!j.contains("allowedPaths") || !j["allowedPaths"].is_array()) continue;
    bool asset = std::string(name).find("asset") != std::string::npos;
    for (const auto& e : j["allowedPaths"]) {
      if (!e.is_object() || !e.contains("path") || !e["path"].is_string()) continue;
      // A missing "recursive" means true; a value other than the boolean true means false.
      bool recursive = !e.contains("recursive") || e["recursive"] == true;
      fs::path p = e["path"].get<std::string>();
      if (!p.is_absolute()) continue;
      // Resolved again because links may have changed since the grant: a stored path that now
      // leads into /etc is refused by the folder check.
      auto c = FsScope::canonicalize(p);
      if (!c || is_system_folder(*c)) continue;
      (asset ? asset_ : FsScope::global()).allow(*c, recursive);
      // save_locked() writes one list to both files, so entries are collected from the first file
      // alone.
      if (!asset) restored.push_back({*c, recursive});
    }
  }
  std::lock_guard lock(mu_);
  dir_ = dir;
  key_ = key.value_or(std::string());
  for (auto& r : restored) {
    bool dup = false;
    for (const auto& g : grants_) dup = dup || (g.path == r.path && g.recursive == r.recursive);
    if (!dup) grants_.push_back(r);
  }
  // Also stores grants made before persistence was turned on.
  save_locked();
}

// The caller holds mu_. Until persist_in() has supplied a folder and a key, grants last for this
// run only.
void ScopeGrants::save_locked() {
  if (dir_.empty() || key_.empty()) return;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& g : grants_) list.push_back({{"path", g.path.string()}, {"recursive", g.recursive}});
  nlohmann::json doc{{"allowedPaths", list}, {"forbiddenPaths", nlohmann::json::array()}};
  doc["mac"] = mac_of(key_, signed_text(doc));
  std::error_code ec;
  fs::create_directories(dir_, ec);
  for (const char* name : {".persisted-scope", ".persisted-scope-asset"}) {
    // Writing beside the target and renaming keeps a concurrent reader from seeing a file in
    // progress.
    fs::path tmp = dir_ / (std::string(name) + ".tmp");
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << doc.dump(2);
      if (!out) continue;
    }
    fs::rename(tmp, dir_ / name, ec);
  }
}

}  // namespace hostkit
