// Arbitrary bytes as each kind of weather file and as a design-conditions table: only
// EWeatherFileError may come out, and a place that is read must make a sound source line (numbers
// the source line reads, a name without a comma or control character and no longer than a record
// keeps).
#include "base/NumberText.h"
#include "data/DesignTable.h"
#include "data/LocationRecord.h"
#include "data/WeatherFile.h"
#include "data/WeatherText.h"

#include <cstdlib>
#include <string_view>
#include <utility>

using namespace norvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    EpwHeaderEnd(text);
    // As a design-conditions table: stations whose values are all numbers, or an error.
    IsDesignTable(text);
    try {
        float value;
        for (const TWeatherPlace& place : ParseDesignTable(text).Places)
            for (const std::string& number : place.Values)
                if (TryStrToFloat(number, value) != TFloatResult::Ok)
                    std::abort();
    } catch (const EWeatherFileError&) {
    }
    // The bytes' own LOCATION line, where they hold one, as the companion of a .ddy or .stat.
    TWeatherPlace companion;
    bool haveCompanion = true;
    try {
        companion = ParseEpwLocation(text);
    } catch (const EWeatherFileError&) {
        haveCompanion = false;
    }
    const std::pair<TWeatherFileKind, bool> readings[] = {{TWeatherFileKind::Epw, false},
                                                          {TWeatherFileKind::Ddy, false},
                                                          {TWeatherFileKind::Stat, false},
                                                          {TWeatherFileKind::Ddy, true},
                                                          {TWeatherFileKind::Stat, true}};
    for (const auto& [kind, withCompanion] : readings) {
        if (withCompanion && !haveCompanion)
            continue;
        TWeatherPlace place;
        try {
            place = ParseWeatherFile(kind, text, withCompanion ? &companion : nullptr);
        } catch (const EWeatherFileError&) {
            continue;
        }
        float value;
        for (const std::string& number : place.Values)
            if (TryStrToFloat(number, value) != TFloatResult::Ok)
                std::abort();
        const std::string name = SourcePlaceName(WeatherTextToAnsi(place.City).Ansi);
        if (name.size() > kPlaceNameMax)
            std::abort();
        for (char c : name)
            if (c == ',' || static_cast<unsigned char>(c) < 32)
                std::abort();
    }
    return 0;
}
