// Shared set-up for the updater tests: a CA and a server certificate for
// 127.0.0.1 made with openssl, a throwaway minisign key pair, and the HTTPS
// file server (https_server.py) on a free loopback port.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to the spawn calls so that children
// inherit the test's environment.
extern char** environ;

namespace updater_test {

namespace fs = std::filesystem;

inline fs::path make_temp_dir(const std::string& tag) {
  // mkdtemp overwrites the six X characters in place and creates the folder, so it needs a
  // writable buffer, and `tmpl` holds the final name afterwards.
  std::string tmpl = (fs::temp_directory_path() / ("qz-" + tag + "-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

// The parentheses run the command in a subshell, so the redirection covers all of it. As the
// output is dropped, the exception carries the command text.
inline void sh(const std::string& cmd) {
  int rc = std::system(("(" + cmd + ") >/dev/null 2>&1").c_str());
  if (rc != 0) throw std::runtime_error("command failed: " + cmd);
}

// Single quotes stop the shell from splitting or expanding the path. The path itself must not
// contain a single quote.
inline std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test.
inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

// Turns three bytes into four characters and pads the rest with '='. "Ed" (0x45 0x64) splits into
// 17, 22 and 16 and becomes "RWQ=".
inline std::string base64(const std::string& data) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < data.size(); i += 3) {
    unsigned v =
        (unsigned char)data[i] << 16 | (unsigned char)data[i + 1] << 8 | (unsigned char)data[i + 2];
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
  }
  if (i + 1 == data.size()) {
    unsigned v = (unsigned char)data[i] << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == data.size()) {
    unsigned v = (unsigned char)data[i] << 16 | (unsigned char)data[i + 1] << 8;
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

// A minisign key pair in `dir` (no password), and signing with it.
struct KeyPair {
  fs::path pub, sec;
  KeyPair(const fs::path& dir, const std::string& name)
      : pub(dir / (name + ".pub")), sec(dir / (name + ".key")) {
    // -W makes a key without a password, so that later signing cannot stop at a prompt; -f
    // overwrites files of the same name.
    sh("minisign -G -W -f -p " + quote(pub) + " -s " + quote(sec));
  }
  // Encodes the whole public key file, comment line included, which is the form
  // parse_public_key_base64 and the updater settings take.
  std::string pubkey_base64() const { return base64(read_file(pub)); }
  // The signature file's text for `file`; legacy signs the file itself.
  std::string sign(const fs::path& file, bool legacy = false,
                   const std::string& trusted = "release") const {
    // The signature lands beside the file under one fixed name, so signing the same file again
    // replaces it. Callers keep the returned text, not the path.
    fs::path sig = file.string() + ".minisig";
    sh("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quote(sec) + " -m " +
       quote(file) + " -x " + quote(sig) + " -t '" + trusted + "'");
    return read_file(sig);
  }
};

// A CA, and a certificate for 127.0.0.1 signed by it.
struct Certificates {
  fs::path ca_cert, cert, key;
  explicit Certificates(const fs::path& dir, const std::string& name = "ca")
      : ca_cert(dir / (name + ".crt")),
        cert(dir / (name + "-server.crt")),
        key(dir / (name + "-server.key")) {
    // The file names all derive from `name`, so two instances can share a folder as long as their
    // names differ.
    auto ca_key = dir / (name + ".key");
    auto csr = dir / (name + "-server.csr");
    auto ext = dir / (name + "-server.ext");
    write_file(ext, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    sh("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "
       "'/CN=Test CA " +
       name + "' -keyout " + quote(ca_key) + " -out " + quote(ca_cert));
    sh("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj '/CN=127.0.0.1' "
       "-keyout " +
       quote(key) + " -out " + quote(csr));
    // The extensions are passed in here because this command does not copy them from the request
    // by default. -CAcreateserial makes the serial number file that signing needs.
    sh("openssl x509 -req -in " + quote(csr) + " -CA " + quote(ca_cert) + " -CAkey " +
       quote(ca_key) + " -CAcreateserial -days 2 -extfile " + quote(ext) + " -out " + quote(cert));
  }
};

// The HTTPS file server, stopped (by its own pid) when destroyed.
class HttpsServer {
 public:
  HttpsServer(const fs::path& root, const Certificates& certs) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the pipe through which it reports its port.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string script = std::string(QZ_SOURCE_DIR) + "/tests/native/updater/https_server.py";
    std::vector<std::string> argv_s = {
        "python3",           script,  "--root",          root.string(), "--cert",
        certs.cert.string(), "--key", certs.key.string()};
    // These pointers refer to the strings in argv_s, which must stay alive and unchanged until the
    // spawn call returns.
    std::vector<char*> argv;
    for (auto& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);
    int rc = posix_spawnp(&pid_, "python3", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
      ::close(out[0]);
      throw std::runtime_error("cannot start python3");
    }
    // The server prints its port once it listens; that line is the signal.
    std::string line;
    // Read byte by byte up to the line end. The parent's write end is already closed, so a child
    // that exits early ends the loop with a short line instead of leaving it waiting.
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("PORT ", 0) != 0)
      throw std::runtime_error("HTTPS server did not start: " + line);
    // "PORT 40123" gives 40123: the prefix is five characters long.
    port_ = std::stoi(line.substr(5));
  }
  // Waiting after the signal reaps the child, so no zombie is left and the port is no longer in
  // use by it.
  ~HttpsServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would signal and wait for the same process a second time.
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // `path` comes without a leading slash: url("new.bin") ends in "/new.bin".
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + path;
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace updater_test
