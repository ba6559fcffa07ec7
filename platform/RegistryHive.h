// The in-memory tree of one registry hive and its REGEDIT4 text form. Used by TRegistry; the
// parser is also fed arbitrary bytes by the fuzz tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace norvanta {

// The kinds of value, numbered as the platform numbers them (and as "hex(N):" writes them).
inline constexpr uint32_t KindString = 1;
inline constexpr uint32_t KindExpandString = 2;
inline constexpr uint32_t KindBinary = 3;
inline constexpr uint32_t KindInteger = 4;

// One value: its name ("" for the default value "@"), its kind and its data. Text kinds hold the
// text without a closing NUL; an integer holds its 4 bytes, little-endian.
struct TRegValue {
    std::string Name;
    uint32_t Kind = KindString;
    std::string Data;
};

// One key. Children and values keep their order; names are found without regard to case.
class TRegKey {
public:
    explicit TRegKey(std::string name = {}) : FName(std::move(name)) {}
    TRegKey(TRegKey&&) = default;
    TRegKey& operator=(TRegKey&&) = default;

    const std::string& Name() const { return FName; }
    const std::vector<std::unique_ptr<TRegKey>>& Children() const { return FChildren; }
    const std::vector<TRegValue>& Values() const { return FValues; }

    TRegKey* FindChild(std::string_view name) const;
    // The child of that name, made when missing.
    TRegKey& Child(std::string_view name);
    const TRegValue* FindValue(std::string_view name) const;
    // Replaces the value of the same name in place, or appends it.
    void SetValue(TRegValue value);
    bool DeleteValue(std::string_view name);

private:
    std::string FName;
    std::vector<std::unique_ptr<TRegKey>> FChildren;
    std::unordered_map<std::string, TRegKey*> FChildIndex;
    std::vector<TRegValue> FValues;
    std::unordered_map<std::string, size_t> FValueIndex;
};

// Splits a key path at "\" into names; leading and trailing "\" are allowed. Returns false for a
// path with an empty name inside it or a name holding a CR, LF or NUL (which no hive file can
// hold).
bool SplitKeyPath(std::string_view path, std::vector<std::string>& names);

// Parses a hive file of the root key `rootName` (e.g. "HKEY_CURRENT_USER"). Empty or blank bytes
// are an empty hive. Returns false, with `root` left empty and `error` naming the first bad line,
// for bytes that are not such a file: no "REGEDIT4" header, a key of another root, a value before
// any key, or a line that is neither blank, a comment, a key nor a value.
bool ParseHive(std::string_view bytes, std::string_view rootName, TRegKey& root,
               std::string* error = nullptr);

// The REGEDIT4 text of the tree, CR LF line ends: every key below the root, in order, each with
// its values. Text that a quoted string cannot hold (CR, LF, NUL) is written as "hex(1):".
std::string FormatHive(const TRegKey& root, std::string_view rootName);

} // namespace norvanta
