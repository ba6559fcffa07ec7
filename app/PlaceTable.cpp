#include "app/PlaceTable.h"

#include "data/Ansi.h"
#include "data/Errors.h"
#include "data/LocationFile.h"
#include "data/NumberText.h"
#include "data/PlaceSet.h"
#include "data/SourceLine.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <cmath>

namespace norvanta {

namespace {

bool IsDatabaseName(const TPath& path) {
    return path.size() >= 4 && AnsiSameText(std::string_view(path).substr(path.size() - 4), ".wdb");
}

const float TLocationRecord::*const kValues[] = {
    &TLocationRecord::Latitude,           &TLocationRecord::Longitude,
    &TLocationRecord::TimeZone,           &TLocationRecord::Altitude,
    &TLocationRecord::CoolingDryBulb,     &TLocationRecord::CoolingWetBulb,
    &TLocationRecord::HeatingTemperature, &TLocationRecord::WindSpeed,
    &TLocationRecord::MaxDryBulb,         &TLocationRecord::MinDryBulb,
    &TLocationRecord::DryBulbRange};

} // namespace

float RecordValue(const TLocationRecord& record, int value) {
    return record.*kValues[value];
}

std::string PlaceKeyOf(const TLocationRecord& record) {
    std::string key;
    PlaceKey(record.RegionNumber, record.SubRegionNumber, record.PlaceName, key);
    return key;
}

uint64_t PlaceKeyHash(std::string_view key) {
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (char c : key)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h ^ (h >> 29);
}

bool SameValues(const TLocationRecord& a, const TLocationRecord& b) {
    if (a.RegionNumber != b.RegionNumber || a.SubRegionNumber != b.SubRegionNumber ||
        a.PlaceName != b.PlaceName)
        return false;
    for (int i = 0; i < 11; ++i) {
        const float x = RecordValue(a, i), y = RecordValue(b, i);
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
            table.FPlaces[i].Line = static_cast<int64_t>(i) + 1;
        }
        return table;
    }
    std::string text;
    if (int err = ReadWholeFile(path, text); err != 0)
        throw EInOutError::FromErrno(err, path);
    return FromSource(std::move(text), path);
}

TPlaceTable TPlaceTable::FromSource(std::string text, std::string fileName) {
    TPlaceTable table;
    table.FFileName = std::move(fileName);
    table.FText = std::move(text);
    table.FPlaces.reserve(table.FText.size() / 64 + 1);
    TStrings fields;
    const std::string_view all = table.FText;
    ForEachLine(all, [&](size_t begin, size_t end, int64_t number) {
        const std::string_view line = all.substr(begin, end - begin);
        if (TrimControl(line).empty())
            return;
        TPlaceEntry place;
        try {
            SplitFields(line, ',', fields);
            FieldsToRecord(fields, place.Record);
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
    return static_cast<size_t>(field) < fields.size() ? std::string(TrimControl(fields[field]))
                                                      : std::string();
}

const std::vector<std::pair<uint64_t, uint32_t>>& TPlaceTable::SortedKeys() const {
    Index();
    return FIndex;
}

void TPlaceTable::Index() const {
    if (!FIndex.empty() || FPlaces.empty())
        return;
    FIndex.resize(FPlaces.size());
    std::string key;
    for (size_t i = 0; i < FPlaces.size(); ++i) {
        const TLocationRecord& r = FPlaces[i].Record;
        PlaceKey(r.RegionNumber, r.SubRegionNumber, r.PlaceName, key);
        FIndex[i] = {PlaceKeyHash(key), static_cast<uint32_t>(i)};
    }
    std::sort(FIndex.begin(), FIndex.end());
}

int64_t TPlaceTable::Find(const TLocationRecord& record, size_t occurrence) const {
    Index();
    const std::string key = PlaceKeyOf(record);
    const uint64_t hash = PlaceKeyHash(key);
    auto it =
        std::lower_bound(FIndex.begin(), FIndex.end(), std::pair<uint64_t, uint32_t>{hash, 0});
    // Places of one hash stand in file order; another key of the same hash is passed over.
    for (; it != FIndex.end() && it->first == hash; ++it) {
        if (PlaceKeyOf(FPlaces[it->second].Record) != key)
            continue;
        if (occurrence == 0)
            return it->second;
        --occurrence;
    }
    return -1;
}

} // namespace norvanta
