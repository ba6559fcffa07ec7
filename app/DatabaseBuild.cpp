#include "DatabaseBuild.h"

#include "data/Ansi.h"
#include "data/Errors.h"
#include "data/LocationFile.h"
#include "data/LocationRecord.h"
#include "data/RegionIndex.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "platform/FileCopy.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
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

std::string BuildDatabase(const TBuildSettings& settings, TCustomIniFile& regionIndex,
                          const TBuildProgress& progress) {
    const auto stopIfAsked = [&progress] {
        if (progress.Stop && *progress.Stop)
            throw EBuildStopped();
    };
    const TPath& folder = settings.ProgramFolder;
    const TPath& shared = settings.SharedDataFolder;
    const TPath sourcePath = folder + "Norvanta.csv";
    auto source = TSourceReader::OpenFile(sourcePath);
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
        long long lineNumber = 0;
        while (source->ReadLine(line)) {
            ++lineNumber;
            try {
                SplitFields(line, ',', fields);
                FieldsToRecord(fields, record);
            } catch (Exception& e) {
                e.SetContext(sourcePath + ", line " + std::to_string(lineNumber));
                throw;
            }
            const size_t at = encoded.size();
            encoded.resize(at + kLocationRecordSize);
            EncodeLocationRecord(record, encoded.data() + at);
            regionOf.push_back(record.RegionNumber);
            if (encoded.size() - written >= kWriteChunk) {
                writeAll();
                if (progress.Converted)
                    progress.Converted(static_cast<long long>(regionOf.size()));
                stopIfAsked();
            }
        }
    } catch (...) {
        try {
            writeAll();
            all.Close();
        } catch (const Exception&) {
            // The line's own error is the one to report.
        }
        throw;
    }
    writeAll();
    source.reset();
    const long long records = static_cast<long long>(regionOf.size());
    // +All.wdb is complete and closed before anything copies it, so that the installed copy is
    // byte for byte what this build wrote.
    all.Close();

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
    // A region index that is not there (yet) has nothing to install; anything else that keeps
    // it from being copied is a failed install.
    struct stat index {};
    if (::lstat((folder + "Regions.idx").c_str(), &index) == 0 || errno != ENOENT)
        copies.emplace_back(folder + "Regions.idx", shared + "Regions.idx");

    char status[96];
    const int regions = static_cast<int>(settings.RegionSections.size()) - 1;
    std::snprintf(status, sizeof status, "%lld records, %d regions processed...", records, regions);
    stopIfAsked();
    if (progress.Installing)
        progress.Installing();
    const TCopyOutcome outcome = CopyFilesReplace(copies);
    if (!outcome.Ok()) {
        char notInstalled[96];
        std::snprintf(notInstalled, sizeof notInstalled,
                      "%lld records, %d regions processed, not installed...", records, regions);
        EInstallError error("Cannot install the database in \"" + settings.SharedDataFolder +
                                "\". " + SysErrorMessage(outcome.Error),
                            notInstalled);
        error.SetContext(copies[outcome.Failed].second);
        throw error;
    }
    return status;
}

} // namespace norvanta
