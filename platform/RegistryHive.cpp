#include "platform/RegistryHive.h"

#include "base/Ansi.h"
#include "base/LineSplitter.h"
#include "base/NumberText.h"
#include "base/Strings.h"

#include <cstdio>

namespace norvanta {

namespace {

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    return TrimWhere(s, IsBlankOrTab);
}

// Reads a quoted text at the front of `s` (which starts with the quote), "\\" and "\"" escaped;
// any other backslash stays as it is. Moves `s` past the closing quote.
bool ReadQuoted(std::string_view& s, std::string& out) {
    out.clear();
    // Starts behind the opening quote. Without a closing quote the result is false and `s` is not
    // moved.
    size_t i = 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        // An escaped pair is consumed as a whole, so its quote cannot end the text. The two
        // characters \" give one quote, while the backslash in C:\dir stays because a "d" follows
        // it.
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[i + 1];
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return false;
}

// The reverse of ReadQuoted. Line breaks and NUL have no escape here, so FormatKey sends text data
// that holds them to the hex form.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// "01,02,ff": bytes of one or two hex digits, separated by commas, blanks allowed around them.
bool ParseHexBytes(std::string_view s, std::string& out) {
    // Appends to `out` without clearing it, so that ParseData can gather several lines into one
    // list.
    s = TrimBlanks(s);
    if (s.empty())
        return true;
    for (;;) {
        size_t comma = s.find(',');
        std::string_view item = TrimBlanks(s.substr(0, comma));
        uint32_t value = 0;
        if (item.size() > 2 || !TryHexToUInt32(item, value))
            return false;
        out += static_cast<char>(value);
        if (comma == std::string_view::npos)
            return true;
        // For "01,02," the rest after the second comma is empty, and the list ends with two bytes.
        s.remove_prefix(comma + 1);
        if (TrimBlanks(s).empty())
            return true; // a trailing comma, as a wrapped line leaves it
    }
}

void AppendHex(std::string& out, std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ',';
        // The cast keeps a byte above 7F from being sign-extended into a larger number.
        AppendHexDigits(out, static_cast<unsigned char>(bytes[i]), 2);
    }
}

