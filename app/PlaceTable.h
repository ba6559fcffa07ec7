// The places of one source file or database file in memory, found by place: region number,
// sub-region number and name (as a record keeps it, case ignored as the program ignores it). The
// comparison of two databases and the merge of revisions both work on it.
#pragma once

#include "data/LocationRecord.h"
#include "data/Path.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

struct TPlaceEntry {
    TLocationRecord Record;
    int64_t Line = 0; // line number from 1 (record number from 1 for a database file)
    // The line's bytes in TPlaceTable::Text, without its line break; unused for a database file.
    size_t Begin = 0;
    size_t End = 0;
};

class TPlaceTable {
public:
    // Reads a database file (a name ending in ".wdb", case ignored) or a source file. Raises
    // EInOutError when the file cannot be read, and for a source line that does not convert the
    // conversion error with the context "FILE, line N". Blank lines of a source carry no place
    // and are skipped.
    static TPlaceTable Load(const TPath& path);
    // A source held in memory, named `fileName` in errors.
    static TPlaceTable FromSource(std::string text, std::string fileName);

    const std::string& FileName() const { return FFileName; }
    const std::vector<TPlaceEntry>& Places() const { return FPlaces; }
    // The bytes of a source (empty for a database file).
    const std::string& Text() const { return FText; }

    // The place's source line as the file holds it; a database record formatted as `dump` does.
    std::string SourceLine(size_t place) const;
    // The text of field `field` (0..13) of the place: the source's own text with the blanks around
    // it removed, or for a database record the shortest text of its number.
    std::string FieldText(size_t place, int field) const;

    // The place of `record`'s key that is the `occurrence`th (from 0) of that key in the file, or
    // -1. Built on first use: a sorted table of key hashes, so a million places cost two arrays.
    int64_t Find(const TLocationRecord& record, size_t occurrence = 0) const;
    // That table: (hash of the place's key, place), sorted, so places of one key stand together
    // in file order.
    const std::vector<std::pair<uint64_t, uint32_t>>& SortedKeys() const;

private:
    void Index() const;

    std::string FFileName;
    std::string FText;
    bool FDatabase = false;
    std::vector<TPlaceEntry> FPlaces;
    mutable std::vector<std::pair<uint64_t, uint32_t>> FIndex; // (key hash, place), sorted
};

// The key of a place: region, sub-region and the name cut to 30 characters, blanks around it
// removed and its case folded (Windows-1252).
std::string PlaceKeyOf(const TLocationRecord& record);
uint64_t PlaceKeyHash(std::string_view key);

// True when two records hold the same place with the same values: the name byte for byte, every
// number by value (so "1.0" and "1" are the same, and so are 0 and -0).
bool SameValues(const TLocationRecord& a, const TLocationRecord& b);

// The eleven numbers of a record, in source order (field 4 to 14).
float RecordValue(const TLocationRecord& record, int value);

// Splits `text` into lines at CR LF, CR or LF; calls `line` with each line's begin and end offsets
// (without its break) and its number from 1. A break after the last line adds no line; the byte
// 26 (Ctrl-Z) ends the text, as it does for the build.
template <class F> void ForEachLine(std::string_view text, F line) {
    size_t end = text.find('\x1A');
    if (end == std::string_view::npos)
        end = text.size();
    int64_t number = 0;
    for (size_t pos = 0; pos < end;) {
        size_t stop = text.find_first_of("\r\n", pos);
        if (stop == std::string_view::npos || stop > end)
            stop = end;
        line(pos, stop, ++number);
        pos = stop;
        if (pos < end)
            pos += text[pos] == '\r' && pos + 1 < end && text[pos + 1] == '\n' ? 2 : 1;
    }
}

} // namespace norvanta
