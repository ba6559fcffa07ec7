// Helpers of the start-up tests: environment variables set or removed for one test, and registry
// values written through the registry class itself.
#pragma once

#include "Environment.h"
#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

// Sets (or with nullopt removes) one environment variable and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) { FEnvironment.Set(name, value); }

private:
    TEnvironment FEnvironment;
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
