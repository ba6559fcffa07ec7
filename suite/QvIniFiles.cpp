#include "suite/QvIniFiles.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/LineSplitter.h"
#include "base/NumberText.h"
#include "base/Strings.h"
#include "platform/Registry.h"
#include "platform/SaveFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unordered_map>

namespace norvanta {

// ---------------------------------------------------------------------------------------------
// Common to all stores

int32_t TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                    int32_t defaultValue) {
    return StrToIntDef(ReadString(section, ident, ""), defaultValue);
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                  int32_t value) {
    WriteString(section, ident, std::to_string(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident,
                              bool defaultValue) {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

// ---------------------------------------------------------------------------------------------
// TIniFile: the private-profile rules, on the file's bytes at every call

namespace {

constexpr size_t kValueLimit = 2047;
constexpr size_t kListBuffer = 16384;

bool IsIniBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 26;
}

std::string_view IniTrim(std::string_view s) {
    return TrimWhere(s, IsIniBlank);
}

bool IsBlankName(std::string_view name) {
    return TrimControl(name).empty();
}

enum class LineKind { Other, Comment, Header, Entry };

// Whether `text` begins with the UTF-8 byte-order mark, which is no part of the first line.
bool HasByteOrderMark(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF";
}

// One line of the file: where it is, and what the rules make of it.
struct TIniLine {
    size_t Begin = 0; // first byte of the line
    size_t End = 0;   // end of its text, before the line end
    size_t Next = 0;  // first byte of the next line
    LineKind Kind = LineKind::Other;
    std::string_view Name;  // section or entry name, blanks removed
    std::string_view Value; // entry value, blanks removed
    size_t Equals = 0;      // position of an entry's "="
};

// Walks the lines of a file's bytes without copying them.
class TIniScanner {
public:
    explicit TIniScanner(std::string_view text)
        : FText(text), FBom(HasByteOrderMark(text) ? 3 : 0), FLines(text.substr(FBom)) {}

    bool Next(TIniLine& line) {
        line.Begin = FBom + FLines.Position();
        std::string_view text;
        if (!FLines.Next(text))
            return false;
        line.End = line.Begin + text.size();
        line.Next = FBom + FLines.Position();
        Classify(line);
        return true;
    }

private:
    void Classify(TIniLine& line) const {
        std::string_view text = FText.substr(line.Begin, line.End - line.Begin);
        size_t first = 0;
        while (first < text.size() && IsIniBlank(text[first]))
            ++first;
        line.Kind = LineKind::Other;
        if (first == text.size())
            return;
        if (text[first] == ';') {
            line.Kind = LineKind::Comment;
            return;
        }
        if (text[first] == '[') {
            size_t close = text.rfind(']');
            if (close != std::string_view::npos && close > first) {
                line.Kind = LineKind::Header;
                line.Name = IniTrim(text.substr(first + 1, close - first - 1));
                return;
            }
        }
        size_t eq = text.find('=');
        if (eq == std::string_view::npos)
            return;
        line.Kind = LineKind::Entry;
        line.Equals = line.Begin + eq;
        line.Name = IniTrim(text.substr(0, eq));
        line.Value = IniTrim(text.substr(eq + 1));
    }

    std::string_view FText;
    size_t FBom; // bytes of the byte-order mark before the first line
    TLineSplitter FLines;
};

// The listing buffer of the platform: names with a NUL after each, the list ended by one more
// NUL. A name that no longer fits is cut to what fits and ends the list.
class TNameBuffer {
public:
    explicit TNameBuffer(TStrings& list) : FList(list) {}
    // Returns false once the buffer is full.
    bool Add(std::string_view name) {
        if (FFull)
            return false;
        if (name.empty())
            return true; // an empty name would end the list early; it cannot be read anyway
        if (FUsed + name.size() + 1 <= kListBuffer - 1) {
            FList.emplace_back(name);
            FUsed += name.size() + 1;
            return true;
        }
        if (FUsed + 2 < kListBuffer)
            FList.emplace_back(name.substr(0, kListBuffer - 2 - FUsed));
        FFull = true;
        return false;
    }

private:
    TStrings& FList;
    size_t FUsed = 0;
    bool FFull = false;
};

std::string_view LineEndOf(std::string_view text) {
    size_t pos = text.find_first_of("\r\n");
    if (pos == std::string_view::npos)
        return "\r\n";
    if (text[pos] == '\n')
        return "\n";
    return pos + 1 < text.size() && text[pos + 1] == '\n' ? "\r\n" : "\r";
}

} // namespace

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view ident,
                        std::string_view value) {
    std::string_view eol = LineEndOf(text);
    TIniScanner scanner(text);
    TIniLine line;
    bool inSection = false, found = false, lastBlank = true, sawLine = false;
    size_t insertAt = 0;
    bool insertNeedsEol = false;
    while (scanner.Next(line)) {
        sawLine = true;
        lastBlank = line.Kind == LineKind::Other &&
                    IniTrim(text.substr(line.Begin, line.End - line.Begin)).empty();
        if (line.Kind == LineKind::Header) {
            if (inSection)
                break;
            if (!found && AnsiSameText(line.Name, section)) {
                inSection = found = true;
                insertAt = line.Next;
                insertNeedsEol = line.Next == line.End;
            }
        } else if (inSection && line.Kind == LineKind::Entry) {
            if (AnsiSameText(line.Name, ident)) {
                std::string out;
                out.reserve(text.size() + value.size());
                out.append(text.substr(0, line.Equals + 1));
                out.append(value);
                out.append(text.substr(line.End));
                return out;
            }
            insertAt = line.Next;
            insertNeedsEol = line.Next == line.End;
        }
    }
    std::string entry = std::string(ident) + "=" + std::string(value) + std::string(eol);
    std::string out;
    out.reserve(text.size() + entry.size() + section.size() + 8);
    if (found) {
        out.append(text.substr(0, insertAt));
        if (insertNeedsEol)
            out.append(eol);
        out.append(entry);
        out.append(text.substr(insertAt));
        return out;
    }
    out.append(text);
    if (sawLine) {
        char last = text.back();
        if (last != '\n' && last != '\r')
            out.append(eol);
        if (!lastBlank)
            out.append(eol);
    }
    out.append("[").append(section).append("]").append(eol);
    out.append(entry);
    return out;
}

TIniFile::TIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {}

std::unique_ptr<TIniFile> TIniFile::FromBytes(std::string name, std::string bytes) {
    auto store = std::make_unique<TIniFile>(std::move(name));
    store->FInMemory = true;
    store->FBytes = std::move(bytes);
    return store;
}

std::string_view TIniFile::Text(std::string& holder) const {
    if (FInMemory)
        return FBytes;
    // A missing or unreadable file reads as empty, as the platform has it.
    holder.clear();
    ReadWholeFile(FileName(), holder);
    return holder;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) {
    if (IsBlankName(section) || IsBlankName(ident))
        return defaultValue;
    std::string_view wantSection = IniTrim(section), wantIdent = IniTrim(ident);
    std::string holder;
    TIniScanner scanner(Text(holder));
    TIniLine line;
    bool inSection = false;
    while (scanner.Next(line)) {
        if (line.Kind == LineKind::Header) {
            if (inSection)
                break; // only the first section of a repeated name is read
            inSection = AnsiSameText(line.Name, wantSection);
        } else if (inSection && line.Kind == LineKind::Entry &&
                   AnsiSameText(line.Name, wantIdent)) {
            std::string_view value = line.Value;
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return std::string(value.substr(0, kValueLimit));
        }
    }
    return defaultValue;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
    std::string_view name = IniTrim(ident);
    // A line break or NUL would add lines of its own; an entry name that is blank, holds "=" or
    // begins like a comment or a section header would be read back as something else.
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(ident) || HasLineBreakOrNul(value) ||
        IsBlankName(section) || IsBlankName(ident) || name.find('=') != std::string_view::npos ||
        name.front() == ';' || name.front() == '[')
        throw EIniFileException("Unable to write to " + FileName());
    if (FInMemory) {
        FBytes = SetIniValue(FBytes, IniTrim(section), name, value);
        return;
    }

    const TPath& path = FileName();
    const TPath folder = FolderOf(path);
    // The folder, not the file, carries the lock: the file itself is replaced by each write.
    TFileLock lock(folder, false);
    if (!lock.Locked())
        throw EIniFileException("Unable to write to " + FileName());
    std::string bytes;
    int err = ReadWholeFile(path, bytes);
    if (err && err != ENOENT)
        throw EIniFileException("Unable to write to " + FileName());
    std::string out = SetIniValue(bytes, IniTrim(section), name, value);
    if (SaveFileAtomic(path, out) != 0)
        throw EIniFileException("Unable to write to " + FileName());
}

