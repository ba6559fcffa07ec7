// Where each place of a source came from: the origin file beside Norvanta.csv (Norvanta.origin).
// The record and the source line carry no origin; this plain-text file does, one line per place
// with a known origin, keyed by region number, sub-region number and name as the source holds
// them. It is UTF-8 and tab-separated, with a header line naming the columns (docs/ORIGIN-FILE.md
// describes them).
//
// Reading is tolerant, so a hand-edited or older file is read as far as it can be: columns it
// does not know are ignored, a missing column reads as empty, a line without a usable key is
// skipped with a note (Fault names the first), a later line of a place replaces an earlier one,
// and a missing file simply means no origins. The file grows by lines added at its end
// (Appended); written whole (Format), every entry is written in the order of the source's lines,
// an entry whose place the source no longer holds is dropped, and an entry read and not changed
// is copied byte for byte.
#pragma once

#include "data/PlaceSet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// The fields of an origin beside its key, in the order of the file's columns. Every field is
// text (UTF-8), empty when unknown; numbers keep the source's own spelling.
enum TOriginField {
    ofSource,               // kind of source: epw, ddy, stat, table, revision, hours
    ofFile,                 // the source's file name, without its folder
    ofEdition,              // the handbook edition read: 2009, 2013, 2017, 2021
    ofTitle,                // the source's own title of its design conditions
    ofStation,              // station number (WMO), as the source writes it
    ofPeriod,               // period of record, e.g. 1990-2014
    ofHeatingPercentile,    // 99.6 or 99
    ofCoolingPercentile,    // 0.4, 1 or 2
    ofColdestMonth,         // 1..12
    ofHottestMonth,         // 1..12
    ofHeatingWind,          // mean wind speed coincident with the heating dry bulb, m/s
    ofHeatingWindDirection, // its prevailing direction, degrees from north
    ofCoolingWind,          // mean wind speed coincident with the cooling dry bulb, m/s
    ofCoolingWindDirection, // its prevailing direction, degrees from north
    ofHeating996,           // the design values at every percentile the source carries, °C
    ofHeating990,
    ofCooling004,
    ofCoolingWetBulb004,
    ofCooling010,
    ofCoolingWetBulb010,
    ofCooling020,
    ofCoolingWetBulb020,
    ofClimateZone, // ASHRAE 169 climate zone, e.g. 6A
    ofYears,       // for values computed from hours: how many years ...
    ofHours,       // ... and hours they came from
    ofOtherValues, // values another source gave: "wind speed: table x.csv (2013)"
    ofDate,        // when the origin was written: YYYY-MM-DD
    ofCount
};

// The column names of the fields, as the header line writes them ("source", "file", ...).
extern const std::array<const char*, ofCount> OriginFieldNames;

struct TPlaceOrigin {
    int32_t Region = 0;
    int32_t SubRegion = 0;
    std::string Name; // Windows-1252, as the source line holds it
    std::array<std::string, ofCount> Fields;
    std::string Line; // the place's source line as written, Windows-1252, without its line break

    std::string& operator[](TOriginField field) { return Fields[field]; }
    const std::string& operator[](TOriginField field) const { return Fields[field]; }
};

// The name of the origin file of a source: its name with the extension ".csv" (case ignored)
// replaced by ".origin", or ".origin" appended when it has none. "Norvanta.csv" ->
// "Norvanta.origin".
std::string OriginFileName(std::string_view sourcePath);

// The place key of the region, sub-region and name fields of a source line (the name cut to 30
// characters, blanks around it removed, case folded), as data/PlaceSet makes it; false for a line
// whose first two fields are no integers or that has no third field.
bool SourceLineKey(std::string_view line, std::string& key);

class TOriginTable {
public:
    // Reads an origin file's bytes. Never fails: a line that cannot be read is skipped and a note
    // added to `notes` (UTF-8, "FILE, line N: ..."), named by `fileName`. A text whose first line
    // is no header naming the key columns holds no origins (one note). Empty text: no origins.
    static TOriginTable Parse(std::string_view text, std::string_view fileName,
                              std::vector<std::string>* notes = nullptr);
    // The same, keeping `text` instead of a copy of it.
    static TOriginTable Parse(std::string&& text, std::string_view fileName,
                              std::vector<std::string>* notes = nullptr);
    // Whether the first line of `text` is the header of the current columns, so that lines
    // AppendOriginLine writes may be added after the file's own.
    static bool HasCurrentColumns(std::string_view text);

    // The first line that could not be read, as its note says it ("FILE, line N: ..."); empty
    // when every line could. A writer that writes the whole file refuses one that has such a
    // line, which it would lose.
    const std::string& Fault() const { return FFault; }

    // The bytes read, as they were.
    const std::string& Text() const { return FText; }