// The data after "=" of a value line; `more` gives the continuation lines of a wrapped hex list.
template <typename More> bool ParseData(std::string_view data, TRegValue& value, More&& more) {
    // Takes quoted text, "dword:" or "hex", with these prefixes in lower case only. `value` is set
    // only once the whole data has been read, so a failure leaves it unchanged.
    data = TrimBlanks(data);
    if (!data.empty() && data[0] == '"') {
        std::string text;
        // Only blanks may follow the closing quote.
        if (!ReadQuoted(data, text) || !TrimBlanks(data).empty())
            return false;
        value.Kind = KindString;
        value.Data = std::move(text);
        return true;
    }
    if (data.substr(0, 6) == "dword:") {
        uint32_t n = 0;
        if (!TryHexToUInt32(data.substr(6), n))
            return false;
        value.Kind = KindInteger;
        value.Data.assign(4, '\0');
        // "dword:0000012c" is 300 and is stored as 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            value.Data[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return true;
    }
    if (data.substr(0, 3) != "hex")
        return false;
    data.remove_prefix(3);
    // Plain "hex:" is binary; a number in parentheses, itself in hex, replaces this. For "(2):"
    // the bracket closes at index 2, and the one character between gives kind 2.
    uint32_t kind = KindBinary;
    if (!data.empty() && data[0] == '(') {
        size_t close = data.find(')');
        if (close == std::string_view::npos || !TryHexToUInt32(data.substr(1, close - 1), kind))
            return false;
        data.remove_prefix(close + 1);
    }
    if (data.empty() || data[0] != ':')
        return false;
    data.remove_prefix(1);
    std::string bytes;
    for (;;) {
        std::string_view part = TrimBlanks(data);
        // A backslash at the end of the line says that the list goes on in the next one.
        bool wrapped = !part.empty() && part.back() == '\\';
        if (wrapped)
            part.remove_suffix(1);
        if (!ParseHexBytes(part, bytes))
            return false;
        if (!wrapped)
            break;
        // `more` puts the next line into `data`. A backslash on the last line of the file leaves
        // nothing to continue with and fails.
        if (!more(data))
            return false;
    }
    // Exactly one NUL is dropped, the one FormatKey adds: "hex(2):41,00" becomes "A". Text that
    // itself ends in a NUL therefore survives a round trip.
    if ((kind == KindString || kind == KindExpandString) && !bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    value.Kind = kind;
    value.Data = std::move(bytes);
    return true;
}

void FormatKey(std::string& out, const TRegKey& key, std::string& path, bool isRoot) {
    // The root gets a section only when it has values. Every other key gets one even when empty,
    // or it would be lost on the next read.
    if (!isRoot || !key.Values().empty()) {
        out += '[';
        out += path;
        out += "]\r\n";
        for (const auto& v : key.Values()) {
            if (v.Name.empty())
                out += '@';
            else
                AppendQuoted(out, v.Name);
            out += '=';
            if (v.Kind == KindString && !HasLineBreakOrNul(v.Data)) {
                AppendQuoted(out, v.Data);
            } else if (v.Kind == KindInteger && v.Data.size() == 4) {
                // Puts the four bytes together from the highest down. An integer of any other size
                // takes the hex branch below, which keeps its bytes as they are.
                uint32_t n = 0;
                for (int i = 3; i >= 0; --i)
                    n = (n << 8) | static_cast<unsigned char>(v.Data[i]);
                out += "dword:";
                AppendHexDigits(out, n, 8);
            } else {
                std::string bytes = v.Data;
                // Gives the text back the closing NUL that ParseData takes off.
                if (v.Kind == KindString || v.Kind == KindExpandString)
                    bytes += '\0';
                if (v.Kind == KindBinary) {
                    out += "hex:";
                } else {
                    // The longest result, "hex(ffffffff):", is 14 characters plus the NUL and
                    // fits. %x matches the hex reading of the number in ParseData.
                    char buf[16];
                    int n = std::snprintf(buf, sizeof buf, "hex(%x):", v.Kind);
                    out.append(buf, static_cast<size_t>(n));
                }
                AppendHex(out, bytes);
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    for (const auto& child : key.Children()) {
        // One buffer serves the whole recursion: the child's name is appended and then cut off
        // again, so each sibling starts from the parent's path.
        size_t keep = path.size();
        path += '\\';
        path += child->Name();
        FormatKey(out, *child, path, false);
        path.resize(keep);
    }
}

} // namespace

// The index does not own the keys. Its pointers stay good when FChildren grows, because each child
// is a heap object of its own.
TRegKey* TRegKey::FindChild(std::string_view name) const {
    auto it = FChildIndex.find(AnsiUpperCase(name));
    return it == FChildIndex.end() ? nullptr : it->second;
}

TRegKey& TRegKey::Child(std::string_view name) {
    if (TRegKey* found = FindChild(name))
        return *found;
    // The spelling used first is the one that is kept; later lookups in another case find this
    // same child.
    FChildren.push_back(std::make_unique<TRegKey>(std::string(name)));
    TRegKey* made = FChildren.back().get();
    FChildIndex.emplace(AnsiUpperCase(name), made);
    return *made;
}

const TRegValue* TRegKey::FindValue(std::string_view name) const {
    auto it = FValueIndex.find(AnsiUpperCase(name));
    // The index holds positions, not pointers, since FValues may move its elements as it grows.
    // For the same reason the returned pointer holds only until the key's values change.
    return it == FValueIndex.end() ? nullptr : &FValues[it->second];
}

void TRegKey::SetValue(TRegValue value) {
    std::string upper = AnsiUpperCase(value.Name);
    auto it = FValueIndex.find(upper);
    if (it != FValueIndex.end()) {
        // The first spelling of the name stays, as the platform keeps it.
        FValues[it->second].Kind = value.Kind;
        FValues[it->second].Data = std::move(value.Data);
        return;
    }
    // The size is taken before the append, so it is the position the new value is about to get.
    FValueIndex.emplace(std::move(upper), FValues.size());
    FValues.push_back(std::move(value));
}

bool TRegKey::DeleteValue(std::string_view name) {
    auto it = FValueIndex.find(AnsiUpperCase(name));
    if (it == FValueIndex.end())
        return false;
    FValues.erase(FValues.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Erasing shifts every later value down by one: with three values, removing position 1 moves 2
    // to 1. The index is therefore rebuilt from scratch.
    FValueIndex.clear();
    for (size_t i = 0; i < FValues.size(); ++i)
        FValueIndex.emplace(AnsiUpperCase(FValues[i].Name), i);
    return true;
}

bool SplitKeyPath(std::string_view path, std::vector<std::string>& names) {
    names.clear();
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    // An empty path, or one made of backslashes only, gives no names and stands for the root
    // itself.
    if (path.empty())
        return true;
    for (;;) {
        size_t sep = path.find('\\');
        std::string_view name = path.substr(0, sep);
        // "A\B" gives two names, while two backslashes in a row inside the path leave an empty
        // name and fail. `names` may then hold the part already split.
        if (name.empty() || HasLineBreakOrNul(name))
            return false;
        names.emplace_back(name);
        if (sep == std::string_view::npos)
            return true;
        path.remove_prefix(sep + 1);
    }
}

bool ParseHive(std::string_view bytes, std::string_view rootName, TRegKey& root,
               std::string* error) {
    root = TRegKey();
    // Empties the tree again, so a caller never sees the keys read before the bad line. `line`
    // counts from 0 and is reported from 1.
    auto fail = [&](size_t line, const char* why) {
        root = TRegKey();
        if (error)
            *error = "line " + std::to_string(line + 1) + ": " + why;
        return false;
    };
    // Skips a UTF-8 byte order mark, which would otherwise spoil the header comparison.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::vector<std::string_view> lines = SplitLines(bytes);
    size_t i = 0;
    while (i < lines.size() && TrimBlanks(lines[i]).empty())
        ++i;
    if (i == lines.size())
        return true;
    if (TrimBlanks(lines[i]) != "REGEDIT4")
        return fail(i, "no REGEDIT4 header");
    TRegKey* current = nullptr;
    std::vector<std::string> names;
    for (++i; i < lines.size(); ++i) {
        std::string_view line = TrimBlanks(lines[i]);
        // A blank line or a comment does not end the section; values after it still belong to the
        // current key.
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 2)
                return fail(i, "key line without \"]\"");
            std::string_view path = line.substr(1, line.size() - 2);
            // SplitKeyPath drops leading backslashes, so the last test is needed to refuse them
            // here. The test for no names comes earlier and keeps front() from being called on an
            // empty path.
            if (!SplitKeyPath(path, names) || names.empty() || !AnsiSameText(names[0], rootName) ||
                path.front() == '\\')
                return fail(i, "key of another root or an empty key name");
            current = &root;
            // Starts at 1 because names[0] is the root. Missing parents are made on the way, and a
            // section that appears twice adds to the same key.
            for (size_t k = 1; k < names.size(); ++k)
                current = &current->Child(names[k]);
            continue;
        }
        if (!current)
            return fail(i, "value before any key");
        TRegValue value;
        // "@" leaves the name empty, which marks the default value.
        if (line[0] == '@') {
            line.remove_prefix(1);
        } else if (line[0] == '"') {
            if (!ReadQuoted(line, value.Name))
                return fail(i, "value name without its closing quote");
        } else {
            return fail(i, "neither a key nor a value");
        }
        line = TrimBlanks(line);
        if (line.empty() || line[0] != '=')
            return fail(i, "value without \"=\"");
        line.remove_prefix(1);
        // Remembered because `more` moves `i` on: an error in a wrapped list is reported at the
        // line where the value starts.
        size_t start = i;
        auto more = [&](std::string_view& next) {
            if (i + 1 >= lines.size())
                return false;
            // Advances the loop's own counter, so the outer loop goes on after the last
            // continuation line and does not read it as a value.
            next = lines[++i];
            return true;
        };
        if (!ParseData(line, value, more))
            return fail(start, "value data that cannot be read");
        // When a name appears twice in a key, the later data wins but keeps the place of the
        // first.
        current->SetValue(std::move(value));
    }
    return true;
}

std::string FormatHive(const TRegKey& root, std::string_view rootName) {
    // An empty tree gives just this header, which ParseHive reads back as an empty hive.
    std::string out = "REGEDIT4\r\n\r\n";
    std::string path(rootName);
    FormatKey(out, root, path, true);
    return out;
}

} // namespace norvanta
