// Sets or clears an environment variable for the life of the object.
#pragma once

#include <optional>
#include <string>

#include "platform/environment.h"

namespace testing_support {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value)
      : name_(name), old_(platform::EnvironmentValue(name)) {
    (void)platform::SetEnvironmentValue(
        name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  ~ScopedEnv() { (void)platform::SetEnvironmentValue(name_.c_str(), old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testing_support
