/*
 * Searches by name or by distance offer their candidates to a bounded heap, which holds no more
 * than the requested number, and return the survivors best first. A name search on a database
 * splits the records among threads, each with its own heap, and merges the heaps afterwards.
 * Searches of source files and nearest-place searches run on one thread through ReadPlaces, which
 * turns either kind of file into a stream of records. Full records are copied or decoded late,
 * once a candidate's rank has earned it a place.
 */
#include "actions/PlaceLookup.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/NumberText.h"
#include "base/Parallel.h"
#include "data/LocationFile.h"
#include "data/NameMatch.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "data/SpatialIndex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace norvanta {

namespace {

bool IsDatabaseName(const TPath& file) {
    // The length test comes first because size() - 4 would wrap round for a shorter name.
    return file.size() >= 4 && AnsiSameText(file.substr(file.size() - 4), ".wdb");
}

// Keeps the best `count` of what is offered, by `before`; Sorted gives them best first.
template <typename T, typename Before> class TBest {
public:
    TBest(std::size_t count, Before before) : FCount(count), FBefore(before) {}

    // True when `item` would be kept: worth building before Offer.
    bool Wanted(const auto& key) const {
        // FBefore serves as the heap's "less", so the front is the worst item kept. With a count
        // of 2 and distances 3 and 5 held, 4 is wanted because it comes before 5, and 7 is not. A
        // count of 0 wants nothing.
        return FItems.size() < FCount || (FCount > 0 && FBefore(key, FItems.front()));
    }
    void Offer(T item) {
        // A full heap gives up its worst item first. Callers ask Wanted beforehand: Offer does not
        // compare, and with a count of 0 it would pop from an empty heap.
        if (FItems.size() == FCount) {
            std::pop_heap(FItems.begin(), FItems.end(), FBefore);
            FItems.pop_back();
        }
        FItems.push_back(std::move(item));
        std::push_heap(FItems.begin(), FItems.end(), FBefore);
    }
    std::vector<T> Sorted() && {
        // Sorting ends the heap order and the items are moved out, hence the call on an expiring
        // object only.
        std::sort_heap(FItems.begin(), FItems.end(), FBefore);
        return std::move(FItems);
    }

private:
    std::size_t FCount;
    Before FBefore;
    std::vector<T> FItems;
};

} // namespace

// One record object is refilled for every place, so `each` must copy whatever it wants to keep
// after it returns.
void ReadPlaces(const TPath& file, const std::function<void(const TLocationRecord&)>& each) {
    TLocationRecord record;
    if (IsDatabaseName(file)) {
        TLocationFile database = TLocationFile::Open(file);
        while (database.ReadNext(record))
            each(record);
        return;
    }
    auto reader = TSourceReader::OpenFile(file);
    std::string line;
    TStrings fields;
    int64_t lineNumber = 0;
    while (reader->ReadLine(line)) {
        // Counted before blank lines are skipped, so that the number in an error is the line's
        // number in the file.
        ++lineNumber;
        SplitFields(line, ',', fields);
        if (fields.empty())
            continue;
        // Only the conversion is covered: an exception raised by `each` passes through without a
        // file and line being added.
        try {
            FieldsToRecord(fields, record);
        } catch (Exception& e) {
            e.SetContext(file + ", line " + std::to_string(lineNumber));
            throw;
        }
        each(record);
    }
}

namespace {

// Records read at a time by each thread of a database search: 336 KiB, held in the core's cache.
constexpr int64_t kSearchBlock = 4096;
// Fewer records a thread than this cost less on one thread than a thread costs.
constexpr int64_t kSearchRecordsPerThread = 65536;

auto FoundBefore = [](const auto& a, const auto& b) { return RankedBefore(a.Hit, b.Hit); };

// The places of a database whose names fit, the records shared out between the cores: each
// thread reads its share in blocks, folds each name once, and copies the bytes of a record only
// while it is among the best of its share; only the records kept in the end are decoded.
std::vector<TLocationRecord> FindInDatabase(const TPath& file, const TNameQuery& query,
                                            std::size_t count) {
    struct TFound {
        TNameHit Hit;
        std::array<unsigned char, kLocationRecordSize> Bytes;
    };
    using TKept = TBest<TFound, decltype(FoundBefore)>;
    TLocationFile database = TLocationFile::OpenReadOnly(file);
    const int64_t records = database.Count();
    // For example, 200,000 records give 3 parts if there are that many cores, and 50,000 give 0,
    // raised to 1.
    const unsigned parts = static_cast<unsigned>(std::clamp<int64_t>(
        records / kSearchRecordsPerThread, 1, static_cast<int64_t>(UsableCores())));
    // Each part writes only to its own element, so the heaps need no lock.
    std::vector<TKept> kept(parts, TKept(count, FoundBefore));
    InNumberedParts(
        static_cast<std::size_t>(records), parts,
        [&](unsigned part, std::size_t begin, std::size_t end) {
            std::vector<unsigned char> block(kSearchBlock * kLocationRecordSize);
            TFoldedName name;
            for (int64_t first = static_cast<int64_t>(begin); first < static_cast<int64_t>(end);) {
                const int64_t wanted = std::min(kSearchBlock, static_cast<int64_t>(end) - first);
                const int64_t got = database.ReadEncoded(first, wanted, block.data());
                for (int64_t k = 0; k < got; ++k) {
                    const unsigned char* bytes = block.data() + k * kLocationRecordSize;
                    const std::string_view ansi = EncodedPlaceName(bytes);
                    if (!query.MayFit(ansi))
                        continue;
                    name.Assign(ansi);
                    if (auto score = query.Match(name)) {
                        // The position counts from the start of the file, not of the share, so
                        // hits from different threads rank against each other correctly. The bytes
                        // stay empty until Wanted, which looks at the hit alone, has agreed.
                        TFound found{
                            {static_cast<std::size_t>(first + k), *score, name.Text().size()}, {}};
                        if (kept[part].Wanted(found)) {
                            std::memcpy(found.Bytes.data(), bytes, kLocationRecordSize);
                            kept[part].Offer(found);
                        }
                    }
                }
                // Without this stop, a read that returns nothing would leave `first` where it is
                // and repeat for ever.
                if (got < wanted)
                    break; // the file was cut short while it was read
                first += got;
            }
        });
    // Merging loses nothing: a record among the best `count` of the file is also among the best
    // `count` of its own share.
    TKept best(count, FoundBefore);
    for (TKept& share : kept) {
        for (TFound& found : std::move(share).Sorted()) {
            if (best.Wanted(found))
                best.Offer(found);
        }
    }
    std::vector<TLocationRecord> places;
    for (const TFound& found : std::move(best).Sorted())
        places.push_back(DecodeLocationRecord(found.Bytes.data()));
    return places;
}

} // namespace

