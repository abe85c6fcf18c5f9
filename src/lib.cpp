// Start-up, in a fixed order: the application builder, the media server's
// state, the static web server table, the "project-file" scheme, the
// plug-ins (opener, sql, fs, dialog, updater, process, persisted scope), the
// own-command dispatcher, an empty setup hook, the configuration context
// built on its own thread (8 MiB stack), then the run loop on the main
// thread. Any start-up failure prints its message and exits with 101.
//
// Flags: --bridge-stdio | --serve-test | --automation (transports),
// --config-dir DIR, --grant-path PATH (adds to the file-system and asset scopes as a
// dialog pick would), --version. Test-only: --test-fault NAME makes one
// start-up step fail (media-bind, media-thread, plugin, context-thread,
// context, run), --test-hooks turns on the dialog answer queue (each
// --test-dialog-answer VALUE, in order) and the opened-URL log, and with it
// --test-pages DIR serves DIR under "/__test__/" and --test-sql-statement-ms
// MS sets how long one SQL statement may run.
#include "src/lib.h"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "config/config.h"
#include "hostkit/app.h"
#include "hostkit/fs_scope.h"
#include "hostkit/scope_grants.h"
#include "hostkit/test_pages.h"
#include "hostkit/plugins/placeholder.h"
#include "hostkit/plugins/process.h"
#include "hostkit/plugins/updater.h"
#include "plugins/sql/src/lib.h"
#include "hostkit/plugins/standard.h"
#include "src/commands.h"
#include "src/connection_threads.h"
#include "src/project_file_protocol.h"
#include "src/project_media_server/state.h"
#include "src/static_web_server/registry.h"
#include "tools/builtin_site.h"

namespace app_lib {
namespace {

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

struct Flags {
  hostkit::RunOptions run;
  std::vector<std::string> grants;
  std::string fault;
  std::string test_pages;
  std::string sql_statement_ms;
  bool version = false;
};

Flags parse_flags(int argc, char** argv) {
  Flags f;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) die(std::string("missing value for ") + name);
      return argv[++i];
    };
    if (a == "--version") f.version = true;
    else if (a == "--bridge-stdio") f.run.mode = hostkit::Mode::stdio;
    else if (a == "--serve-test") f.run.mode = hostkit::Mode::serve_test;
    else if (a == "--automation") f.run.automation = true;
    else if (a == "--config-dir") f.run.config_dir = value("--config-dir");
    else if (a == "--grant-path") f.grants.push_back(value("--grant-path"));
    else if (a == "--test-fault") f.fault = value("--test-fault");
    else if (a == "--test-hooks") f.run.test_hooks = true;
    else if (a == "--test-pages") f.test_pages = value("--test-pages");
    else if (a == "--test-sql-statement-ms")
      f.sql_statement_ms = value("--test-sql-statement-ms");
    else if (a == "--test-dialog-answer") f.run.dialog_answers.push_back(value("--test-dialog-answer"));
    // Anything else (a browser driver's extra arguments) is ignored.
  }
  return f;
}

// A plug-in factory may fail; start-up then stops with the host's message.
void add_plugin(hostkit::App& app, hostkit::Result<hostkit::PluginPtr> plugin, const char* name) {
  if (!plugin) die(std::string("valid plugin: plug-in \"") + name + "\" could not be built: " + plugin.error());
  app.add_plugin(std::move(*plugin));
}
void add_plugin(hostkit::App& app, hostkit::PluginPtr plugin, const char* name) {
  add_plugin(app, hostkit::Result<hostkit::PluginPtr>(std::move(plugin)), name);
}

// The SQL plug-in's builder; tests may shorten its statement bound.
sql::Builder sql_builder(const Flags& flags) {
  sql::Builder b;
  if (flags.run.test_hooks && !flags.sql_statement_ms.empty()) {
    sql::wrapper::PoolSettings settings;
    char* end = nullptr;
    long ms = std::strtol(flags.sql_statement_ms.c_str(), &end, 10);
    if (*end != '\0' || ms <= 0)
      die("invalid value for --test-sql-statement-ms: " + flags.sql_statement_ms);
    settings.statement_timeout = std::chrono::milliseconds(ms);
    b.pool_settings(settings);
  }
  return b;
}

struct ContextJob {
  hostkit::BuiltinFiles files;
  bool panic = false;
  std::optional<hostkit::Context> result;
};

