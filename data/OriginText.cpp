#include "data/OriginText.h"

namespace norvanta {

std::string OriginSourceText(const TPlaceOrigin& o) {
    std::string text = o[ofSource] == "revision" ? "revision from " + o[ofFile]
                       : o[ofSource] == "hours"  ? "computed from the hours of " + o[ofFile]
                       : o[ofFile].empty()       ? o[ofSource]
                                                 : o[ofSource] + " " + o[ofFile];
    if (!o[ofEdition].empty())
        text += ", edition " + o[ofEdition];
    if (!o[ofStation].empty())
        text += ", station " + o[ofStation];
    return text;
}

std::string OriginStateText(const TPlaceOrigin& origin, std::string_view current) {
    if (EditedSince(origin, current))
        return "edited by hand since";
    return origin[ofSource] == "revision" ? "as merged" : "as imported";
}

std::string OriginSummary(const TPlaceOrigin* origin, std::string_view current) {
    if (!origin)
        return "No known origin";
    const TPlaceOrigin& o = *origin;
    std::string text = "From " + OriginSourceText(o);
    if (!o[ofHeatingPercentile].empty() || !o[ofCoolingPercentile].empty())
        text += ", " + o[ofHeatingPercentile] + " %/" + o[ofCoolingPercentile] + " %";
    if (!o[ofClimateZone].empty())
        text += ", zone " + o[ofClimateZone];
    if (!o[ofDate].empty())
        text += ", " + o[ofDate];
    return text + "; " + OriginStateText(o, current);
}

std::string OriginDetails(const TPlaceOrigin* origin, std::string_view current) {
    if (!origin)
        return "  no known origin\n";
    const TPlaceOrigin& o = *origin;
    std::string text;
    auto line = [&](const char* label, const std::string& value) {
        if (!value.empty())
            text += std::string("  ") + label + ": " + value + "\n";
    };
    std::string source = o[ofSource] + (o[ofFile].empty() ? "" : " " + o[ofFile]);
    if (o[ofSource] == "revision")
        source = "revision from " + o[ofFile];
    else if (o[ofSource] == "hours")
        source =
            "computed from the hours of " + o[ofFile] +
            (o[ofYears].empty() ? ""
                                : " (" + o[ofYears] + (o[ofYears] == "1" ? " year, " : " years, ") +
                                      o[ofHours] + " hours)");
    line("source", source);
    line("edition", o[ofEdition] + (o[ofTitle].empty() ? "" : " (" + o[ofTitle] + ")"));
    line("station", o[ofStation]);
    line("period", o[ofPeriod]);
    if (!o[ofHeatingPercentile].empty() || !o[ofCoolingPercentile].empty())
        line("percentiles",
             "heating " + o[ofHeatingPercentile] + " %, cooling " + o[ofCoolingPercentile] + " %");
    line("climate zone", o[ofClimateZone]);
    line("other values", o[ofOtherValues]);
    line("date", o[ofDate]);
    return text + "  " + OriginStateText(o, current) + "\n";
}

} // namespace norvanta
