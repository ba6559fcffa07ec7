// The work of "Export design days": places as EnergyPlus design days (data/DesignDays), their
// record's values completed from their origin (data/OriginFile) where the source carried more:
// the coldest and hottest month, the coincident winds and their directions, the values at other
// percentiles. norvanta-db export and the Select Location dialog share it.
#pragma once

#include "base/Path.h"
#include "data/DesignDays.h"
#include "data/DesignTable.h"
#include "data/LocationRecord.h"
#include "data/OriginFile.h"

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace norvanta {

// The writer's place for `record` with its origin (nullptr: none known). The place's own values
// stand for its own percentiles (the origin's heating and cooling percentile; 99.6 and 0.4 when it
// names none); another percentile comes from the origin's column for it. Returns false, with
// `why` (UTF-8) naming the value and the reason, when the origin does not carry it.
bool DesignDayPlaceOf(const TLocationRecord& record, const TPlaceOrigin* origin,
                      const TPercentiles& percentiles, TDesignDayPlace& place, std::string& why);

// Writes the design days of places handed to it one by one, in the order given: the file's header
// first, then each place that can be written. The origins are looked up as the places come, and
// runs of places are made into text on several threads. A place whose percentile cannot be had is
// left out and its refusal kept ("NAME (R,S): why", UTF-8).
class TDesignDayExporter {
public:
    // `write` receives the text in order, in pieces of up to a few megabytes; what it raises
    // leaves Add or Finish.
    TDesignDayExporter(const TOriginTable& origins, TPercentiles percentiles,
                       std::function<void(std::string_view)> write);
    void Add(const TLocationRecord& record);
    // Writes what is still held; call once, after the last Add.
    void Finish();

    size_t Exported() const { return FExported; }
    const std::vector<std::string>& Refused() const { return FRefused; }

private:
    // A run of places and, once started, the threads making their text, a part each. While one
    // run is made into text, the next is gathered.
    struct TRun {
        std::vector<TDesignDayPlace> Places;
        std::vector<std::string> Parts;
        std::vector<std::jthread> Workers;
    };
    void Start(TRun& run);
    void Write(TRun& run);

    const TOriginTable& FOrigins;
    TPlaceOrigin FOrigin; // the origin of the place being added, read afresh for each
    TPercentiles FPercentiles;
    std::function<void(std::string_view)> FWrite;
    size_t FExported = 0;
    std::vector<std::string> FRefused;
    bool FHeaderWritten = false;
    TRun FRuns[2];
    int FGathering = 0; // the run Add fills
};

// The origins of the places of a program folder: its Norvanta.origin, or none when there is no
// such file. A file that exists but cannot be read raises EInOutError naming it; lines that
// cannot be used are passed over (data/OriginFile).
TOriginTable ReadOriginsOf(const TPath& originFile);

// Writes `text` to `path` as a new file renamed into place, so a reader never sees half of it
// and a failure leaves the old file as it was. Raises EInOutError with the reason and the file.
void WriteDesignDayFile(const TPath& path, const std::string& text);

// A file name for the place's design days: its name with the characters a file name cannot
// hold ("/", NUL, control characters) made blanks, and ".ddy" after it.
std::string DesignDayFileName(const std::string& ansiPlaceName);

} // namespace norvanta
