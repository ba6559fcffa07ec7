/*
 * Turns location records into design-day text and hands it to a writer in the order the records
 * came. Each record becomes a place on the caller's thread and joins the run being gathered. Two
 * runs take turns: when one is full, the other's text is waited for and written, then the full one
 * goes to worker threads while the emptied one gathers. Finish must follow the last Add, because
 * places are still held by then. The remaining functions read the origins, save the text and name
 * the file.
 */
#include "actions/DesignDayExport.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/NumberText.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace norvanta {

namespace {

// Places made into text together, and the threads that share the work.
constexpr size_t kRunPlaces = 8192;
constexpr unsigned kMaxThreads = 8;
// About the text of one place, a little more than most need.
constexpr size_t kPlaceBytes = 4096;

// Empty or unreadable text gives nothing rather than 0, so a missing value cannot pass for a real
// one.
std::optional<double> Number(const std::string& text) {
    float value = 0;
    if (text.empty() || TryStrToFloat(text, value) != TFloatResult::Ok)
        return std::nullopt;
    return value;
}

// A month outside 1 to 12, such as 0 or 13, counts as not given.
std::optional<int> Month(const std::string& text) {
    int32_t month = 0;
    if (!TryStrToInt(text, month) || month < 1 || month > 12)
        return std::nullopt;
    return month;
}

// The percentile the origin gives for the place's own values ("99.0" reads as "99"), or the usual
// one.
std::string OwnPercentile(const TPlaceOrigin* origin, TOriginField field, const char* usual) {
    if (origin == nullptr || (*origin)[field].empty())
        return usual;
    const std::optional<double> value = Number((*origin)[field]);
    if (!value)
        return usual;
    constexpr std::pair<float, const char*> known[] = {
        {99.6f, "99.6"}, {99.0f, "99"}, {0.4f, "0.4"}, {1.0f, "1"}, {2.0f, "2"}};
    // Compared as float because the value was parsed as one: 99.6 read as a float and widened to
    // double differs from the double 99.6. Going back to float loses nothing. A number not listed
    // keeps the origin's own text.
    for (const auto& [number, text] : known)
        if (static_cast<float>(*value) == number)
            return text;
    return (*origin)[field];
}

// The source's file name, or its kind when the origin names no file.
const std::string& SourceName(const TPlaceOrigin& origin) {
    return origin[ofFile].empty() ? origin[ofSource] : origin[ofFile];
}

std::string SourceText(const TPlaceOrigin& origin) {
    std::string text = SourceName(origin);
    std::string details;
    if (!origin[ofEdition].empty())
        details = origin[ofEdition] + " edition";
    if (!origin[ofPeriod].empty())
        details += (details.empty() ? "" : ", ") + std::string("period ") + origin[ofPeriod];
    if (!details.empty())
        text += " (" + details + ")";
    return text;
}

std::string WhyMissing(const TPlaceOrigin* origin, const std::string& what) {
    if (origin == nullptr)
        return "no " + what + ": the place has no known origin to take it from";
    return "no " + what + ": its source " + SourceName(*origin) + " does not carry it";
}

} // namespace

bool DesignDayPlaceOf(const TLocationRecord& record, const TPlaceOrigin* origin,
                      const TPercentiles& percentiles, TDesignDayPlace& place, std::string& why) {
    // Nothing stays from an earlier use of the place; after a false return it is only partly
    // filled and must be dropped.
    place = TDesignDayPlace{};
    place.Name = record.PlaceName;
    place.Latitude = record.Latitude;
    place.Longitude = record.Longitude;
    place.TimeZone = record.TimeZone;
    place.Elevation = record.Altitude;
    place.HeatingWindSpeed = record.WindSpeed;
    place.DryBulbRange = record.DryBulbRange;
    place.MaxDryBulb = record.MaxDryBulb;
    place.MinDryBulb = record.MinDryBulb;

    const auto [heatingColumn, dryColumn, wetColumn] = PercentileFields(percentiles);
    place.HeatingPercentile = percentiles.Heating;
    // Percentiles are compared as text, so the origin's spelling is first brought to a common
    // form: an origin saying "99.0" matches a request for "99", and the record's own value is
    // used.
    if (percentiles.Heating == OwnPercentile(origin, ofHeatingPercentile, "99.6")) {
        place.HeatingDryBulb = record.HeatingTemperature;
    } else if (auto value = origin ? Number((*origin)[heatingColumn]) : std::nullopt) {
        place.HeatingDryBulb = *value;
    } else {
        why = WhyMissing(origin, "heating " + percentiles.Heating + " % value");
        return false;
    }

    place.CoolingPercentile = percentiles.Cooling;
    if (percentiles.Cooling == OwnPercentile(origin, ofCoolingPercentile, "0.4")) {
        place.CoolingDryBulb = record.CoolingDryBulb;
        place.CoolingWetBulb = record.CoolingWetBulb;
    } else {
        std::optional<double> dry = origin ? Number((*origin)[dryColumn]) : std::nullopt;
        std::optional<double> wet = origin ? Number((*origin)[wetColumn]) : std::nullopt;
        // Dry and wet bulb go together: if either is missing the place is refused, so the two
        // never come from different percentiles.
        if (!dry || !wet) {
            why = WhyMissing(origin, "cooling " + percentiles.Cooling + " % values");
            return false;
        }
        place.CoolingDryBulb = *dry;
        place.CoolingWetBulb = *wet;
    }

    if (origin != nullptr) {
        const TPlaceOrigin& o = *origin;
        place.ColdestMonth = Month(o[ofColdestMonth]);
        place.HottestMonth = Month(o[ofHottestMonth]);
        place.HeatingWindDirection = Number(o[ofHeatingWindDirection]);
        place.CoolingWindSpeed = Number(o[ofCoolingWind]);
        place.CoolingWindDirection = Number(o[ofCoolingWindDirection]);
        if (!o[ofStation].empty())
            place.Station = "WMO " + o[ofStation];
        place.Source = SourceText(o);
    }
    return true;
}

