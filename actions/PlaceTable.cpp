/*
 * Holds the places of a file as records and finds them by key through a hash index. A source is
 * kept as its whole text, with each place remembering the offsets of its line, so that exact text
 * and full numbers can be taken from it later; a database has records only and formats its text on
 * demand. The index is an open-addressed table of slots built from the key hashes, and a lookup
 * confirms each candidate against the record itself. Lines are read by a fast parser first, and
 * the slower one that raises exact errors is used when that refuses.
 */
#include "actions/PlaceTable.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/HugePages.h"
#include "base/NumberText.h"
#include "data/LocationFile.h"
#include "data/PlaceSet.h"
#include "data/SourceLine.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <cmath>

namespace norvanta {

namespace {

// A slot of the place index: the upper half of the key's hash, and the place + 1 (0: free).
constexpr uint64_t kSlotHash = ~uint64_t(0xFFFFFFFF);

bool IsDatabaseName(const TPath& path) {
    return path.size() >= 4 && AnsiSameText(std::string_view(path).substr(path.size() - 4), ".wdb");
}

// Entry i is source field 3 + i, counted from 0: latitude is field 3 and the dry-bulb range field
// 13. Parsing, formatting and FieldText all rely on this order.
float TLocationRecord::*const kValues[] = {
    &TLocationRecord::Latitude,           &TLocationRecord::Longitude,
    &TLocationRecord::TimeZone,           &TLocationRecord::Altitude,
    &TLocationRecord::CoolingDryBulb,     &TLocationRecord::CoolingWetBulb,
    &TLocationRecord::HeatingTemperature, &TLocationRecord::WindSpeed,
    &TLocationRecord::MaxDryBulb,         &TLocationRecord::MinDryBulb,
    &TLocationRecord::DryBulbRange};

} // namespace

namespace {

// The first `count` fields of the line, blanks at their start removed; false for a line with
// fewer.
bool SplitFirstFields(std::string_view line, std::string_view* fields, int count) {
    line = TrimControl(line);
    size_t pos = 0;
    for (int k = 0; k < count; ++k) {
        // After the last field `pos` is one past the end, which tells a missing field from an
        // empty one: "1,2" has no third field and is refused, while "1,2," has an empty third
        // field.
        if (pos > line.size())
            return false;
        const size_t comma = line.find(',', pos);
        fields[k] = TrimLeftControl(line.substr(pos, comma - pos));
        pos = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
    }
    return true;
}

} // namespace

bool TryLineToKey(std::string_view line, int32_t& region, int32_t& subRegion,
                  std::string_view& name) {
    std::string_view fields[3];
    if (!SplitFirstFields(line, fields, 3) || !TryStrToInt(fields[0], region) ||
        !TryStrToInt(fields[1], subRegion))
        return false;
    name = fields[2].substr(0, kPlaceNameMax);
    return true;
}

// A refused line may leave the record partly overwritten, so callers must discard or refill it.
// Fields after the last one needed are ignored.
bool TryLineToRecord(std::string_view line, TLocationRecord& record, bool keysOnly) {
    std::string_view fields[14];
    if (!SplitFirstFields(line, fields, keysOnly ? 3 : 14) ||
        !TryStrToInt(fields[0], record.RegionNumber) ||
        !TryStrToInt(fields[1], record.SubRegionNumber))
        return false;
    record.PlaceName.assign(fields[2].substr(0, kPlaceNameMax));
    // Cleared so that a record used before does not keep the numbers of another place.
    for (int i = 0; i < 11 && keysOnly; ++i)
        record.*kValues[i] = 0;
    for (int i = 0; i < 11 && !keysOnly; ++i)
        if (TryStrToFloat(fields[3 + i], record.*kValues[i]) != TFloatResult::Ok)
            return false;
    return true;
}

TLocationRecord LineToRecord(std::string_view line, const std::string& fileName, int64_t number) {
    TLocationRecord record;
    try {
        TStrings fields;
        SplitFields(line, ',', fields);
        FieldsToRecord(fields, record);
    } catch (Exception& e) {
        e.SetContext(fileName + ", line " + std::to_string(number));
        throw;
    }
    return record;
}

// `value` must be 0 to 10; it is not checked.
float RecordValue(const TLocationRecord& record, int value) {
    return record.*kValues[value];
}

std::string PlaceKeyOf(const TLocationRecord& record) {
    std::string key;
    PlaceKey(record.RegionNumber, record.SubRegionNumber, record.PlaceName, key);
    return key;
}

uint64_t PlaceKeyHash(std::string_view key) {
    return TPlaceSet::Hash(key);
}

bool SamePlace(const TLocationRecord& a, const TLocationRecord& b) {
    if (a.RegionNumber != b.RegionNumber || a.SubRegionNumber != b.SubRegionNumber)
        return false;
    auto name = [](const std::string& n) {
        // Cut first and trimmed second, so blanks that the cut leaves at the end do not make two
        // names differ.
        return TrimControl(std::string_view(n).substr(0, std::min(n.size(), kPlaceNameMax)));
    };
    return AnsiSameText(name(a.PlaceName), name(b.PlaceName));
}

bool SameValues(const TLocationRecord& a, const TLocationRecord& b) {
    if (a.RegionNumber != b.RegionNumber || a.SubRegionNumber != b.SubRegionNumber ||
        a.PlaceName != b.PlaceName)
        return false;
    for (int i = 0; i < 11; ++i) {
        const float x = RecordValue(a, i), y = RecordValue(b, i);
        // Two values that are not numbers count as equal, although the language compares them as
        // different.
        if (x != y && !(std::isnan(x) && std::isnan(y)))
            return false;
    }
    return true;
}

TPlaceTable TPlaceTable::Load(const TPath& path) {
    if (IsDatabaseName(path)) {
        TLocationFile file = TLocationFile::Open(path);
        TPlaceTable table;
        table.FFileName = path;
        table.FDatabase = true;
        std::vector<TLocationRecord> records = file.ReadAll();
        table.FPlaces.resize(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            table.FPlaces[i].Record = std::move(records[i]);
            // Begin and End stay 0: a database place has no text to point into.
            table.FPlaces[i].Line = static_cast<int64_t>(i) + 1;
        }
        return table;
    }
    std::string text;
    if (int err = ReadWholeFile(path, text); err != 0)
        throw EInOutError::FromErrno(err, path);
    return FromSource(std::move(text), path);
}

TPlaceTable TPlaceTable::FromSource(std::string text, std::string fileName, TSourceRead read) {
    TPlaceTable table;
    table.FFileName = std::move(fileName);
    table.FText = std::move(text);
    table.FKeysOnly = read == TSourceRead::Keys;
    // A guess of 64 bytes a line, to avoid moving the entries as the table grows: 6,400,000 bytes
    // reserve room for 100,001 places. A wrong guess costs only memory or time.
    ReserveLarge(table.FPlaces, table.FText.size() / 64 + 1);
    TStrings fields;
    // Taken after the text has moved into the table, since the offsets stored below refer to
    // FText.
    const std::string_view all = table.FText;
    ForEachLine(all, [&](size_t begin, size_t end, int64_t number) {
        const std::string_view line = all.substr(begin, end - begin);
        if (TrimControl(line).empty())
            return;
        TPlaceEntry place;
        if (table.FKeysOnly) {
            if (!TryLineToRecord(line, place.Record, true))
                return;
        } else
            try {
                // The fast parser does not say what is wrong with a line. A line it refuses is
                // converted again the slow way, which raises the error or fills the record.
                if (!TryLineToRecord(line, place.Record, false)) {
                    SplitFields(line, ',', fields);
                    FieldsToRecord(fields, place.Record);
                }
            } catch (Exception& e) {
                e.SetContext(table.FFileName + ", line " + std::to_string(number));
                throw;
            }
        place.Line = number;
        place.Begin = begin;
        place.End = end;
        table.FPlaces.push_back(std::move(place));
    });
    return table;
}

TLocationRecord TPlaceTable::WholeRecord(size_t place) const {
    const TPlaceEntry& p = FPlaces[place];
    if (!FKeysOnly)
        return p.Record;
    // The stored record has zeros for its numbers, so the line is converted anew at each call.
    return LineToRecord(std::string_view(FText).substr(p.Begin, p.End - p.Begin), FFileName,
                        p.Line);
}

std::string TPlaceTable::SourceLine(size_t place) const {
    const TPlaceEntry& p = FPlaces[place];
    if (!FDatabase)
        return FText.substr(p.Begin, p.End - p.Begin);
    std::string line = std::to_string(p.Record.RegionNumber) + "," +
                       std::to_string(p.Record.SubRegionNumber) + "," + p.Record.PlaceName;
    for (int i = 0; i < 11; ++i)
        line += "," + FloatToShortText(RecordValue(p.Record, i));
    return line;
}

std::string TPlaceTable::FieldText(size_t place, int field) const {
    const TPlaceEntry& p = FPlaces[place];
    if (FDatabase) {
        if (field == 0)
            return std::to_string(p.Record.RegionNumber);
        if (field == 1)
            return std::to_string(p.Record.SubRegionNumber);
        if (field == 2)
            return p.Record.PlaceName;
        return FloatToShortText(RecordValue(p.Record, field - 3));
    }
    TStrings fields;
    SplitFields(std::string_view(FText).substr(p.Begin, p.End - p.Begin), ',', fields);
    // A line with too few fields gives an empty text for those it lacks.
    return static_cast<size_t>(field) < fields.size() ? std::string(TrimControl(fields[field]))
                                                      : std::string();
}

namespace {

// The hash of the record's place key; `key` is room for the key, reused from call to call.
uint64_t KeyHash(const TLocationRecord& r, std::string& key) {
    PlaceKey(r.RegionNumber, r.SubRegionNumber, r.PlaceName, key);
    return PlaceKeyHash(key);
}

} // namespace

std::vector<uint64_t> TPlaceTable::KeyHashes() const {
    std::vector<uint64_t> hashes;
    ReserveLarge(hashes, FPlaces.size());
    std::string key;
    for (const TPlaceEntry& place : FPlaces)
        hashes.push_back(KeyHash(place.Record, key));
    return hashes;
}

void TPlaceTable::BuildIndex() const {
    // Filled from a const method without a lock, so a table shared between threads needs its index
    // built before they start looking places up.
    if (!FSlots.empty())
        return;
    // Twice as many slots as places (at least 1,024), so that a probe is as a rule one read.
    size_t size = 1024;
    // The size stays a power of two so that a mask can replace a division: 3,000 places get 8,192
    // slots. At least half the slots remain free, which is what ends the probe for an absent key.
    while (size < FPlaces.size() * 2)
        size *= 2;
    ReserveLarge(FSlots, size);
    FSlots.assign(size, 0);
    const size_t mask = size - 1;
    const std::vector<uint64_t> hashes = KeyHashes();
    for (size_t i = 0; i < hashes.size(); ++i) {
        // The slots are read at random: asking for a later place's slot now hides most of the
        // wait for memory.
        if (i + kLookAhead < hashes.size())
            PrefetchSlot(hashes[i + kLookAhead]);
        size_t slot = hashes[i] & mask;
        // A taken slot passes the place on to the next one, wrapping at the end; places of equal
        // hash therefore lie along the probe in the order they were added.
        while (FSlots[slot] != 0)
            slot = (slot + 1) & mask;
        // Place 0 is stored as 1, so that a used slot can never look free.
        FSlots[slot] = (hashes[i] & kSlotHash) | (i + 1);
    }
}

void TPlaceTable::PrefetchSlot(uint64_t hash) const {
    // The index must already be built, because the mask comes from its size. The prefetch is only
    // a hint and changes no result.
    __builtin_prefetch(&FSlots[hash & (FSlots.size() - 1)]);
}

int64_t TPlaceTable::Find(const TLocationRecord& record, const std::vector<bool>* skip) const {
    std::string key;
    return Find(record, KeyHash(record, key), skip);
}

// `hash` must be the hash of this record's own key, since the probe starts from it and passes over
// slots whose upper half differs.
int64_t TPlaceTable::Find(const TLocationRecord& record, uint64_t hash,
                          const std::vector<bool>* skip) const {
    BuildIndex();
    const size_t mask = FSlots.size() - 1;
    // The places of one key were put in file order, so the probe meets them in file order.
    for (size_t slot = hash & mask; FSlots[slot] != 0; slot = (slot + 1) & mask) {
        if ((FSlots[slot] & kSlotHash) != (hash & kSlotHash))
            continue;
        const size_t place = (FSlots[slot] & ~kSlotHash) - 1;
        // Different keys can share the upper half of a hash, so the places themselves are
        // compared. If places 4 and 9 have the same key and `skip` flags 4, the probe goes on and
        // returns 9.
        if (SamePlace(FPlaces[place].Record, record) && !(skip && (*skip)[place]))
            return static_cast<int64_t>(place);
    }
    return -1;
}

} // namespace norvanta
