// The places of one source file or database file in memory, found by place: region number,
// sub-region number and name (as a record keeps it, case ignored as the program ignores it). The
// comparison of two databases and the merge of revisions both work on it.
#pragma once

#include "base/Path.h"
#include "data/LocationRecord.h"

#include <algorithm>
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

enum class TSourceRead { Whole, Keys };

class TPlaceTable {
public:
    // Reads a database file (a name ending in ".wdb", case ignored) or a source file. Raises
    // EInOutError when the file cannot be read, and for a source line that does not convert the
    // conversion error with the context "FILE, line N". Blank lines of a source carry no place
    // and are skipped.
    static TPlaceTable Load(const TPath& path);
    // A source held in memory, named `fileName` in errors. With TSourceRead::Keys only the
    // region, sub-region and name of each line are read (the numbers of the record are 0), and a
    // line without them is passed over as no place: WholeRecord converts a place's line when asked.
    static TPlaceTable FromSource(std::string text, std::string fileName,
                                  TSourceRead read = TSourceRead::Whole);

    const std::string& FileName() const { return FFileName; }
    const std::vector<TPlaceEntry>& Places() const { return FPlaces; }
    // The bytes of a source (empty for a database file).
    const std::string& Text() const { return FText; }

    // The place's whole record; for a table read by keys, its line converted now (raising the
    // conversion error with the context "FILE, line N" for a bad one).
    TLocationRecord WholeRecord(size_t place) const;
    // The place's source line as the file holds it; a database record formatted as `dump` does.
    std::string SourceLine(size_t place) const;
    // The text of field `field` (0..13) of the place: the source's own text with the blanks around
    // it removed, or for a database record the shortest text of its number.
    std::string FieldText(size_t place, int field) const;

    // The first place, in file order, of `record`'s key that `skip` (when given, one flag per
    // place) does not flag; -1 when there is none. The index behind it is built on first use:
    // one slot of 8 bytes per half place, so a million places cost 16 MB and, as a rule, one
    // memory read per lookup. At most 4,294,967,295 places.
    int64_t Find(const TLocationRecord& record, const std::vector<bool>* skip = nullptr) const;
    // The same with the hash of the record's key given (from KeyHashes or PlaceKeyHash).
    int64_t Find(const TLocationRecord& record, uint64_t hash,
                 const std::vector<bool>* skip = nullptr) const;

    // The key hash of every place, in file order.
    std::vector<uint64_t> KeyHashes() const;
    // Starts reading the index slot where the key of `hash` is looked up first. Looking up many
    // places, asking for the slot kLookAhead places early hides most of the wait for memory.
    void PrefetchSlot(uint64_t hash) const;
    static constexpr size_t kLookAhead = 16;

    // Builds the index Find works with (Find builds it on first use otherwise).
    void BuildIndex() const;

private:
    std::string FFileName;
    std::string FText;
    bool FDatabase = false;
    bool FKeysOnly = false;
    std::vector<TPlaceEntry> FPlaces;
    mutable std::vector<uint64_t> FSlots;
};

// The key of a place: region, sub-region and the name cut to 30 characters, blanks around it
// removed and its case folded (Windows-1252).
std::string PlaceKeyOf(const TLocationRecord& record);
uint64_t PlaceKeyHash(std::string_view key);
// True when two records stand for the same place: PlaceKeyOf would give both the same key.
bool SamePlace(const TLocationRecord& a, const TLocationRecord& b);

// True when two records hold the same place with the same values: the name byte for byte, every
// number by value (so "1.0" and "1" are the same, and so are 0 and -0).
bool SameValues(const TLocationRecord& a, const TLocationRecord& b);

// The record of a source line as SplitFields and FieldsToRecord make it, without making a text
// of each field; false for a line they would refuse (they then give the exact error). With
// `keysOnly`, only the region, sub-region and name are taken.
bool TryLineToRecord(std::string_view line, TLocationRecord& record, bool keysOnly = false);

// The region, sub-region and name of a source line as TryLineToRecord with `keysOnly` reads them
// (the name cut to kPlaceNameMax characters), without making a record; false for a line it
// would refuse. `name` points into `line`.
bool TryLineToKey(std::string_view line, int32_t& region, int32_t& subRegion,
                  std::string_view& name);

// The record of line `number` of the source `fileName`, as SplitFields and FieldsToRecord make
// it; their conversion error gets the context "FILE, line N".
TLocationRecord LineToRecord(std::string_view line, const std::string& fileName, int64_t number);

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
    // The next line feed and the next carriage return, each searched for again only once the
    // lines have passed it: two searches of many bytes at a time, where looking for either at
    // each byte would be one search a byte.
    const std::string_view body = text.substr(0, end);
    const auto next = [&body](char c, size_t from) {
        const size_t at = body.find(c, from);
        return at == std::string_view::npos ? body.size() : at;
    };
    size_t lf = next('\n', 0), cr = next('\r', 0);
    for (size_t pos = 0; pos < end;) {
        if (lf < pos)
            lf = next('\n', pos);
        if (cr < pos)
            cr = next('\r', pos);
        const size_t stop = std::min(lf, cr);
        line(pos, stop, ++number);
        pos = stop;
        if (pos < end)
            pos += text[pos] == '\r' && pos + 1 < end && text[pos + 1] == '\n' ? 2 : 1;
    }
}

} // namespace norvanta
