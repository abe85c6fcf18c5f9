// The contract between the command bridge and whoever answers commands:
// plug-ins ("plugin:<name>|<command>") and the application's own dispatcher.
// Transports build an Invocation, the bridge checks it, a handler answers
// through the Responder exactly once, from any thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit {

using Json = nlohmann::json;

struct Invocation {
  std::string command;                        // full name, e.g. "plugin:sql|load"
  Json args = Json::object();                 // camelCase argument object
  std::vector<unsigned char> body;            // raw body for byte commands (fs write_file)
  std::map<std::string, std::string> headers; // lower-case header names
  std::string window = "main";                // label of the calling window
  std::string origin;                         // origin of the calling page
  // Set by a transport whose calling thread may be kept until the call has
  // ended (another thread of its reads further calls meanwhile): a handler
  // may then run the call to its end right there instead of handing it to a
  // thread of its own, which saves the wake-ups of that hand-off.
  bool may_run_on_caller = false;
};

// A reply: a JSON value, or an error. Plain strings are what pages see as the
// rejection value; structured errors stay JSON.
struct Reply {
  bool ok = true;
  Json value;  // the result, or the error value when !ok
  // When not empty: the value as JSON text, for handlers whose objects must
  // keep their key order (SQL rows keyed by column, in column order), which
  // Json's sorted objects lose. Transports send this instead of dumping
  // `value`, which such a handler may leave empty (SQL rows do: parsing their
  // text back would cost as much as writing it).
  std::string json_text = {};
  // Raw bytes instead of a JSON value (file reads); transports send them as is.
  std::shared_ptr<std::vector<unsigned char>> bytes = {};
  static Reply success(Json v) { return Reply{true, std::move(v)}; }
  static Reply failure(std::string message) { return Reply{false, Json(std::move(message))}; }
  static Reply binary(std::vector<unsigned char> b) {
    return Reply{true, Json(), {}, std::make_shared<std::vector<unsigned char>>(std::move(b))};
  }
  // The JSON text a transport sends for this reply.
  std::string text() const {
    return json_text.empty() ? value.dump(-1, ' ', false, Json::error_handler_t::replace) : json_text;
  }
};

using Responder = std::function<void(Reply)>;

class App;  // defined by the host framework

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The group name on the bridge ("sql", "fs", "dialog", ...).
  virtual std::string_view name() const = 0;
  // `command` is the part after "plugin:<name>|".
  virtual void invoke(const std::string& command, Invocation inv, Responder respond) = 0;
  // Runs once when the host starts, before the window exists.
  virtual void setup(App&) {}
  // Runs once when the application quits.
  virtual void exit() {}
};

using PluginPtr = std::unique_ptr<Plugin>;

}  // namespace hostkit
