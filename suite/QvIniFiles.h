// The three settings stores: one interface of sections and named entries.
//   TIniFile          goes to the file at every call (the private-profile rules of the platform);
//   TMemIniFile       reads the whole file once and never writes it;
//   TRegistryIniFile  sections are subkeys, entries named values, under HKEY_CURRENT_USER.
// Integers share the syntax of TryStrToInt; flags are stored as "1" and "0".
// A file store's file name is a path (the system's bytes); a value that holds a path is stored as
// its bytes and read back the same (StoredPath also reads one stored as Windows-1252). Section and
// entry names and other values are program text (Windows-1252).
#pragma once

#include "base/Path.h"
#include "base/Strings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// The bytes of an INI file `text` after writing section/ident=value by the rules TIniFile writes
// by: the first matching entry's value replaced, or a new entry after the last entry of the first
// matching section, or a new section at the end (in the file's own line ends). Every other byte
// stays. The caller keeps line breaks and NULs out of the names and the value.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view ident,
                        std::string_view value);

class TCustomIniFile {
public:
    explicit TCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    // The file's full path (TPath), or the registry key path the store was opened on (program
    // text).
    const std::string& FileName() const { return FFileName; }

    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& defaultValue) = 0;
    virtual void WriteString(const std::string& section, const std::string& ident,
                             const std::string& value) = 0;
    // The entry's text by the integer syntax; a missing entry or any other text gives the default.
    virtual int32_t ReadInteger(const std::string& section, const std::string& ident,
                                int32_t defaultValue);
    // Writes the decimal text.
    virtual void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue);
    void WriteBool(const std::string& section, const std::string& ident, bool value);
    // Empties the list and fills it with every section name, in file order.
    virtual void ReadSections(TStrings& list) = 0;
    // Fills the list with the entry names of one section, in file order.
    virtual void ReadSection(const std::string& section, TStrings& list) = 0;

private:
    std::string FFileName;
};

class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(std::string fileName);
    // A store on bytes already in memory, read by the same rules as a file; its writes change
    // those bytes (Bytes()) and no file. FileName() is `name`.
    static std::unique_ptr<TIniFile> FromBytes(std::string name, std::string bytes);
    // Reads go to the file at every call; a blank section or entry name gives the default without
    // reading it. A missing or unreadable file reads as empty.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) override;
    // Changes only the one entry's line (or adds it) and replaces the file atomically, under an
    // advisory lock on its folder so that two programs never lose each other's writes. Raises
    // EIniFileException "Unable to write to %s" when the system refuses the write, and for a
    // section, name or value holding CR, LF or NUL, a blank section or name, or a name that would
    // read back as something else (holding "=", beginning with ";" or "[").
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    // Listings go through a 16,384-byte buffer as the platform's do: later names are lost. Names
    // that are empty are left out. ReadSection with a blank section name leaves the list as it was.
    void ReadSections(TStrings& list) override;
    void ReadSection(const std::string& section, TStrings& list) override;
    // The bytes of a store made FromBytes, its writes included; empty for a store on a file.
    const std::string& Bytes() const { return FBytes; }

private:
    // The file's bytes (read now), or the store's own bytes; `holder` keeps what was read.
    std::string_view Text(std::string& holder) const;

    bool FInMemory = false;
    std::string FBytes;
};

class TMemIniFile : public TCustomIniFile {
public:
    // Reads the whole file; a missing file gives an empty store, a file that exists but cannot be
    // opened raises EFOpenError "Cannot open file "%s". %s".
    explicit TMemIniFile(std::string fileName);
    // Parses bytes already in memory (tests, fuzzing); FileName() is `name`.
    static std::unique_ptr<TMemIniFile> FromBytes(std::string name, const std::string& bytes);
    ~TMemIniFile() override;

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) override;
    // Changes the store in memory only; the file is never written.
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    void ReadSections(TStrings& list) override;
    void ReadSection(const std::string& section, TStrings& list) override;

private:
    struct Data;
    TMemIniFile(std::string name, int);
    std::unique_ptr<Data> FData;
};

class TRegistryIniFile : public TCustomIniFile {
public:
    // Opens `keyPath` below HKEY_CURRENT_USER for full access, creating it when missing; raises
    // ERegistryException "Failed to create key %s" when that is refused.
    explicit TRegistryIniFile(std::string keyPath);
    ~TRegistryIniFile() override;

    // Reads never create a subkey. A value that is no text raises "Invalid data type for '%s'".
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) override;
    // Raises "Failed to create key %s" (the section) or "Failed to set data for '%s'".
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    // Text (expandable text included) by the integer syntax, a 32-bit number as it is; any other
    // kind raises "Invalid data type for '%s'". An existing text value is rewritten as text.
    int32_t ReadInteger(const std::string& section, const std::string& ident,
                        int32_t defaultValue) override;
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value) override;
    void ReadSections(TStrings& list) override;
    void ReadSection(const std::string& section, TStrings& list) override;
};

} // namespace norvanta