TDesignDayExporter::TDesignDayExporter(const TOriginTable& origins, TPercentiles percentiles,
                                       std::function<void(std::string_view)> write)
    : FOrigins(origins), FPercentiles(std::move(percentiles)), FWrite(std::move(write)) {}

void TDesignDayExporter::Add(const TLocationRecord& record) {
    // The origins are looked up here, on one thread: the table reads its lines as they are asked
    // for, and keeps none of them (each place is visited once).
    const TPlaceOrigin* origin =
        FOrigins.FindCopy(record.RegionNumber, record.SubRegionNumber, record.PlaceName, FOrigin)
            ? &FOrigin
            : nullptr;
    std::vector<TDesignDayPlace>& places = FRuns[FGathering].Places;
    std::string why;
    // Filled in place at the end of the run and taken off again on refusal, so a run holds only
    // places that will be written and counted.
    places.emplace_back();
    if (!DesignDayPlaceOf(record, origin, FPercentiles, places.back(), why)) {
        places.pop_back();
        FRefused.push_back(AnsiToUtf8(record.PlaceName) + " (" +
                           std::to_string(record.RegionNumber) + "," +
                           std::to_string(record.SubRegionNumber) + "): " + why);
        return;
    }
    if (places.size() < kRunPlaces)
        return;
    TRun& previous = FRuns[1 - FGathering];
    // Writing the previous run first keeps the output in order and empties that run, which then
    // becomes the one to gather into. It also limits what is held to two runs.
    Write(previous);
    Start(FRuns[FGathering]);
    FGathering = 1 - FGathering;
}

void TDesignDayExporter::Finish() {
    // The run already started goes out before the one still gathering. If no place was ever
    // accepted, not even the header is written.
    Write(FRuns[1 - FGathering]);
    Start(FRuns[FGathering]);
    Write(FRuns[FGathering]);
}

void TDesignDayExporter::Start(TRun& run) {
    const size_t count = run.Places.size();
    // hardware_concurrency may return 0 when the number is unknown; the clamp makes that one
    // thread.
    const unsigned threads =
        count < 256 ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    // Sized before any thread starts, so the strings stay put while the workers fill them; a small
    // last run also drops the surplus parts of a larger one before it.
    run.Parts.resize(threads);
    for (unsigned index = 0; index < threads; ++index)
        run.Workers.emplace_back([&run, count, threads, index] {
            std::string& text = run.Parts[index];
            text.clear();
            text.reserve((count / threads + 1) * kPlaceBytes);
            // Neighbouring parts share a bound, so no place is skipped or done twice: 300 places
            // on 8 threads give 0 to 36, then 37 to 74, and so on.
            for (size_t i = count * index / threads; i < count * (index + 1) / threads; ++i)
                AppendDesignDays(text, run.Places[i]);
        });
}

void TDesignDayExporter::Write(TRun& run) {
    run.Workers.clear(); // waits for them
    if (run.Places.empty())
        return;
    if (!FHeaderWritten) {
        FHeaderWritten = true;
        FWrite(DesignDayFileHeader());
    }
    for (const std::string& text : run.Parts)
        FWrite(text);
    FExported += run.Places.size();
    run.Places.clear();
}

TOriginTable ReadOriginsOf(const TPath& originFile) {
    std::string bytes;
    const int err = ReadWholeFile(originFile, bytes);
    if (err == ENOENT)
        return {};
    if (err != 0)
        throw EInOutError::FromErrno(err, originFile);
    return TOriginTable::Parse(bytes, originFile);
}

void WriteDesignDayFile(const TPath& path, const std::string& text) {
    if (const int err = SaveFileAtomic(path, text); err != 0)
        throw EInOutError::FromErrno(err, path);
}

std::string DesignDayFileName(const std::string& ansiPlaceName) {
    std::string name(TrimControl(ansiPlaceName));
    // Without the cast, Windows-1252 letters above 0x7F would be negative where char is signed,
    // and would be blanked like control characters.
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (name.empty() || name == "." || name == "..")
        name = "Design days";
    return AnsiToUtf8(name) + ".ddy";
}

} // namespace norvanta
