#include "app/DesignDayExport.h"

#include "data/Ansi.h"
#include "data/Errors.h"
#include "data/NumberText.h"
#include "platform/SaveFile.h"

#include <cerrno>

namespace norvanta {

namespace {

std::optional<double> Number(const std::string& text) {
    float value = 0;
    if (text.empty() || TryStrToFloat(text, value) != TFloatResult::Ok)
        return std::nullopt;
    return value;
}

std::optional<int> Month(const std::string& text) {
    int32_t month = 0;
    if (!TryStrToInt(text, month) || month < 1 || month > 12)
        return std::nullopt;
    return month;
}

TOriginField HeatingColumn(const std::string& percentile) {
    return percentile == "99" ? ofHeating990 : ofHeating996;
}

// The dry-bulb and wet-bulb columns of a cooling percentile.
std::pair<TOriginField, TOriginField> CoolingColumns(const std::string& percentile) {
    if (percentile == "1")
        return {ofCooling010, ofCoolingWetBulb010};
    if (percentile == "2")
        return {ofCooling020, ofCoolingWetBulb020};
    return {ofCooling004, ofCoolingWetBulb004};
}

// The percentile the origin gives for the place's own values, or the usual one.
std::string OwnPercentile(const TPlaceOrigin* origin, TOriginField field, const char* usual) {
    if (origin == nullptr || (*origin)[field].empty())
        return usual;
    // "99.0" and "99" alike.
    std::optional<double> value = Number((*origin)[field]);
    if (!value)
        return usual;
    for (const char* known : {"99.6", "99", "0.4", "1", "2"})
        if (static_cast<float>(*value) == Number(known).value())
            return known;
    return (*origin)[field];
}

std::string SourceText(const TPlaceOrigin& origin) {
    std::string text = origin[ofFile].empty() ? origin[ofSource] : origin[ofFile];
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
    return "no " + what + ": its source " +
           (origin->Fields[ofFile].empty() ? origin->Fields[ofSource] : origin->Fields[ofFile]) +
           " does not carry it";
}

} // namespace

bool KnownHeatingPercentile(const std::string& text) {
    return text == "99.6" || text == "99";
}

bool KnownCoolingPercentile(const std::string& text) {
    return text == "0.4" || text == "1" || text == "2";
}

bool DesignDayPlaceOf(const TLocationRecord& record, const TPlaceOrigin* origin,
                      const TDesignPercentiles& percentiles, TDesignDayPlace& place,
                      std::string& why) {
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

    place.HeatingPercentile = percentiles.Heating;
    if (percentiles.Heating == OwnPercentile(origin, ofHeatingPercentile, "99.6")) {
        place.HeatingDryBulb = record.HeatingTemperature;
    } else if (auto value =
                   origin ? Number((*origin)[HeatingColumn(percentiles.Heating)]) : std::nullopt) {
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
        const auto [dryColumn, wetColumn] = CoolingColumns(percentiles.Cooling);
        std::optional<double> dry = origin ? Number((*origin)[dryColumn]) : std::nullopt;
        std::optional<double> wet = origin ? Number((*origin)[wetColumn]) : std::nullopt;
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

bool AppendPlaceDesignDays(std::string& out, const TLocationRecord& record,
                           const TOriginTable& origins, const TDesignPercentiles& percentiles,
                           std::string& refusal) {
    const TPlaceOrigin* origin =
        origins.Find(record.RegionNumber, record.SubRegionNumber, record.PlaceName);
    TDesignDayPlace place;
    std::string why;
    if (!DesignDayPlaceOf(record, origin, percentiles, place, why)) {
        refusal = AnsiToUtf8(record.PlaceName) + " (" + std::to_string(record.RegionNumber) + "," +
                  std::to_string(record.SubRegionNumber) + "): " + why;
        return false;
    }
    AppendDesignDays(out, place);
    return true;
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
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (name.empty() || name == "." || name == "..")
        name = "Design days";
    return AnsiToUtf8(name) + ".ddy";
}

} // namespace norvanta
