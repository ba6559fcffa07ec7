/*
 * Keeps the origins of places as the text they were read from plus an index over it. Parse records
 * for each usable line its place key and byte range; the keys lie end to end in one string and are
 * found through a hash table. A line is split into all its fields when Load or Read needs them,
 * and Load keeps the result in FOrigins, to which the entry then points. Set points an entry at a
 * new origin instead of its line. Appended writes the entries that were set, while Format follows
 * the lines of a source and copies untouched lines where the columns allow it.
 */
#include "data/OriginFile.h"

#include "base/Ansi.h"
#include "base/HugePages.h"
#include "base/LineSplitter.h"
#include "base/NumberText.h"
#include "data/PlaceSet.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace norvanta {

// Indexed by TOriginField, so the order must be that of the enumeration. A name too few would
// leave a null pointer at the end, which ReadHeader and OriginHeaderLine would read as a string.
const std::array<const char*, ofCount> OriginFieldNames = {
    "source",
    "file",
    "edition",
    "title",
    "station",
    "period",
    "heating-percentile",
    "cooling-percentile",
    "coldest-month",
    "hottest-month",
    "heating-wind",
    "heating-wind-direction",
    "cooling-wind",
    "cooling-wind-direction",
    "heating-99.6",
    "heating-99",
    "cooling-0.4",
    "cooling-wet-bulb-0.4",
    "cooling-1",
    "cooling-wet-bulb-1",
    "cooling-2",
    "cooling-wet-bulb-2",
    "climate-zone",
    "years",
    "hours",
    "other-values",
    "date",
};

