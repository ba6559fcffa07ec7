/*
 * Compares two location databases place by place and writes the differences as text. LoadForDiff
 * reads both tables, DiffPlaces pairs their places and gives the differences as indexes into them,
 * and the text and summary functions look those indexes up again, so they need the same two
 * tables. One field number ties the steps together: it picks the field's name, its threshold, its
 * bit in a change's mask and its slot in the counts.
 */
#include "actions/DatabaseDiff.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/NumberText.h"
#include "base/Strings.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>

namespace norvanta {

namespace {

// Indexed by field number. Value i of RecordValue is field i + 3, so "latitude" (3) goes with
// value 0 and "dry-bulb-range" (13) with value 10; moving a name alone would mislabel changes and
// apply thresholds to the wrong value.
constexpr const char* kFieldNames[kDiffFields] = {"",
                                                  "",
                                                  "name",
                                                  "latitude",
                                                  "longitude",
                                                  "time-zone",
                                                  "altitude",
                                                  "cooling-dry-bulb",
                                                  "cooling-wet-bulb",
                                                  "heating",
                                                  "wind-speed",
                                                  "max-dry-bulb",
                                                  "min-dry-bulb",
                                                  "dry-bulb-range"};

// The fields in which two records of one place differ by at least their thresholds.
uint32_t ChangedFields(const TLocationRecord& a, const TLocationRecord& b,
                       const TDiffThresholds& thresholds) {
    uint32_t fields = 0;
    // The name takes no threshold: any inequality sets bit 2.
    if (a.PlaceName != b.PlaceName)
        fields |= 1u << 2;
    for (int i = 0; i < 11; ++i) {
        const float x = RecordValue(a, i), y = RecordValue(b, i);
        // Equal values must leave here: with a threshold of 0 their step of 0 would count as a
        // change, and two equal infinities would give a NaN step.
        if (x == y || (std::isnan(x) && std::isnan(y)))
            continue;
        // NaN against a number is a change whatever the threshold.
        const double step = std::fabs(static_cast<double>(y) - static_cast<double>(x));
        // The threshold is inclusive: 10 against 10.5 with a threshold of 0.5 is a change.
        if (std::isnan(step) || step >= thresholds[i + 3])
            fields |= 1u << (i + 3);
    }
    return fields;
}

struct TRegionCounts {
    int64_t Added = 0, Removed = 0, Changed = 0;
    std::array<int64_t, kDiffFields> Fields{};
};

// One changed place counts under each field that changed, so the numbers in brackets can add up to
// more than the places: "0 added, 0 removed, 1 changed (latitude 1, heating 1)". Fields without a
// change are left out, and the brackets too when no field is left.
void AppendCounts(std::string& out, const TRegionCounts& c) {
    out += std::to_string(c.Added) + " added, " + std::to_string(c.Removed) + " removed, " +
           std::to_string(c.Changed) + " changed";
    std::string fields;
    for (int f = kFirstDiffField; f < kDiffFields; ++f)
        if (c.Fields[f] > 0)
            fields += (fields.empty() ? "" : ", ") + std::string(kFieldNames[f]) + " " +
                      std::to_string(c.Fields[f]);
    if (!fields.empty())
        out += " (" + fields + ")";
    out += '\n';
}

} // namespace

const char* DiffFieldName(int field) {
    return field >= kFirstDiffField && field < kDiffFields ? kFieldNames[field] : "";
}

// Gives -1 for an unknown name, which callers must test before using it as an index.
int DiffFieldByName(std::string_view name) {
    for (int f = kFirstDiffField; f < kDiffFields; ++f)
        if (SameText(name, kFieldNames[f]))
            return f;
    return -1;
}

// Fields the text does not name keep the threshold they came with, and a field named twice takes
// the last value. Each value is stored as soon as it is read, so the parts before a bad one have
// already taken effect when the error is raised.
void ParseDiffThresholds(std::string_view text, TDiffThresholds& thresholds) {
    // Every part counts, an empty one too ("", "heating=1,").
    for (bool more = true; more;) {
        const size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        more = comma != std::string_view::npos;
        text = more ? text.substr(comma + 1) : std::string_view();
        const size_t eq = part.find('=');
        const int field = DiffFieldByName(part.substr(0, eq));
        float value = 0;
        // The field test refuses both an unknown name (-1) and "name" (2). Written as !(value >=
        // 0), the last test refuses NaN as well as negative values.
        if (eq == std::string_view::npos || field < 3 ||
            TryStrToFloat(part.substr(eq + 1), value) != TFloatResult::Ok || !(value >= 0))
            throw EConvertError(
                "'" + AnsiToUtf8(part) +
                "' is no FIELD=VALUE with a numeric field and a value of 0 or more");
        thresholds[field] = value;
    }
}

std::pair<TPlaceTable, TPlaceTable> LoadForDiff(const TPath& oldPath, const TPath& newPath) {
    // Only the new table is looked up in; its index is built beside the reading of the old one.
    std::future<TPlaceTable> second = std::async(std::launch::async, [&newPath] {
        TPlaceTable table = TPlaceTable::Load(newPath);
        table.BuildIndex();
        return table;
    });
    // If this load throws, the future's destructor still waits for the other thread, which refers
    // to newPath; the old file's error is then the one raised, even when both fail.
    TPlaceTable first = TPlaceTable::Load(oldPath);
    return {std::move(first), second.get()};
}

TDatabaseDiff DiffPlaces(const TPlaceTable& oldTable, const TPlaceTable& newTable,
                         const TDiffThresholds& thresholds) {
    TDatabaseDiff diff;
    const auto& oldPlaces = oldTable.Places();
    const auto& newPlaces = newTable.Places();
    // The old places in file order, each matched with the first new place of its key not yet
    // matched: a place twice in a file is matched occurrence by occurrence, and two files in much
    // the same order are read in much the same order.
    std::vector<bool> taken(newPlaces.size(), false);
    newTable.BuildIndex();
    const std::vector<uint64_t> hashes = oldTable.KeyHashes();
    for (size_t i = 0; i < oldPlaces.size(); ++i) {
        // Asks for a later place's slot early, so that its memory can arrive while the places
        // before it are matched.
        if (i + TPlaceTable::kLookAhead < oldPlaces.size())
            newTable.PrefetchSlot(hashes[i + TPlaceTable::kLookAhead]);
        const int64_t match = newTable.Find(oldPlaces[i].Record, hashes[i], &taken);
        if (match < 0) {
            diff.Removed.push_back(i);
            continue;
        }
        // Marked before the next search, so no new place is matched twice: a key found twice in
        // the old file and once in the new gives one match and one removal.
        taken[match] = true;
        const uint32_t fields =
            ChangedFields(oldPlaces[i].Record, newPlaces[match].Record, thresholds);
        if (fields != 0)
            diff.Changed.push_back({i, static_cast<size_t>(match), fields});
    }
    for (size_t j = 0; j < newPlaces.size(); ++j)
        if (!taken[j])
            diff.Added.push_back(j);
    // Matches were found in old file order; this puts changes in new file order, as Added already
    // is. Each New index occurs once, so there are no ties to order.
    std::sort(diff.Changed.begin(), diff.Changed.end(),
              [](const TPlaceChange& x, const TPlaceChange& y) { return x.New < y.New; });
    return diff;
}

void AppendDiffText(std::string& out, const TPlaceTable& oldTable, const TPlaceTable& newTable,
                    const TDatabaseDiff& diff,
                    const std::function<std::string(const TPlaceChange&)>& label) {
    for (size_t place : diff.Removed)
        out += "- " + oldTable.SourceLine(place) + "\n";
    for (size_t place : diff.Added)
        out += "+ " + newTable.SourceLine(place) + "\n";
    for (const TPlaceChange& change : diff.Changed) {
        const TLocationRecord& r = newTable.Places()[change.New].Record;
        // The region numbers come from the new record but the name from the old, as a changed name
        // is itself listed as old and new text after the colon.
        out += "~ " + std::to_string(r.RegionNumber) + "," + std::to_string(r.SubRegionNumber) +
               "," + AnsiToUtf8(oldTable.Places()[change.Old].Record.PlaceName) +
               (label ? label(change) : std::string()) + ":";
        const char* separator = " ";
        for (int f = kFirstDiffField; f < kDiffFields; ++f) {
            if ((change.Fields & (1u << f)) == 0)
                continue;
            out += separator;
            out += kFieldNames[f];
            out += " " + AnsiToUtf8(oldTable.FieldText(change.Old, f)) + " \xE2\x86\x92 " +
                   AnsiToUtf8(newTable.FieldText(change.New, f));
            separator = ", ";
        }
        out += '\n';
    }
}

void AppendDiffSummary(std::string& out, const TPlaceTable& oldTable, const TPlaceTable& newTable,
                       const TDatabaseDiff& diff) {
    // Ordered by region number, which sets the order of the lines; a region gets an entry, and so
    // a line, only once a difference is counted in it.
    std::map<int32_t, TRegionCounts> regions;
    TRegionCounts total;
    for (size_t place : diff.Removed)
        ++regions[oldTable.Places()[place].Record.RegionNumber].Removed;
    for (size_t place : diff.Added)
        ++regions[newTable.Places()[place].Record.RegionNumber].Added;
    for (const TPlaceChange& change : diff.Changed) {
        TRegionCounts& c = regions[newTable.Places()[change.New].Record.RegionNumber];
        ++c.Changed;
        for (int f = kFirstDiffField; f < kDiffFields; ++f)
            if (change.Fields & (1u << f))
                ++c.Fields[f];
    }
    for (const auto& [region, counts] : regions) {
        out += "region " + std::to_string(region) + ": ";
        AppendCounts(out, counts);
        total.Added += counts.Added;
        total.Removed += counts.Removed;
        total.Changed += counts.Changed;
        for (int f = 0; f < kDiffFields; ++f)
            total.Fields[f] += counts.Fields[f];
    }
    // Written even when nothing differs, as "total: 0 added, 0 removed, 0 changed".
    out += "total: ";
    AppendCounts(out, total);
}

} // namespace norvanta
