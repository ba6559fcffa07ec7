#include "actions/PlaceWarnings.h"

#include "actions/SourceCheck.h"
#include "base/Errors.h"
#include "base/Strings.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"

#include "platform/SaveFile.h"

#include <map>

namespace norvanta {

std::vector<TPlaceWarning> PlaceWarnings(const std::string& programFolder) {
    std::string source, index;
    if (ReadWholeFile(programFolder + "Norvanta.csv", source) != 0)
        return {};
    const bool haveIndex = ReadWholeFile(programFolder + "Regions.idx", index) == 0;
    // The first warning of each line; the neighbour warnings come after the others.
    std::map<int64_t, std::string> first;
    try {
        TSourceReader reader(source);
        CheckSource(reader, "Norvanta.csv", haveIndex ? &index : nullptr, "Regions.idx",
                    [&](const TCheckMessage& m) {
                        if (m.Warning && m.File == "Norvanta.csv")
                            first.try_emplace(m.Line, m.Text);
                    });
    } catch (const Exception&) {
        return {};
    }
    // The records of those lines, from a second walk through the text in memory.
    std::vector<TPlaceWarning> warnings;
    warnings.reserve(first.size());
    TSourceReader lines(source);
    std::string line;
    TStrings fields;
    int64_t number = 0;
    for (auto it = first.begin(); it != first.end() && lines.ReadLine(line);) {
        if (++number != it->first)
            continue;
        TPlaceWarning warning{number, {}, std::move(it->second)};
        try {
            SplitFields(line, ',', fields);
            FieldsToRecord(fields, warning.Record);
        } catch (const Exception&) {
            // A warning on a line that does not convert (it draws an error too) has no place.
        }
        warnings.push_back(std::move(warning));
        ++it;
    }
    return warnings;
}

} // namespace norvanta
