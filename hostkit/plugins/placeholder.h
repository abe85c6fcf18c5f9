// A plug-in that holds a place in the start-up order until the real one
// exists: every command answers "not supported on this platform".
#pragma once

#include <string>

#include "hostkit/bridge.h"
#include "hostkit/plugin.h"

namespace hostkit::plugins {

class Placeholder : public Plugin {
 public:
  explicit Placeholder(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  void invoke(const std::string&, Invocation, Responder respond) override { respond(Reply::failure(kNotSupported)); }

 private:
  std::string name_;
};

inline PluginPtr placeholder(std::string name) { return std::make_unique<Placeholder>(std::move(name)); }

}  // namespace hostkit::plugins
