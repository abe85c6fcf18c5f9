// Taking a command's arguments out of its JSON object by their camelCase keys.
// The first missing or mistyped argument becomes the host's argument error and
// the command does not run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hostkit/plugin.h"
#include "hostkit/result.h"

namespace hostkit::args {

// For key "path" and command "read" the text starts with "invalid args `path` for command `read`:
// ", followed by the reason.
inline std::string invalid(const std::string& command, const std::string& key, const std::string& why) {
  return "invalid args `" + key + "` for command `" + command + "`: " + why;
}

// Gives null both when args is not an object and when the key is absent. A key that holds JSON
// null is found, so callers must test for that themselves. The pointer leads into args and is
// valid only while args is left unchanged.
inline const Json* find(const Json& args, const std::string& key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// An absent key and a wrong type get different messages. JSON null counts as present, so it fails
// as a wrong type. An empty string is accepted.
inline Result<std::string> string(const Json& args, const std::string& command, const std::string& key) {
  const Json* v = find(args, key);
  if (!v) return fail(invalid(command, key, "command " + command + " missing required key " + key));
  if (!v->is_string()) return fail(invalid(command, key, "invalid type: " + std::string(v->type_name()) + ", expected a string"));
  return v->get<std::string>();
}

// Absent and null both mean "not given".
inline Result<std::optional<std::string>> optional_string(const Json& args, const std::string& command,
                                                          const std::string& key) {
  const Json* v = find(args, key);
  if (!v || v->is_null()) return std::optional<std::string>{};
  // Optional covers absence only: a value of another type is still an error and is not treated as
  // "not given".
  if (!v->is_string()) return fail(invalid(command, key, "invalid type: " + std::string(v->type_name()) + ", expected a string"));
  return std::optional<std::string>(v->get<std::string>());
}

// Three outcomes have to be kept apart: an error in the Result, an empty optional for "not given",
// and an optional holding false. Testing only whether the optional is set does not tell true from
// false.
inline Result<std::optional<bool>> optional_bool(const Json& args, const std::string& command, const std::string& key) {
  const Json* v = find(args, key);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean()) return fail(invalid(command, key, "invalid type: " + std::string(v->type_name()) + ", expected a boolean"));
  return std::optional<bool>(v->get<bool>());
}

inline Result<bool> boolean(const Json& args, const std::string& command, const std::string& key) {
  const Json* v = find(args, key);
  if (!v) return fail(invalid(command, key, "command " + command + " missing required key " + key));
  // Nothing is converted: 0, 1 and "true" are all refused.
  if (!v->is_boolean()) return fail(invalid(command, key, "invalid type: " + std::string(v->type_name()) + ", expected a boolean"));
  return v->get<bool>();
}

// Checks the outer type only; the elements may be of any type, so the caller has to check them. An
// empty array passes. The result is a copy, independent of args.
inline Result<Json> array(const Json& args, const std::string& command, const std::string& key) {
  const Json* v = find(args, key);
  if (!v) return fail(invalid(command, key, "command " + command + " missing required key " + key));
  if (!v->is_array()) return fail(invalid(command, key, "invalid type: " + std::string(v->type_name()) + ", expected a sequence"));
  return *v;
}

// Like array(), this copies the value and does not look inside it. The copy can be passed back to
// these functions as args to read its own keys.
inline Result<Json> object(const Json& args, const std::string& command, const std::string& key) {
  const Json* v = find(args, key);
  if (!v) return fail(invalid(command, key, "command " + command + " missing required key " + key));
  if (!v->is_object()) return fail(invalid(command, key, "invalid type: " + std::string(v->type_name()) + ", expected a map"));
  return *v;
}

inline Result<std::int64_t> integer(const Json& args, const std::string& command, const std::string& key) {
  const Json* v = find(args, key);
  if (!v) return fail(invalid(command, key, "command " + command + " missing required key " + key));
  // The test follows how the number was parsed, not its value: 5 passes, while 5.0 is held as a
  // float and is refused.
  if (!v->is_number_integer()) return fail(invalid(command, key, "invalid type: " + std::string(v->type_name()) + ", expected an integer"));
  return v->get<std::int64_t>();
}

}  // namespace hostkit::args
