// Helpers of the start-up tests: environment variables set or removed for one test, and registry
// values written through the registry class itself.
#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

// Sets (or with nullopt removes) an environment variable and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : FName(name) {
        if (const char* old = std::getenv(name))
            FOld = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (FOld)
            ::setenv(FName.c_str(), FOld->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

// Writes one value, creating its key.
inline void RegWriteString(norvanta::RootKey root, const std::string& key, const std::string& name,
                           const std::string& value) {
    norvanta::TRegistry reg(root);
    if (!reg.OpenKey(key, true))
        throw std::runtime_error("cannot create key " + key);
    reg.WriteString(name, value);
}

inline void RegWriteInteger(norvanta::RootKey root, const std::string& key, const std::string& name,
                            int32_t value) {
    norvanta::TRegistry reg(root);
    if (!reg.OpenKey(key, true))
        throw std::runtime_error("cannot create key " + key);
    reg.WriteInteger(name, value);
}

inline void RegCreateKey(norvanta::RootKey root, const std::string& key) {
    norvanta::TRegistry reg(root);
    if (!reg.OpenKey(key, true))
        throw std::runtime_error("cannot create key " + key);
}