void TIniFile::ReadSections(TStrings& list) {
    list.clear();
    std::string holder;
    TIniScanner scanner(Text(holder));
    TIniLine line;
    TNameBuffer buffer(list);
    while (scanner.Next(line))
        if (line.Kind == LineKind::Header && !buffer.Add(line.Name))
            break;
}

void TIniFile::ReadSection(const std::string& section, TStrings& list) {
    if (IsBlankName(section))
        return;
    list.clear();
    std::string_view want = IniTrim(section);
    std::string holder;
    TIniScanner scanner(Text(holder));
    TIniLine line;
    TNameBuffer buffer(list);
    bool inSection = false;
    while (scanner.Next(line)) {
        if (line.Kind == LineKind::Header) {
            if (inSection)
                break;
            inSection = AnsiSameText(line.Name, want);
        } else if (inSection && line.Kind == LineKind::Entry && !buffer.Add(line.Name)) {
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TMemIniFile: the whole file parsed once, names hashed without regard to case

namespace {

struct TMemEntry {
    std::string Name;
    std::string Value;
    bool HasEquals;
};

struct TMemSection {
    std::string Name;
    std::vector<TMemEntry> Entries;
    // Upper-cased name to the last entry of that name: the last occurrence is the one found.
    std::unordered_map<std::string, size_t> Index;
};

} // namespace

struct TMemIniFile::Data {
    std::vector<TMemSection> Sections;
    std::unordered_map<std::string, size_t> Index;

    TMemSection* Find(const std::string& name) {
        auto it = Index.find(AnsiUpperCase(name));
        return it == Index.end() ? nullptr : &Sections[it->second];
    }

    TMemSection& Add(std::string name) {
        Index[AnsiUpperCase(name)] = Sections.size();
        Sections.push_back(TMemSection{std::move(name), {}, {}});
        return Sections.back();
    }

    static void AddEntry(TMemSection& section, TMemEntry entry) {
        if (entry.HasEquals)
            section.Index[AnsiUpperCase(entry.Name)] = section.Entries.size();
        section.Entries.push_back(std::move(entry));
    }

    void Parse(std::string_view text) {
        TMemSection* current = nullptr;
        if (HasByteOrderMark(text))
            text.remove_prefix(3);
        TLineSplitter lines(text);
        for (std::string_view line; lines.Next(line);) {
            line = TrimControl(line);
            if (line.empty() || line[0] == ';')
                continue;
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                current = &Add(std::string(TrimControl(line.substr(1, line.size() - 2))));
                continue;
            }
            if (!current)
                continue;
            size_t eq = line.find('=');
            if (eq == std::string_view::npos)
                AddEntry(*current, TMemEntry{"", std::string(line), false});
            else
                AddEntry(*current, TMemEntry{std::string(TrimControl(line.substr(0, eq))),
                                             std::string(TrimControl(line.substr(eq + 1))), true});
        }
    }
};

TMemIniFile::TMemIniFile(std::string name, int) : TCustomIniFile(std::move(name)) {
    FData = std::make_unique<Data>();
}

TMemIniFile::TMemIniFile(std::string fileName) : TMemIniFile(std::move(fileName), 0) {
    const TPath& path = FileName();
    struct stat st;
    // A missing file, or a folder of that name, is no file: the store starts empty.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return;
    std::string bytes;
    int err = ReadWholeFile(path, bytes);
    if (err == ENOENT)
        return;
    if (err)
        throw EFOpenError("Cannot open file \"" + FileName() + "\". " + SysErrorMessage(err));
    FData->Parse(bytes);
}

std::unique_ptr<TMemIniFile> TMemIniFile::FromBytes(std::string name, const std::string& bytes) {
    std::unique_ptr<TMemIniFile> store(new TMemIniFile(std::move(name), 0));
    store->FData->Parse(bytes);
    return store;
}

TMemIniFile::~TMemIniFile() = default;

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& defaultValue) {
    TMemSection* found = FData->Find(section);
    if (!found)
        return defaultValue;
    auto it = found->Index.find(AnsiUpperCase(ident));
    return it == found->Index.end() ? defaultValue : found->Entries[it->second].Value;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
    TMemSection* found = FData->Find(section);
    if (!found)
        found = &FData->Add(section);
    auto it = found->Index.find(AnsiUpperCase(ident));
    if (it != found->Index.end())
        found->Entries[it->second].Value = value;
    else
        Data::AddEntry(*found, TMemEntry{ident, value, true});
}

void TMemIniFile::ReadSections(TStrings& list) {
    list.clear();
    for (const auto& section : FData->Sections)
        list.push_back(section.Name);
}

void TMemIniFile::ReadSection(const std::string& section, TStrings& list) {
    list.clear();
    if (TMemSection* found = FData->Find(section))
        for (const auto& entry : found->Entries)
            list.push_back(entry.Name);
}

// ---------------------------------------------------------------------------------------------
// TRegistryIniFile: sections are subkeys of the store's key, entries their values

namespace {

std::string SubKey(const std::string& base, const std::string& section) {
    if (section.empty())
        return base;
    // A store opened on "Software\" takes its sections right below that key.
    return !base.empty() && base.back() == '\\' ? base + section : base + "\\" + section;
}

} // namespace

TRegistryIniFile::TRegistryIniFile(std::string keyPath) : TCustomIniFile(std::move(keyPath)) {
    TRegistry reg(RootKey::CurrentUser, true);
    if (!reg.OpenKey(FileName(), true))
        throw ERegistryException("Failed to create key " + AnsiToUtf8(FileName()));
}

TRegistryIniFile::~TRegistryIniFile() = default;

std::string TRegistryIniFile::ReadString(const std::string& section, const std::string& ident,
                                         const std::string& defaultValue) {
    TRegistry reg(RootKey::CurrentUser, false);
    if (!reg.OpenKeyReadOnly(SubKey(FileName(), section)) || !reg.ValueExists(ident))
        return defaultValue;
    return reg.ReadString(ident);
}

void TRegistryIniFile::WriteString(const std::string& section, const std::string& ident,
                                   const std::string& value) {
    TRegistry reg(RootKey::CurrentUser, true);
    if (!reg.OpenKey(SubKey(FileName(), section), true))
        throw ERegistryException("Failed to create key " + AnsiToUtf8(section));
    reg.WriteString(ident, value);
}

int32_t TRegistryIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                      int32_t defaultValue) {
    TRegistry reg(RootKey::CurrentUser, false);
    if (!reg.OpenKeyReadOnly(SubKey(FileName(), section)) || !reg.ValueExists(ident))
        return defaultValue;
    switch (reg.GetDataType(ident)) {
    case RegDataType::String:
    case RegDataType::ExpandString:
        return StrToIntDef(reg.ReadString(ident), defaultValue);
    default:
        return reg.ReadInteger(ident);
    }
}

void TRegistryIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                    int32_t value) {
    TRegistry reg(RootKey::CurrentUser, true);
    if (!reg.OpenKey(SubKey(FileName(), section), true))
        throw ERegistryException("Failed to create key " + AnsiToUtf8(section));
    if (reg.GetDataType(ident) == RegDataType::String)
        reg.WriteString(ident, std::to_string(value));
    else
        reg.WriteInteger(ident, value);
}

void TRegistryIniFile::ReadSections(TStrings& list) {
    list.clear();
    TRegistry reg(RootKey::CurrentUser, false);
    if (reg.OpenKeyReadOnly(FileName()))
        list = reg.GetKeyNames();
}

void TRegistryIniFile::ReadSection(const std::string& section, TStrings& list) {
    list.clear();
    TRegistry reg(RootKey::CurrentUser, false);
    if (reg.OpenKeyReadOnly(SubKey(FileName(), section)))
        list = reg.GetValueNames();
}

} // namespace norvanta