namespace {

constexpr std::string_view kRegion = "region";
constexpr std::string_view kSubRegion = "sub-region";
constexpr std::string_view kName = "name";
constexpr std::string_view kLine = "line";

bool NeedsEscape(std::string_view text) {
    for (char c : text)
        if (c == '\t' || c == '\n' || c == '\r' || c == '\\')
            return true;
    return false;
}

// The backslash has to be doubled as well: C:\temp written as it is would be read back by Unescape
// with a tab in place of "\t".
void AppendEscaped(std::string& out, std::string_view text) {
    if (!NeedsEscape(text)) {
        out.append(text);
        return;
    }
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
}

// Such text has the same bytes in Windows-1252 and in UTF-8, so the callers skip the conversion
// for it.
bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Windows-1252 program text as the file's UTF-8, escaped.
void AppendAnsi(std::string& out, std::string_view ansi) {
    if (IsAscii(ansi))
        AppendEscaped(out, ansi);
    else
        AppendEscaped(out, AnsiToUtf8(ansi));
}

// A backslash followed by t, n, r or a backslash stands for that character; any other backslash
// is itself, so a hand-written path such as C:\data reads back as written.
std::string Unescape(std::string_view text) {
    if (text.find('\\') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no partner and is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const char* plain = next == 't'    ? "\t"
                                : next == 'n'  ? "\n"
                                : next == 'r'  ? "\r"
                                : next == '\\' ? "\\"
                                               : nullptr;
            if (plain) {
                out += *plain;
                // Steps over the second character of the pair, so that of two backslashes and a t
                // the second backslash is not taken for the start of a tab.
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Undoes AppendAnsi in the opposite order: first the escapes, then the encoding.
std::string ReadAnsi(std::string_view field) {
    const std::string text = Unescape(field);
    return IsAscii(text) ? text : Utf8ToAnsi(text);
}

// The tab-separated fields of a line, without copying; at most `most` of them (the last one then
// holds the rest of the line).
void SplitTabs(std::string_view line, std::vector<std::string_view>& fields,
               size_t most = SIZE_MAX) {
    fields.clear();
    size_t pos = 0;
    for (;;) {
        // With most = 4, a line of six fields gives three single fields and a fourth that holds
        // the last three with their tabs. A caller therefore asks for one field more than the last
        // it needs, or that one would run on to the end of the line.
        if (fields.size() + 1 == most) {
            fields.push_back(line.substr(pos));
            return;
        }
        const size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(pos));
            return;
        }
        fields.push_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
}

// A column the file lacks (-1) and a line that ends before the column both read as empty.
std::string_view FieldAt(const std::vector<std::string_view>& fields, int column) {
    return column >= 0 && static_cast<size_t>(column) < fields.size() ? fields[column]
                                                                      : std::string_view();
}

bool SameColumnName(std::string_view a, std::string_view b) {
    return SameText(TrimControl(a), b);
}

std::string Quoted(std::string_view text) {
    std::string out = "'";
    out.append(text.substr(0, 40));
    if (text.size() > 40)
        out += "...";
    return out + "'";
}

uint64_t HashKey(std::string_view key) {
    return TPlaceSet::Hash(key);
}

} // namespace

std::string OriginFileName(std::string_view sourcePath) {
    const size_t slash = sourcePath.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view stem = sourcePath;
    // The name must be longer than the extension itself: "a/.csv" keeps it and becomes
    // "a/.csv.origin", while "a/b.csv" becomes "a/b.origin".
    if (sourcePath.size() > nameStart + 4 &&
        SameText(sourcePath.substr(sourcePath.size() - 4), ".csv"))
        stem = sourcePath.substr(0, sourcePath.size() - 4);
    return std::string(stem) + ".origin";
}

bool SourceLineKey(std::string_view line, std::string& key) {
    std::string_view fields[3];
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (pos > line.size())
            return false;
        const size_t comma = line.find(',', pos);
        const size_t stop = comma == std::string_view::npos ? line.size() : comma;
        fields[i] = TrimLeftControl(line.substr(pos, stop - pos));
        // One past the end means that no field follows. "1,2" thus fails at the third field, while
        // "1,2," still has one, which is empty.
        pos = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
    }
    int32_t region = 0;
    int32_t subRegion = 0;
    if (!TryStrToInt(fields[0], region) || !TryStrToInt(fields[1], subRegion))
        return false;
    PlaceKey(region, subRegion, fields[2], key);
    return true;
}

bool EditedSince(const TPlaceOrigin& origin, std::string_view current) {
    return origin.Line != current;
}

std::string OriginDateToday() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[16];
    strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// HasCurrentColumns compares a file's header with this text byte for byte. After a change to it,
// Format no longer copies the lines of files written before but writes them anew from their
// fields.
std::string OriginHeaderLine() {
    std::string out;
    out.append(kRegion).append("\t").append(kSubRegion).append("\t").append(kName);
    for (const char* name : OriginFieldNames)
        out.append("\t").append(name);
    out.append("\t").append(kLine).append("\n");
    return out;
}

// The columns must come in the order of OriginHeaderLine. Name and Line are Windows-1252 and are
// converted; the other fields are UTF-8 already and only escaped.
void AppendOriginLine(std::string& out, const TPlaceOrigin& origin) {
    // The longest number, -2147483648, takes 11 characters and the closing zero.
    char number[16];
    auto appendInt = [&](int32_t value) {
        const int n = std::snprintf(number, sizeof number, "%d", value);
        out.append(number, static_cast<size_t>(n));
    };
    appendInt(origin.Region);
    out += '\t';
    appendInt(origin.SubRegion);
    out += '\t';
    AppendAnsi(out, origin.Name);
    for (const std::string& field : origin.Fields) {
        out += '\t';
        AppendEscaped(out, field);
    }
    out += '\t';
    AppendAnsi(out, origin.Line);
    out += '\n';
}

TOriginTable TOriginTable::Parse(std::string_view text, std::string_view fileName,
                                 std::vector<std::string>* notes) {
    std::string copy;
    copy.reserve(text.size());
    // Asked for before the bytes are written; the assignment fits the reserved room, so the buffer
    // stays where it is.
    PreferHugePages(copy.data(), copy.capacity());
    copy.assign(text);
    return Parse(std::move(copy), fileName, notes);
}

bool TOriginTable::ReadHeader(std::string_view header) {
    std::vector<std::string_view> fields;
    SplitTabs(header, fields);
    // FColumns starts out as zeros, which would make a field the header does not name read as the
    // first column.
    FColumns.fill(-1);
    for (size_t i = 0; i < fields.size(); ++i) {
        const int column = static_cast<int>(i);
        if (SameColumnName(fields[i], kRegion))
            FRegionColumn = column;
        else if (SameColumnName(fields[i], kSubRegion))
            FSubRegionColumn = column;
        else if (SameColumnName(fields[i], kName))
            FNameColumn = column;
        else if (SameColumnName(fields[i], kLine))
            FLineColumn = column;
        else
            for (int f = 0; f < ofCount; ++f)
                if (SameColumnName(fields[i], OriginFieldNames[f]))
                    FColumns[f] = column;
    }
    // Without these three no line has a key. The remaining columns, the source line among them,
    // may be missing.
    if (FRegionColumn < 0 || FSubRegionColumn < 0 || FNameColumn < 0)
        return false;
    FCurrentColumns = HasCurrentColumns(header);
    // The highest index plus one is the number of fields needed, and one more takes the rest of
    // the line. With the key in columns 0, 1 and 2 this is 4, and the name ends at its own tab.
    FKeyFields = static_cast<size_t>(std::max({FRegionColumn, FSubRegionColumn, FNameColumn})) + 2;
    return true;
}

std::string TOriginTable::LineKey(std::string_view line, std::vector<std::string_view>& fields,
                                  std::string& key) const {
    SplitTabs(line, fields, FKeyFields);
    const std::string_view regionText = FieldAt(fields, FRegionColumn);
    const std::string_view subRegionText = FieldAt(fields, FSubRegionColumn);
    int32_t region = 0;
    int32_t subRegion = 0;
    if (!TryStrToInt(TrimControl(regionText), region))
        return "region " + Quoted(regionText) + " is no number";
    if (!TryStrToInt(TrimControl(subRegionText), subRegion))
        return "sub-region " + Quoted(subRegionText) + " is no number";
    const std::string_view name = FieldAt(fields, FNameColumn);
    if (TrimControl(name).empty())
        return "no name";
    // A plain name, free of escapes, is used straight from the line, which saves a string for each
    // such line of a large file.
    if (IsAscii(name) && name.find('\\') == std::string_view::npos)
        PlaceKey(region, subRegion, name, key);
    else
        PlaceKey(region, subRegion, ReadAnsi(name), key);
    return {};
}

TOriginTable TOriginTable::Parse(std::string&& text, std::string_view fileName,
                                 std::vector<std::string>* notes) {
    TOriginTable table;
    // The first fault is kept, without what the reader does about it.
    auto note = [&](std::string fault, const char* outcome) {
        // The note is put together before the fault is moved into the table, which leaves the
        // string without its text.
        if (notes)
            notes->push_back(fault + outcome);
        if (table.FFault.empty())
            table.FFault = std::move(fault);
    };
    table.FText = std::move(text);
    // Taken after the move, since the lines found below are turned into offsets within FText.
    // Offsets, unlike pointers, still hold when the table itself is moved.
    std::string_view all(table.FText);
    if (all.substr(0, 3) == "\xEF\xBB\xBF")
        all.remove_prefix(3);
    TLineSplitter lines(all, TLineBreaks::Lf);
    std::string_view header;
    if (!lines.Next(header))
        return table;
    if (!table.ReadHeader(header)) {
        note(std::string(fileName) +
                 ", line 1: not an origin file (its first line names no region, sub-region and "
                 "name columns)",
             "; its origins are not used");
        return table;
    }

    std::vector<std::string_view> fields;
    std::string key;
    int64_t number = 1;
    // Only the key is read now: the other fields when an origin is asked for.
    table.Reserve(all.size() / 96 + 16);
    for (std::string_view line; lines.Next(line);) {
        ++number;
        if (TrimControl(line).empty())
            continue;
        if (const std::string problem = table.LineKey(line, fields, key); !problem.empty()) {
            note(std::string(fileName) + ", line " + std::to_string(number) + ": " + problem,
                 "; skipped");
            continue;
        }
        // A later line of a place replaces an earlier one: an origin file grows by lines added
        // at its end.
        table.AddOrReplace(key, static_cast<size_t>(line.data() - table.FText.data()), line.size());
    }
    return table;
}

// Stricter than ReadHeader: columns in another order or in other case can be read, but a line
// added under them would not match the header. The line break is taken off both sides, with a
// carriage return before it in the file.
bool TOriginTable::HasCurrentColumns(std::string_view header) {
    if (header.substr(0, 3) == "\xEF\xBB\xBF")
        header.remove_prefix(3);
    header = header.substr(0, header.find('\n'));
    if (!header.empty() && header.back() == '\r')
        header.remove_suffix(1);
    const std::string current = OriginHeaderLine();
    return header == std::string_view(current).substr(0, current.size() - 1);
}

void TOriginTable::Reserve(size_t entries) {
    FEntries.reserve(entries);
    FKeys.reserve(entries * 20);
    IndexUpTo(FEntries.size(), entries);
}

// A replaced entry keeps its index and its key, so the hash table needs no change and the place
// stays where it first stood in the order of All.
void TOriginTable::AddOrReplace(std::string_view key, size_t begin, size_t length) {
    const int64_t earlier = IndexOf(key);
    if (earlier < 0) {
        AddEntry(key, begin, begin + length);
        return;
    }
    TEntry& entry = FEntries[static_cast<size_t>(earlier)];
    // Copied before the entry is pointed at the new line, because the station may have to be read
    // from the old one.
    const TEntry before = entry;
    entry.Begin = begin;
    entry.End = begin + length;
    entry.Origin = -1;
    entry.Resolved = false;
    // Only a line of a revision is read whole now, and the line it follows then.
    std::vector<std::string_view> fields;
    SplitTabs(std::string_view(FText).substr(begin, length), fields);
    // This look at two fields spares most replacements the reading of both lines into full
    // origins.
    if (Unescape(FieldAt(fields, FColumns[ofSource])) != "revision" ||
        !FieldAt(fields, FColumns[ofStation]).empty())
        return;
    // When the earlier line had itself kept a station, the copied Origin index leads to the fields
    // holding it. A station so passes through several revisions in a row.
    const std::string station = Load(before)[ofStation];
    // Load has to come first: it sets entry.Origin, which the next line uses as an index.
    if (KeepsStation(Load(entry), station)) {
        FOrigins[static_cast<size_t>(entry.Origin)][ofStation] = station;
        // Tells Format to write this entry from its fields, since a copy of its line would lose
        // the station.
        entry.Resolved = true;
    }
}

bool TOriginTable::KeepsStation(const TPlaceOrigin& origin, const std::string& station) {
    return origin[ofSource] == "revision" && origin[ofStation].empty() && !station.empty();
}

// Does not look for the key: callers have made sure with IndexOf that it is new. Set passes 0 for
// both ends, as its origin has no line in FText.
void TOriginTable::AddEntry(std::string_view key, size_t begin, size_t end) {
    TEntry entry;
    entry.KeyBegin = FKeys.size();
    entry.KeyLength = key.size();
    entry.Begin = begin;
    entry.End = end;
    FKeys.append(key);
    FEntries.push_back(entry);
    IndexUpTo(FEntries.size());
}

void TOriginTable::IndexUpTo(size_t entries, size_t room) const {
    // At most half of the slots are used, so a search meets a free slot and ends. The first table
    // of 1024 slots holds 511 entries; the 512th needs 1026 and doubles it to 2048. The size must
    // stay a power of two, as the mask stands in for a remainder.
    if ((std::max(entries, room) + 1) * 2 > FSlots.size()) {
        size_t size = std::max<size_t>(FSlots.size() * 2, 1024);
        while ((std::max(entries, room) + 1) * 2 > size)
            size *= 2;
        FSlots.assign(size, 0);
        // A slot depends on the size of the table, so after growing the entries are put in again
        // from the first.
        FIndexed = 0;
    }
    const size_t mask = FSlots.size() - 1;
    for (; FIndexed < entries; ++FIndexed) {
        size_t slot = HashKey(KeyOf(FEntries[FIndexed])) & mask;
        while (FSlots[slot] != 0)
            slot = (slot + 1) & mask;
        FSlots[slot] = FIndexed + 1;
    }
}

int64_t TOriginTable::IndexOf(std::string_view key) const {
    if (FSlots.empty())
        return -1;
    const size_t mask = FSlots.size() - 1;
    // Stopping at the first free slot is right only because entries are never removed; a slot
    // emptied in the middle would hide the keys that were moved on past it.
    for (size_t slot = HashKey(key) & mask; FSlots[slot] != 0; slot = (slot + 1) & mask) {
        const size_t index = FSlots[slot] - 1;
        if (KeyOf(FEntries[index]) == key)
            return static_cast<int64_t>(index);
    }
    return -1;
}

void TOriginTable::Read(const TEntry& entry, TPlaceOrigin& origin) const {
    if (entry.Origin >= 0) {
        origin = FOrigins[static_cast<size_t>(entry.Origin)];
        return;
    }
    std::vector<std::string_view> fields;
    SplitTabs(std::string_view(FText).substr(entry.Begin, entry.End - entry.Begin), fields);
    // TryStrToInt writes nothing when it fails, so a number left unset here would keep what a
    // reused origin held before.
    origin.Region = origin.SubRegion = 0;
    TryStrToInt(TrimControl(FieldAt(fields, FRegionColumn)), origin.Region);
    TryStrToInt(TrimControl(FieldAt(fields, FSubRegionColumn)), origin.SubRegion);
    origin.Name = ReadAnsi(FieldAt(fields, FNameColumn));
    for (int f = 0; f < ofCount; ++f)
        origin.Fields[f] = Unescape(FieldAt(fields, FColumns[f]));
    origin.Line = ReadAnsi(FieldAt(fields, FLineColumn));
}

// Returns a reference into FOrigins, which must stay a deque: adding at its end leaves references
// to its elements valid, and Find and All hand out such pointers. Although const, it changes the
// table, so threads that share one need a lock around it.
const TPlaceOrigin& TOriginTable::Load(const TEntry& entry) const {
    if (entry.Origin >= 0)
        return FOrigins[static_cast<size_t>(entry.Origin)];
    TPlaceOrigin origin;
    Read(entry, origin);
    entry.Origin = static_cast<int64_t>(FOrigins.size());
    FOrigins.push_back(std::move(origin));
    return FOrigins.back();
}

// Goes through Read instead of Load, so nothing is added to FOrigins. When the place has no
// origin, the caller's record is left as it was.
bool TOriginTable::FindCopy(int32_t region, int32_t subRegion, std::string_view name,
                            TPlaceOrigin& origin) const {
    std::string key;
    PlaceKey(region, subRegion, name, key);
    const int64_t index = IndexOf(key);
    if (index < 0)
        return false;
    Read(FEntries[static_cast<size_t>(index)], origin);
    return true;
}

const TPlaceOrigin* TOriginTable::Find(int32_t region, int32_t subRegion,
                                       std::string_view name) const {
    std::string key;
    PlaceKey(region, subRegion, name, key);
    return FindKey(key);
}

const TPlaceOrigin* TOriginTable::FindKey(std::string_view key) const {
    const int64_t index = IndexOf(key);
    return index < 0 ? nullptr : &Load(FEntries[static_cast<size_t>(index)]);
}

void TOriginTable::Set(TPlaceOrigin origin) {
    std::string key;
    PlaceKey(origin.Region, origin.SubRegion, origin.Name, key);
    int64_t index = IndexOf(key);
    if (index < 0) {
        AddEntry(key, 0, 0);
        index = static_cast<int64_t>(FEntries.size() - 1);
    }
    TEntry& entry = FEntries[static_cast<size_t>(index)];
    // An entry made just above is unchanged and has an empty range, so there is nothing to take a
    // station from. One that was set before or read from a line has an origin to load.
    if (entry.Changed || entry.Begin != entry.End) {
        if (const std::string& station = Load(entry)[ofStation]; KeepsStation(origin, station))
            origin[ofStation] = station;
    }
    entry.Changed = true;
    entry.Origin = static_cast<int64_t>(FOrigins.size());
    // The origin replaced stays in FOrigins: a pointer Find gave out earlier still holds but shows
    // the old origin.
    FOrigins.push_back(std::move(origin));
}

void TOriginTable::ForEachField(TOriginField field,
                                const std::function<void(int32_t, int32_t, const std::string&,
                                                         const std::string&)>& visit) const {
    std::vector<std::string_view> fields;
    // No more of a line is split than the columns asked for.
    const size_t most = static_cast<size_t>(std::max(
                            {FRegionColumn, FSubRegionColumn, FNameColumn, FColumns[field]})) +
                        2;
    for (const TEntry& entry : FEntries) {
        // An origin already in fields is taken from there, because a set entry or a kept station
        // differs from the line in the file.
        if (entry.Origin >= 0) {
            const TPlaceOrigin& o = FOrigins[static_cast<size_t>(entry.Origin)];
            visit(o.Region, o.SubRegion, o.Name, o[field]);
            continue;
        }
        SplitTabs(std::string_view(FText).substr(entry.Begin, entry.End - entry.Begin), fields,
                  most);
        int32_t region = 0;
        int32_t subRegion = 0;
        TryStrToInt(TrimControl(FieldAt(fields, FRegionColumn)), region);
        TryStrToInt(TrimControl(FieldAt(fields, FSubRegionColumn)), subRegion);
        visit(region, subRegion, ReadAnsi(FieldAt(fields, FNameColumn)),
              Unescape(FieldAt(fields, FColumns[field])));
    }
}

// Reads each line not yet loaded and keeps it, so afterwards the whole table is held as fields
// too. ForEachField avoids that when one field will do.
std::vector<const TPlaceOrigin*> TOriginTable::All() const {
    std::vector<const TPlaceOrigin*> all;
    all.reserve(FEntries.size());
    for (const TEntry& entry : FEntries)
        all.push_back(&Load(entry));
    return all;
}

std::string TOriginTable::Appended() const {
    std::string out;
    // The file's own line of a changed place is left standing. The line added after it wins when
    // the file is read again, and it carries the kept station already, as Set filled it in.
    for (const TEntry& entry : FEntries)
        if (entry.Changed)
            AppendOriginLine(out, Load(entry));
    return out;
}

std::string TOriginTable::Format(std::string_view source) const {
    std::string out;
    Format(source, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

void TOriginTable::Format(std::string_view source,
                          const std::function<void(std::string_view)>& put) const {
    // Given away in pieces of some megabytes: a large file is never held whole a second time.
    constexpr size_t kPiece = size_t(4) << 20;
    std::string out = OriginHeaderLine();
    // The extra 64 KiB take the line that carries the buffer past the limit, so that it seldom has
    // to grow.
    out.reserve(kPiece + (size_t(1) << 16));
    // A source may hold the same key on more than one line; the origin goes out with the first of
    // them.
    std::vector<bool> written(FEntries.size(), false);
    size_t next = 0; // the entry expected next: a file written by Format follows the source
    std::string key;
    // Byte 26 (Ctrl-Z) ends a source, as it does for the build.
    TLineSplitter lines(source.substr(0, source.find('\x1A')), TLineBreaks::CrOrLf);
    // With no entries the source is not walked at all, and the header line alone is written.
    for (std::string_view line; !FEntries.empty() && lines.Next(line);) {
        if (!SourceLineKey(line, key))
            continue;
        size_t index;
        // While the entries stand in the order of the source, one comparison finds each of them.
        // After a mismatch the hash table is asked, and the guess goes on from the entry it found.
        if (next < FEntries.size() && KeyOf(FEntries[next]) == key) {
            index = next;
        } else {
            const int64_t found = IndexOf(key);
            if (found < 0)
                continue;
            index = static_cast<size_t>(found);
        }
        next = index + 1;
        if (written[index])
            continue;
        written[index] = true;
        const TEntry& entry = FEntries[index];
        // A line is copied only when it is still the whole truth about its place and its columns
        // are those of the header written above; under other columns its fields would land beneath
        // the wrong names.
        if (!entry.Changed && !entry.Resolved && FCurrentColumns) {
            out.append(FText, entry.Begin, entry.End - entry.Begin);
            out += '\n';
        } else {
            AppendOriginLine(out, Load(entry));
        }
        if (out.size() >= kPiece) {
            // The bytes are cleared right after the call, so put has to use or copy them before it
            // returns.
            put(out);
            out.clear();
        }
    }
    // Gives the remainder, which is just the header line when no place matched and may be empty
    // when the last line filled a piece.
    put(out);
}

} // namespace norvanta