std::vector<TLocationRecord> FindPlacesByName(const TPath& file, std::string_view ansiQuery,
                                              std::size_t count) {
    if (IsDatabaseName(file))
        return FindInDatabase(file, TNameQuery(ansiQuery), count);
    return FindPlacesByName(
        [&file](const std::function<void(const TLocationRecord&)>& each) {
            ReadPlaces(file, each);
        },
        ansiQuery, count);
}

std::vector<TLocationRecord> FindPlacesByName(const TPlaceReader& read, std::string_view ansiQuery,
                                              std::size_t count) {
    const TNameQuery query(ansiQuery);
    struct TFound {
        TNameHit Hit;
        TLocationRecord Record;
    };
    TBest<TFound, decltype(FoundBefore)> best(count, FoundBefore);
    TFoldedName name;
    std::size_t index = 0;
    read([&](const TLocationRecord& record) {
        // Taken before the name is tested, so that places that do not fit still count towards the
        // position.
        const std::size_t at = index++;
        if (!query.MayFit(record.PlaceName))
            return;
        name.Assign(record.PlaceName);
        if (auto score = query.Match(name)) {
            TFound found{{at, *score, name.Text().size()}, {}};
            if (best.Wanted(found)) {
                // The reference is good only during this call, so the record is copied here, once
                // it is known to be kept.
                found.Record = record;
                best.Offer(std::move(found));
            }
        }
    });
    std::vector<TLocationRecord> places;
    for (TFound& found : std::move(best).Sorted())
        places.push_back(std::move(found.Record));
    return places;
}

std::vector<TNearPlace> FindNearestPlaces(const TPath& file, double latitude, double longitude,
                                          std::size_t count) {
    struct TFound {
        TNeighbour Neighbour;
        TLocationRecord Record;
    };
    const auto before = [](const TFound& a, const TFound& b) {
        return a.Neighbour.Km < b.Neighbour.Km ||
               (a.Neighbour.Km == b.Neighbour.Km && a.Neighbour.Index < b.Neighbour.Index);
    };
    TBest<TFound, decltype(before)> best(count, before);
    std::size_t index = 0;
    ReadPlaces(file, [&](const TLocationRecord& record) {
        const double km = GreatCircleKm(latitude, longitude, record.Latitude, record.Longitude);
        TFound found{{index, km}, {}};
        // A distance that is not a number compares false with everything, which would upset the
        // heap's order, and a heap not yet full would accept it.
        if (!std::isnan(km) && best.Wanted(found)) {
            found.Record = record;
            best.Offer(std::move(found));
        }
        // Counts the places left out too, so that ties go by position in the file.
        ++index;
    });
    std::vector<TNearPlace> places;
    for (TFound& found : std::move(best).Sorted())
        places.push_back({found.Neighbour.Km, std::move(found.Record)});
    return places;
}

std::string PlaceSourceLine(const TLocationRecord& r) {
    std::string out = std::to_string(r.RegionNumber);
    out += ',';
    out += std::to_string(r.SubRegionNumber);
    out += ',';
    out += r.PlaceName;
    // The order is that of the source's columns, fields 4 to 14; changing it would put values
    // under the wrong column when the line is read again.
    for (float v :
         {r.Latitude, r.Longitude, r.TimeZone, r.Altitude, r.CoolingDryBulb, r.CoolingWetBulb,
          r.HeatingTemperature, r.WindSpeed, r.MaxDryBulb, r.MinDryBulb, r.DryBulbRange}) {
        out += ',';
        out += FloatToShortText(v);
    }
    out += "\r\n";
    return out;
}

} // namespace norvanta
