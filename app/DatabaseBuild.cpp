#include "DatabaseBuild.h"

#include "data/Ansi.h"
#include "data/Errors.h"
#include "data/LocationFile.h"
#include "data/LocationRecord.h"
#include "data/RegionIndex.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "platform/FileCopy.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace norvanta {

namespace {

// +All.wdb is written in pieces of this size while the source is read.
constexpr size_t kWriteChunk = 4096 * kLocationRecordSize;

bool IsAllSection(const std::string& name) {
    return SameText(name, AllRegionsSection);
}

} // namespace

TPath RegionFileName(const std::string& region) {
    if (region.find('/') != std::string::npos || region.find('\0') != std::string::npos ||
        region == "." || region == "..")
        throw EInOutError(3);
    return AnsiToPathName(region) + ".wdb";
}

std::string BuildDatabase(const TBuildSettings& settings, TCustomIniFile& regionIndex) {
    const TPath& folder = settings.ProgramFolder;
    const TPath& shared = settings.SharedDataFolder;
    auto source = TSourceReader::OpenFile(folder + "Norvanta.csv");
    TLocationFile all = TLocationFile::Create(folder + "+All.wdb");

    // The records go to +All.wdb in line order, in large pieces; a failing line still writes the
    // ones before it. The encoded records are kept for the regions, which are filled from them in
    // one pass instead of one pass over the whole database per region.
    std::vector<unsigned char> encoded;
    std::vector<int32_t> regionOf;
    size_t written = 0; // bytes of `encoded` already handed to +All.wdb
    auto writeAll = [&] {
        all.AppendEncoded(encoded.data() + written, encoded.size() - written);
        written = encoded.size();
    };
    try {
        std::string line;
        TStrings fields;
        TLocationRecord record;
        while (source->ReadLine(line)) {
            SplitFields(line, ',', fields);
            FieldsToRecord(fields, record);
            const size_t at = encoded.size();
            encoded.resize(at + kLocationRecordSize);
            EncodeLocationRecord(record, encoded.data() + at);
            regionOf.push_back(record.RegionNumber);
            if (encoded.size() - written >= kWriteChunk)
                writeAll();
        }
    } catch (...) {
        try {
            writeAll();
        } catch (const Exception&) {
            // The line's own error is the one to report.
        }
        throw;
    }
    writeAll();
    source.reset();

    // The records of each region number that some region asks for, in file order.
    std::vector<int32_t> numbers;
    std::unordered_map<int32_t, std::vector<unsigned char>> regionRecords;
    for (const std::string& region : settings.RegionSections) {
        if (IsAllSection(region))
            continue;
        numbers.push_back(ReadRegionNumber(regionIndex, region));
        regionRecords.try_emplace(numbers.back());
    }
    if (!regionRecords.empty()) {
        for (size_t i = 0; i < regionOf.size(); ++i) {
            auto it = regionRecords.find(regionOf[i]);
            if (it != regionRecords.end()) {
                const unsigned char* r = encoded.data() + i * kLocationRecordSize;
                it->second.insert(it->second.end(), r, r + kLocationRecordSize);
            }
        }
    }
    encoded = {};

    size_t next = 0;
    for (const std::string& region : settings.RegionSections) {
        if (IsAllSection(region))
            continue;
        TLocationFile file = TLocationFile::Create(folder + RegionFileName(region));
        const auto& bytes = regionRecords[numbers[next++]];
        file.AppendEncoded(bytes.data(), bytes.size());
        file.Close();
    }

    // On a file system that heeds case, "+all" names the same database as "+All", as it did where
    // names ignore case: the installed copy keeps the index's spelling.
    std::vector<std::pair<TPath, TPath>> copies;
    for (const std::string& section : settings.RegionSections) {
        TPath name = RegionFileName(section);
        TPath from = IsAllSection(section) ? "+All.wdb" : name;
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
