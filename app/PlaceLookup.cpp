#include "app/PlaceLookup.h"

#include "data/Ansi.h"
#include "data/Errors.h"
#include "data/LocationFile.h"
#include "data/NameMatch.h"
#include "data/NumberText.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "data/SpatialIndex.h"

#include <algorithm>
#include <cmath>

namespace norvanta {

namespace {

bool IsDatabaseName(const TPath& file) {
    return file.size() >= 4 && AnsiSameText(file.substr(file.size() - 4), ".wdb");
}

// Keeps the best `count` of what is offered, by `before`; Sorted gives them best first.
template <typename T, typename Before> class TBest {
public:
    TBest(std::size_t count, Before before) : FCount(count), FBefore(before) {}

    // True when `item` would be kept: worth building before Offer.
    bool Wanted(const auto& key) const {
        return FItems.size() < FCount || (FCount > 0 && FBefore(key, FItems.front()));
    }
    void Offer(T item) {
        if (FItems.size() == FCount) {
            std::pop_heap(FItems.begin(), FItems.end(), FBefore);
            FItems.pop_back();
        }
        FItems.push_back(std::move(item));
        std::push_heap(FItems.begin(), FItems.end(), FBefore);
    }
    std::vector<T> Sorted() && {
        std::sort_heap(FItems.begin(), FItems.end(), FBefore);
        return std::move(FItems);
    }

private:
    std::size_t FCount;
    Before FBefore;
    std::vector<T> FItems;
};

} // namespace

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
        ++lineNumber;
        SplitFields(line, ',', fields);
        if (fields.empty())
            continue;
        try {
            FieldsToRecord(fields, record);
        } catch (Exception& e) {
            e.SetContext(file + ", line " + std::to_string(lineNumber));
            throw;
        }
        each(record);
    }
}

std::vector<TLocationRecord> FindPlacesByName(const TPath& file, std::string_view ansiQuery,
                                              std::size_t count) {
    struct TFound {
        TNameHit Hit;
        TLocationRecord Record;
    };
    const auto before = [](const TFound& a, const TFound& b) { return RankedBefore(a.Hit, b.Hit); };
    TBest<TFound, decltype(before)> best(count, before);
    const TNameQuery query(ansiQuery);
    std::string folded;
    std::size_t index = 0;
    ReadPlaces(file, [&](const TLocationRecord& record) {
        folded.clear();
        AppendFoldedName(record.PlaceName, folded);
        if (auto score = query.Match(folded)) {
            TFound found{{index, *score, folded.size()}, {}};
            if (best.Wanted(found)) {
                found.Record = record;
                best.Offer(std::move(found));
            }
        }
        ++index;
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
        if (!std::isnan(km) && best.Wanted(found)) {
            found.Record = record;
            best.Offer(std::move(found));
        }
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