    size_t Size() const { return FEntries.size(); }

    // The origin of the place (case of the name ignored); nullptr when it has none.
    const TPlaceOrigin* Find(int32_t region, int32_t subRegion, std::string_view name) const;
    const TPlaceOrigin* FindKey(std::string_view key) const;
    // The same read into `origin` without being kept: Find keeps every origin it reads, which for
    // a reader that visits each place once costs the memory of them all. False for none.
    bool FindCopy(int32_t region, int32_t subRegion, std::string_view name,
                  TPlaceOrigin& origin) const;

    // Records the origin of a place, replacing the one its key had. An origin of source
    // "revision" that names no station keeps the station of the one it replaces, as a line of
    // the file does that follows an earlier line of its place: a merge need not read the file to
    // keep it.
    void Set(TPlaceOrigin origin);

    // Calls `visit` with the key fields of every origin and its text of `field`, in the order of
    // All(), reading of each line read from the file only what that takes.
    void ForEachField(
        TOriginField field,
        const std::function<void(int32_t region, int32_t subRegion, const std::string& name,
                                 const std::string& value)>& visit) const;

    // Every origin, in the order read and then set (those replaced by Set in their old place).
    std::vector<const TPlaceOrigin*> All() const;

    // The lines of the origins set since the table was read (each place once, as last set), in
    // the order they were first set, to be added at the end of the file (HasCurrentColumns).
    std::string Appended() const;

    // The file's bytes for the places of `source` (the new Norvanta.csv's bytes): the header line,
    // then the origin of each place of the source that has one, in the order of the source's
    // lines, each once. Origins of places the source does not hold are left out.
    std::string Format(std::string_view source) const;
    // The same bytes, given to `put` piece by piece.
    void Format(std::string_view source, const std::function<void(std::string_view)>& put) const;

private:
    struct TEntry {
        size_t KeyBegin = 0; // the key's bytes in FKeys
        size_t KeyLength = 0;
        // Read from the file and not changed since: its line in FText, without its break, which
        // Format copies as it is when the file's columns are the current ones.
        size_t Begin = 0;
        size_t End = 0;
        // Index into FOrigins once the line is read into fields or the entry was set; -1 before.
        mutable int64_t Origin = -1;
        bool Changed = false;
        bool Resolved = false; // kept the station of an earlier line: its line lacks it
    };

    std::string_view KeyOf(const TEntry& entry) const {
        return std::string_view(FKeys).substr(entry.KeyBegin, entry.KeyLength);
    }
    const TPlaceOrigin& Load(const TEntry& entry) const;
    // The entry's origin read into `origin`, not kept.
    void Read(const TEntry& entry, TPlaceOrigin& origin) const;
    // Finds the key columns in the header line; false when it names none.
    bool ReadHeader(std::string_view header);
    // The key of a line in `key`, or why it has none.
    std::string LineKey(std::string_view line, std::vector<std::string_view>& fields,
                        std::string& key) const;
    void Reserve(size_t entries);
    void AddOrReplace(std::string_view key, size_t begin, size_t length);
    // Whether `origin`, replacing an origin of `station`, keeps that station.
    static bool KeepsStation(const TPlaceOrigin& origin, const std::string& station);
    int64_t IndexOf(std::string_view key) const;
    void AddEntry(std::string_view key, size_t begin, size_t end);

    std::string FText;
    std::string FFault;
    bool FCurrentColumns = false;
    size_t FKeyFields = 0; // the fields of a line split to read its key
    // Where each column of the file stands among a line's fields: -1 for one it lacks.
    int FRegionColumn = -1, FSubRegionColumn = -1, FNameColumn = -1, FLineColumn = -1;
    std::array<int, ofCount> FColumns{};
    std::string FKeys;
    std::vector<TEntry> FEntries;
    mutable std::deque<TPlaceOrigin> FOrigins;
    // Open addressing over FEntries (entry index + 1; 0 is free), built on first use.
    mutable std::vector<uint64_t> FSlots;
    mutable size_t FIndexed = 0; // entries FSlots holds
    // Indexes the first `entries` entries, with room for `room` in all.
    void IndexUpTo(size_t entries, size_t room = 0) const;
};

// Whether the place's line `current` (without its line break) differs from the line its origin
// recorded, byte for byte: the place was edited by hand since.
bool EditedSince(const TPlaceOrigin& origin, std::string_view current);

// Today's date in the local time zone as the origin file writes it: YYYY-MM-DD.
std::string OriginDateToday();

// One line of the file for `origin`, with its line break: the fields escaped so that a tab, a line
// break or a backslash in them reads back as itself.
void AppendOriginLine(std::string& out, const TPlaceOrigin& origin);

// The header line of the file, with its line break.
std::string OriginHeaderLine();

} // namespace norvanta
