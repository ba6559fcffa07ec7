// The registry stand-in: a tree of keys with typed values, one REGEDIT4 text file (Windows-1252)
// per hive. HKEY_CURRENT_USER lives in $XDG_CONFIG_HOME/Quorvane/registry/HKEY_CURRENT_USER.reg,
// HKEY_LOCAL_MACHINE in Quorvane/registry/HKEY_LOCAL_MACHINE.reg under the first folder of
// $XDG_CONFIG_DIRS (default /etc/xdg). Both places are looked up at each open, so tests move them
// by setting the environment, or by SetHiveFile.
//
// Every OpenKey reads the hive file afresh, so an open sees what other programs wrote before it.
// Every change takes a lock file, reads the hive again, applies the one change and replaces the
// file atomically (temporary file, then rename). A hive file that cannot be parsed is renamed aside
// (".corrupt-N") and the hive starts empty. Key paths use "\" between names, as on Windows;
// key and value names are compared without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvanta {

enum class RootKey { CurrentUser, LocalMachine };

// Unknown: any other kind a hive file may hold (hex(N) with another N); kept as it is.
enum class RegDataType { None, String, ExpandString, Integer, Binary, Unknown };

// Points a hive at a file of the caller's choosing (tests); an empty path restores the default.
// Hive paths are paths on disk (UTF-8 bytes), not program text.
void SetHiveFile(RootKey root, const std::string& path);
std::string HiveFile(RootKey root);

// The registry class of the platform, as the suite uses it. Access is full (read and write) by
// default, as the platform's class has it; full access to a hive whose file the user may not write
// is refused (OpenKey returns false). Failures to read or write values raise ERegistryException
// with the platform's texts.
class TRegistry {
public:
    explicit TRegistry(RootKey root = RootKey::CurrentUser, bool fullAccess = true);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    RootKey Root() const { return FRoot; }

    // Opens `key` (relative to the root; a leading "\" is allowed). With canCreate, a missing key
    // and the keys above it are created (which needs full access). Returns false when the key does
    // not exist and may not be created, or full access is refused.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    bool KeyExists(const std::string& key);
    const std::string& CurrentPath() const { return FCurrentPath; }

    bool ValueExists(const std::string& name) const;
    RegDataType GetDataType(const std::string& name) const;
    std::vector<std::string> GetValueNames() const;
    std::vector<std::string> GetKeyNames() const;

    // A missing value reads as empty text; a value that is neither String nor ExpandString raises
    // "Invalid data type for '%s'".
    std::string ReadString(const std::string& name) const;
    // A missing value raises "Failed to get data for '%s'"; a value of another type raises
    // "Invalid data type for '%s'".
    int32_t ReadInteger(const std::string& name) const;
    // A missing value raises "Failed to get data for '%s'"; a text or number raises "Invalid data
    // type for '%s'".
    std::vector<uint8_t> ReadBinaryData(const std::string& name) const;

    // Writes raise "Failed to set data for '%s'" when the key is not open for full access or the
    // hive file cannot be written.
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteBinaryData(const std::string& name, const std::vector<uint8_t>& value);
    // False when the value does not exist or the key is not open for full access.
    bool DeleteValue(const std::string& name);

private:
    void SetValue(const std::string& name, uint32_t kind, const std::string& data);

    struct State;
    RootKey FRoot;
    bool FFullAccess;
    std::string FCurrentPath;
    State* FState;
};

} // namespace norvanta
