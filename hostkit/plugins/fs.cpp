/*
 * Serves file commands by handing each invocation to a blocking worker and answering from the
 * result of run. Commands that name a path first send it through scoped_path, which turns it into
 * a canonical path inside the global FsScope or a refusal. Opening a file puts an OpenFile into
 * the global ResourceTable and answers with its id, so a page must open or create before it can
 * read or write by that id. Whole-file commands open, transfer and close within one call. During
 * setup the application's own folders are registered as protected with ScopeGrants.
 */
#include "hostkit/plugins/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hostkit/app.h"
#include "hostkit/args.h"
#include "hostkit/bridge.h"
#include "hostkit/builtin_files.h"
#include "hostkit/fs_scope.h"
#include "hostkit/json_depth.h"
#include "hostkit/resources.h"
#include "hostkit/runtime.h"
#include "hostkit/scope_grants.h"

namespace hostkit::plugins {
namespace {
namespace fsys = std::filesystem;

// Owns one descriptor and closes it on destruction. Keep a single OpenFile per descriptor, because
// a copy would close the same number a second time, perhaps after it was reused for another file.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// The refusal of a path outside the scope, with the reason: a link (say a
// project file that is a link) is named with where it leads.
std::string forbidden(const fsys::path& p, const std::string& text) {
  // The comparison uses the lexically normalised path, so ".." alone is not reported as a link:
  // /home/u/a/../x normalises to /home/u/x, and only a canonical path that still differs gets the
  // longer text.
  auto reached = FsScope::canonicalize(p);
  if (reached && *reached != p.lexically_normal())
    return "forbidden path: " + text + " (it leads through a link to " + reached->string() +
           ", outside the folders this editor may use; replace the link with a copy of the file)";
  return "forbidden path: " + text + " (outside the folders this editor may use)";
}

// A path argument: an absolute path or a file:// URL; the scope decides.
Result<fsys::path> scoped_path(const std::string& raw, const std::string& command) {
  std::string text = raw;
  if (text.rfind("file://", 0) == 0) {
    text = request_path_of(text.substr(7));
    if (text.rfind("localhost/", 0) == 0) text = text.substr(9);
  } else if (text.find("://") != std::string::npos) {
    return fail("invalid args `path` for command `" + command + "`: Must be a file URL.");
  }
  fsys::path p = text;
  // A relative path would depend on the working directory of the process, so it is turned away
  // before the scope is asked.
  if (!p.is_absolute()) return fail("forbidden path: " + text + " (only absolute paths inside a granted folder)");
  if (!FsScope::global().is_allowed(p)) return fail(forbidden(p, text));
  return *FsScope::canonicalize(p);
}

// Reads a boolean option. A value of another type, such as the string "true" or the number 1,
// counts as absent and gives the fallback.
bool flag(const Json& options, const char* key, bool fallback = false) {
  if (!options.is_object() || !options.contains(key) || !options[key].is_boolean()) return fallback;
  return options[key].get<bool>();
}

// A file mode from the options: permission bits only (the umask still
// applies); setuid, setgid and sticky bits or anything larger are refused.
Result<mode_t> mode_of(const Json& o, const std::string& command) {
  // A null mode means the same as no mode. Otherwise 420 (octal 0644) passes, while 512 (octal
  // 01000, the sticky bit) is above 0777 and refused. An unsigned number too large for int64 turns
  // negative in the conversion, so the lower bound catches it.
  if (!o.is_object() || !o.contains("mode") || o["mode"].is_null())
    return static_cast<mode_t>(0644);
  const Json& m = o["mode"];
  if (!m.is_number_integer() || m.get<std::int64_t>() < 0 || m.get<std::int64_t>() > 0777)
    return fail(args::invalid(command, "mode", "only the permission bits 0o777 may be set"));
  return static_cast<mode_t>(m.get<std::int64_t>());
}

// Opens without ever waiting for a peer (FIFOs, devices) and keeps only
// regular files: a command must answer, whatever lies at the path.
Result<int> open_regular(const fsys::path& p, int flags, mode_t perm) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end; it is cleared again once
  // the file proves regular. O_NOFOLLOW refuses a link as the last component, which a path
  // resolved by scoped_path should no longer have. O_CLOEXEC keeps the descriptor out of programs
  // started later. The perm argument matters only when flags contain O_CREAT.
  int fd = ::open(p.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, perm);
  if (fd < 0)
    return fail("failed to open file at path: " + p.string() + " with error: " + os_error(errno));
  // The check asks the descriptor and not the path, so it describes the very file that was opened
  // even if the name now points elsewhere.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("failed to open file at path: " + p.string() + " with error: not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Translates the page's options into open(2) flags, opens the file and returns its id in the
// resource table. The path must already have come through scoped_path, since nothing here consults
// the scope.
Result<std::uint32_t> open_path(const fsys::path& p, const Json& o, const std::string& command) {
  bool read = flag(o, "read", false), write = flag(o, "write", false), append = flag(o, "append", false);
  bool truncate = flag(o, "truncate", false), create = flag(o, "create", false), create_new = flag(o, "createNew", false);
  // Truncating needs write access (and contradicts appending); refused rather
  // than emptying a file opened for reading.
  if (truncate && (!write || append))
    return fail(args::invalid(command, "options",
                              "truncate needs write and cannot be combined with append"));
  // With no access asked for, the file is opened for reading. As an example, write, create and
  // truncate give O_WRONLY | O_CREAT | O_TRUNC, while read with append gives O_RDWR | O_APPEND.
  if (!read && !write && !append) read = true;
  int mode = (write || append) ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (append) mode |= O_APPEND;
  if (truncate) mode |= O_TRUNC;
  if (create) mode |= O_CREAT;
  // createNew implies create, and O_EXCL makes the open fail when something already exists at the
  // path.
  if (create_new) mode |= O_CREAT | O_EXCL;
  auto perm = mode_of(o, command);
  if (!perm) return fail(perm.error());
  auto fd = open_regular(p, mode, *perm);
  if (!fd) return fail(fd.error());
  // From here the descriptor belongs to the OpenFile and is closed with it; callers get just the
  // number of the table entry.
  auto f = std::make_shared<OpenFile>();
  f->fd = *fd;
  return ResourceTable::global().add(f);
}

// Loops because write may accept fewer bytes than asked: if 4096 of 10000 are taken, the next
// round offers the remaining 5904. An interrupted call is repeated. On false, part of the data may
// already be in the file. Zero bytes succeed without a call.
bool write_all(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Missing or non-object options become an empty object, so flag and mode_of can fall back to their
// defaults.
Json options_of(const Json& args) {
  return args.is_object() && args.contains("options") && args["options"].is_object() ? args["options"] : Json::object();
}

// A number in the arguments wins; the header serves calls whose body is raw bytes. Header text
// must be digits only and at most nine of them, so the largest value, 999999999, fits 32 bits and
// stoul cannot throw.
std::optional<std::uint32_t> rid_of(const Invocation& inv) {
  if (inv.args.is_object() && inv.args.contains("rid") && inv.args["rid"].is_number_unsigned())
    return inv.args["rid"].get<std::uint32_t>();
  auto it = inv.headers.find("rid");
  if (it != inv.headers.end() && !it->second.empty() && it->second.find_first_not_of("0123456789") == std::string::npos &&
      it->second.size() < 10)
    return static_cast<std::uint32_t>(std::stoul(it->second));
  return std::nullopt;
}

class Fs : public Plugin {
 public:
  std::string_view name() const override { return "fs"; }
  // File I/O never runs on the caller's thread (in the window, the GTK main
  // thread): a slow disk or a stuck file must not freeze anything else.
  void invoke(const std::string& cmd, Invocation inv, Responder respond) override {
    // The invocation moves into shared storage so that the job carries a pointer and not a copy of
    // a possibly large body. The job also captures this, so the plugin has to outlive jobs that
    // are still running.
    auto job = std::make_shared<Invocation>(std::move(inv));
    Runtime::global().spawn_blocking<Reply>(
        [this, cmd, job] { return run(cmd, *job); },
        [respond](Result<Reply> r) { respond(r ? std::move(*r) : Reply::failure(r.error())); });
  }

  // The application's own configuration and data folders (grants, keys,
  // app.db) are never reachable, whatever folder above them was granted.
  void setup(App& app) override {
    auto& grants = ScopeGrants::global();
    grants.protect(app.data_dir());
    std::string id =
        app.context().identifier.empty() ? std::string("quillmere") : app.context().identifier;
    // Values that are not absolute are ignored, for HOME and the XDG variables alike. With
    // HOME=/home/u, no XDG_CONFIG_HOME and the identifier org.app, the protected folder is
    // /home/u/.config/org.app.
    const char* home = std::getenv("HOME");
    fsys::path h = home && *home == '/' ? home : "/";
    for (auto [env, fallback] :
         {std::pair{"XDG_CONFIG_HOME", ".config"}, std::pair{"XDG_DATA_HOME", ".local/share"},
          std::pair{"XDG_CACHE_HOME", ".cache"}}) {
      const char* v = std::getenv(env);
      grants.protect((v && *v == '/' ? fsys::path(v) : h / fallback) / id);
    }
  }

 private:
  // Runs on a worker thread. The commands that take an id, and write_file with its path in a
  // header, are handled before the shared path parsing below, which would reject them for lacking
  // a path argument.
  Reply run(const std::string& cmd, const Invocation& inv) {
    const std::string full = "plugin:fs|" + cmd;
    if (cmd == "write") {
      auto rid = rid_of(inv);
      if (!rid) return Reply::failure(args::invalid(full, "rid", "missing or not a resource id"));
      auto f = ResourceTable::global().get<OpenFile>(*rid);
      if (!f) return Reply::failure("resource id " + std::to_string(*rid) + " is invalid");
      if (!write_all(f->fd, inv.body.data(), inv.body.size())) return Reply::failure("failed to write: " + os_error(errno));
      return Reply::success(inv.body.size());
    }
    if (cmd == "read") {
      auto rid = rid_of(inv);
      if (!rid) return Reply::failure(args::invalid(full, "rid", "missing or not a resource id"));
      auto len = args::integer(inv.args, full, "len");
      if (!len) return Reply::failure(len.error());
      // The limit of 64 MiB (67108864 bytes, itself allowed) is checked before the buffer is
      // allocated, so the page cannot ask for an arbitrary amount of memory.
      if (*len < 0 || *len > (64 << 20)) return Reply::failure(args::invalid(full, "len", "out of range"));
      auto f = ResourceTable::global().get<OpenFile>(*rid);
      if (!f) return Reply::failure("resource id " + std::to_string(*rid) + " is invalid");
      std::vector<unsigned char> buf(static_cast<size_t>(*len));
      ssize_t n = ::read(f->fd, buf.data(), buf.size());
      if (n < 0) return Reply::failure("failed to read: " + os_error(errno));
      // Shrinks the buffer to what arrived: asking for 100 bytes with 10 left gives 10, and at the
      // end of the file the reply is empty.
      buf.resize(static_cast<size_t>(n));
      return Reply::binary(std::move(buf));
    }
    if (cmd == "write_file") {
      // Bytes in the body; path (URI-encoded) and options (JSON) in headers.
      auto h = inv.headers.find("path");
      std::string raw = h != inv.headers.end() ? request_path_of(h->second) : std::string();
      if (raw.empty() && inv.args.is_object() && inv.args.contains("path") && inv.args["path"].is_string())
        raw = inv.args["path"].get<std::string>();
      if (raw.empty()) return Reply::failure(args::invalid(full, "path", "missing path header"));
      Json o = Json::object();
      if (auto oh = inv.headers.find("options"); oh != inv.headers.end() && !oh->second.empty()) {
        // Parsing runs without exceptions and yields a discarded value for bad text. That, text
        // nested too deeply and JSON that is not an object all end as empty options, which means
        // create if missing and replace the content.
        if (json_depth_within(oh->second)) o = Json::parse(oh->second, nullptr, false);
        if (!o.is_object()) o = Json::object();
      }
      auto p = scoped_path(raw, full);
      if (!p) return Reply::failure(p.error());
      bool append = flag(o, "append");
      // Truncation is the opposite of append because open_path refuses the two together.
      Json open_opts{{"write", true}, {"append", append}, {"truncate", !append}, {"create", flag(o, "create", true)},
                     {"createNew", flag(o, "createNew")}};
      if (o.contains("mode")) open_opts["mode"] = o["mode"];
      auto rid = open_path(*p, open_opts, full);
      if (!rid) return Reply::failure(rid.error());
      auto f = ResourceTable::global().get<OpenFile>(*rid);
      bool ok = write_all(f->fd, inv.body.data(), inv.body.size());
      // Saved before the close, which may change errno.
      int err = errno;
      ResourceTable::global().close(*rid);
      if (!ok) return Reply::failure("failed to write file at path: " + p->string() + " with error: " + os_error(err));
      return Reply::success(nullptr);
    }

    auto path_arg = args::string(inv.args, full, "path");
    if (!path_arg) return Reply::failure(path_arg.error());
    auto p = scoped_path(*path_arg, full);
    if (!p) return Reply::failure(p.error());
    Json o = options_of(inv.args);
    std::error_code ec;
    // The test reads the status of the entry itself. A path that cannot be examined, for lack of
    // permission for instance, answers false and not an error.
    if (cmd == "exists") return Reply::success(fsys::exists(fsys::symlink_status(*p, ec)));
    if (cmd == "mkdir") {
      // Only the recursive form tolerates a folder that is already there.
      const std::string failed = "failed to create directory at path: " + p->string() + " with error: ";
      if (!flag(o, "recursive")) {
        if (::mkdir(p->c_str(), 0777) != 0) return Reply::failure(failed + os_error(errno));
        return Reply::success(nullptr);
      }
      fsys::create_directories(*p, ec);
      // An existing entry of another kind may leave ec clear, so the result is checked to be a
      // folder. The last test of ec keeps an error of is_directory itself from being overwritten.
      if (!ec && !fsys::is_directory(*p, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
      if (ec) return Reply::failure(failed + ec.message());
      return Reply::success(nullptr);
    }
    if (cmd == "read_dir") {
      Json list = Json::array();
      // Testing ec first ends the loop when opening or advancing fails, and the partial list is
      // then dropped. The entry's status does not follow links, so a link to a folder has
      // isSymlink set and isDirectory false.
      for (auto it = fsys::directory_iterator(*p, ec); !ec && it != fsys::directory_iterator(); it.increment(ec)) {
        auto st = it->symlink_status(ec);
        list.push_back({{"name", it->path().filename().string()},
                        {"isDirectory", fsys::is_directory(st)},
                        {"isFile", fsys::is_regular_file(st)},
                        {"isSymlink", fsys::is_symlink(st)}});
      }
      if (ec) return Reply::failure("failed to read directory at path: " + p->string() + " with error: " + ec.message());
      return Reply::success(std::move(list));
    }
    if (cmd == "read_file") {
      auto fd = open_regular(*p, O_RDONLY, 0);
      if (!fd) return Reply::failure(fd.error());
      // The local owner closes the descriptor on every return below.
      OpenFile f;
      f.fd = *fd;
      std::vector<unsigned char> bytes;
      unsigned char chunk[65536];
      for (;;) {
        ssize_t n = ::read(f.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
          return Reply::failure("failed to read file at path: " + p->string() +
                                " with error: " + os_error(errno));
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
      }
      return Reply::binary(std::move(bytes));
    }
    if (cmd == "remove") {
      // The recursive form accepts a missing path. The plain form removes a file or an empty
      // folder, and because fsys::remove reports a missing path by returning false without an
      // error, that case is turned into one.
      if (flag(o, "recursive")) fsys::remove_all(*p, ec);
      else if (!fsys::remove(*p, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
      if (ec) return Reply::failure("failed to remove path: " + p->string() + " with error: " + ec.message());
      return Reply::success(nullptr);
    }
    if (cmd == "open") {
      auto rid = open_path(*p, o, full);
      return rid ? Reply::success(*rid) : Reply::failure(rid.error());
    }
    if (cmd == "create") {
      // Options sent by the page are not used here: the file is created or emptied, and opened for
      // writing only.
      auto rid = open_path(*p, Json{{"write", true}, {"create", true}, {"truncate", true}}, full);
      return rid ? Reply::success(*rid) : Reply::failure(rid.error());
    }
    // Reached only with an accepted path, so an unknown command without one is answered with the
    // path error instead.
    return Reply::failure(kNotSupported);
  }
};
}  // namespace

PluginPtr fs() { return std::make_unique<Fs>(); }

}  // namespace hostkit::plugins
