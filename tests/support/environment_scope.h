// Sets an environment variable for one test and puts the old value back
// (TZ also takes effect at once). Linux only: the Windows tests use the
// system's settings as they are.
#pragma once

#ifndef _WIN32
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace uledger::testing {

class EnvironmentScope {
  public:
    EnvironmentScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
        Apply();
    }
    ~EnvironmentScope() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
        Apply();
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

  private:
    void Apply() const {
        if (name_ == "TZ") {
            ::tzset();
        }
    }

    std::string name_;
    std::optional<std::string> old_;
};

// The time zone for one test.
class ZoneScope : public EnvironmentScope {
  public:
    explicit ZoneScope(const char* zone) : EnvironmentScope("TZ", zone) {}
};

}  // namespace uledger::testing
#endif
