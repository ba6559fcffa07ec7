#include "DatabaseBuild.h"

#include "data/Ansi.h"
#include "data/Errors.h"
#include "data/LocationFile.h"
#include "data/RegionIndex.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "platform/FileCopy.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace norvanta {

namespace {

bool IsAllSection(const std::string& name) {
    return SameText(name, AllRegionsSection);
}

// The records of +All.wdb grouped by region number, each group in file order, so every region
// takes its own records without reading all of them again.
class TRegionGroups {
public:
    explicit TRegionGroups(const std::vector<TLocationRecord>& records) {
        for (size_t i = 0; i < records.size(); ++i)
            FGroups[records[i].RegionNumber].push_back(i);
    }
    const std::vector<size_t>& Records(int32_t region) const {
        auto it = FGroups.find(region);
        return it == FGroups.end() ? FNone : it->second;
    }

private:
    std::unordered_map<int32_t, std::vector<size_t>> FGroups;
    std::vector<size_t> FNone;
};

} // namespace

std::string RegionFileName(const std::string& region) {
    if (region.find('/') != std::string::npos || region.find('\0') != std::string::npos ||
        region == "." || region == "..")
        throw EInOutError(3);
    return AnsiToUtf8(region) + ".wdb";
}

std::string BuildDatabase(const TBuildSettings& settings, TCustomIniFile& regionIndex) {
    // The folders are program text; on disk their names are UTF-8.
    const std::string folder = AnsiToUtf8(settings.ProgramFolder);
    const std::string shared = AnsiToUtf8(settings.SharedDataFolder);
    auto source = TSourceReader::OpenFile(folder + "Norvanta.csv");
    TLocationFile all = TLocationFile::Create(folder + "+All.wdb");

    // Every record is appended in line order; a failing line leaves the earlier ones written,
    // since the file writes what it holds when it is closed on the way out.
    std::vector<TLocationRecord> records;
    {
        std::string line;
        TStrings fields;
        TLocationRecord record;
        while (source->ReadLine(line)) {
            SplitFields(line, ',', fields);
            FieldsToRecord(fields, record);
            all.Append(record);
            records.push_back(record);
        }
    }
    source.reset();
    all.Flush();

    const TRegionGroups groups(records);
    for (const std::string& region : settings.RegionSections) {
        if (IsAllSection(region))
            continue;
        TLocationFile file = TLocationFile::Create(folder + RegionFileName(region));
        int32_t number = ReadRegionNumber(regionIndex, region);
        for (size_t i : groups.Records(number))
            file.Append(records[i]);
        file.Close();
    }

    // On a file system that heeds case, "+all" names the same database as "+All", as it did where
    // names ignore case: the installed copy keeps the index's spelling.
    std::vector<std::pair<std::string, std::string>> copies;
    for (const std::string& section : settings.RegionSections) {
        std::string name = RegionFileName(section);
        std::string from = IsAllSection(section) ? "+All.wdb" : name;
        copies.emplace_back(folder + from, shared + name);
    }
    copies.emplace_back(folder + "Regions.idx", shared + "Regions.idx");
    CopyFilesReplace(copies);

    char status[96];
    std::snprintf(status, sizeof status, "%lld records, %d regions processed...",
                  static_cast<long long>(all.Count()),
                  static_cast<int>(settings.RegionSections.size()) - 1);
    all.Close();
    return status;
}

} // namespace norvanta