void* build_context(void* p) {
  auto* job = static_cast<ContextJob*>(p);
  try {
    if (job->panic) throw std::runtime_error("test fault: context");
    job->result = generated_context(job->files);
  } catch (...) {
    std::fputs("the generated Hostkit `Context` panicked during creation\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }
  return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
hostkit::Context context_on_own_thread(hostkit::BuiltinFiles files, const std::string& fault) {
  ContextJob job{files, fault == "context", std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int err = pthread_attr_setstacksize(&attr, 8u * 1024 * 1024);
  pthread_t thread{};
  if (err == 0) err = fault == "context-thread" ? EAGAIN : pthread_create(&thread, &attr, &build_context, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) die(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err));
  // Linux keeps 15 bytes of a thread name; the rest of "generated hostkit
  // context creation" is cut off there.
  pthread_setname_np(thread, std::string("generated hostkit context creation").substr(0, 15).c_str());
  pthread_join(thread, nullptr);
  if (!job.result) die("the generated Hostkit `Context` panicked during creation");
  return std::move(*job.result);
}

}  // namespace

hostkit::Context generated_context(hostkit::BuiltinFiles files) {
  hostkit::Context ctx = qz_config::builtin_context();
  ctx.files = files;
  return ctx;
}

// Replies of a few hundred kilobytes (a checkpoint, a page of events) are
// copied a few times on their way out. By default glibc gives blocks that
// large fresh pages of their own and hands freed memory back at once, so each
// such reply paid a page fault per 4 KiB for every copy (a millisecond or two
// for a checkpoint). Blocks below 4 MiB now come from the heap, which keeps up
// to 16 MiB free before it gives memory back.
static void tune_allocator() {
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
}

int run(int argc, char** argv) {
  tune_allocator();                           // before any thread allocates
  connection_threads::ignore_broken_pipes();  // before any thread starts
  Flags flags = parse_flags(argc, argv);
  if (flags.version) {
    std::puts(qz_config::builtin_context().version.c_str());
    return 0;
  }
  for (const auto& g : flags.grants) {
    auto c = hostkit::FsScope::canonicalize(g);
    if (!c) die("--grant-path needs an absolute path: " + g);
    hostkit::FsScope::global().allow(*c);
    hostkit::ScopeGrants::global().asset_scope().allow(*c);
  }
  // Fixture pages on the app's own origin exist only for tests.
  if (flags.run.test_hooks && !flags.test_pages.empty()) hostkit::set_test_pages_root(flags.test_pages);

  // 1. The application builder.
  hostkit::App app;

  // 2. The media server: binds 127.0.0.1:0 and starts accepting right away.
  try {
    if (flags.fault == "media-thread") throw std::system_error(EAGAIN, std::generic_category());
    project_media_server::Options media;
    media.allowed_origins = {hostkit::kAppOrigin};
    // The test transport's page lives on a loopback port chosen later.
    media.allow_loopback_origins = flags.run.mode == hostkit::Mode::serve_test;
    media.force_bind_failure = flags.fault == "media-bind";
    app.manage(std::make_shared<project_media_server::ProjectMediaServerState>(
        project_media_server::ProjectMediaServerState::start(media)));
  } catch (const std::system_error&) {
    die("failed to spawn thread");
  }

  // 3. The table of running static web servers, empty, ids from 1.
  app.manage(std::make_shared<static_web_server::StaticWebServerState>());

  // 4. The "project-file" scheme.
  app.register_uri_scheme("project-file", &project_file_protocol::handle);

  // 5. Plug-ins, in this order; placeholders answer "not supported on this platform".
  if (flags.fault == "plugin") add_plugin(app, hostkit::fail("test fault: invalid plug-in configuration"), "opener");
  add_plugin(app, hostkit::plugins::opener(app), "opener");
  add_plugin(app, hostkit::PluginPtr(sql_builder(flags).build()), "sql");
  add_plugin(app, hostkit::plugins::fs(), "fs");
  add_plugin(app, hostkit::plugins::dialog(app), "dialog");
  add_plugin(app, hostkit::plugins::updater(), "updater");
  add_plugin(app, hostkit::plugins::process(app), "process");
  add_plugin(app, hostkit::plugins::persisted_scope(app), "persisted-scope");

  // 6. The own-command dispatcher.
  app.set_invoke_handler([&app](hostkit::Invocation& inv, hostkit::Responder& respond) {
    return commands::invoke_handler(app, inv, respond);
  });

  // 7. An empty setup hook.
  app.set_setup([](hostkit::App&) -> hostkit::Result<void> { return {}; });

  // 8. The configuration context, on its own thread.
  hostkit::Context ctx = context_on_own_thread(qz_site::builtin_files(), flags.fault);

  // 9. Run until the application quits.
  if (flags.fault == "run") die("error while running hostkit application: test fault: run");
  auto code = app.run(std::move(ctx), flags.run);
  if (!code) die("error while running hostkit application: " + code.error());
  // process|restart: the exit hooks have run; start again with the same arguments.
  if (app.restart_requested()) die("failed to restart: " + hostkit::plugins::reexecute(argv));
  return *code;
}

}  // namespace app_lib
