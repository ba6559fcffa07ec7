#include "actions/DatabaseBuild.h"

#include "actions/PlaceTable.h"
#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/Parallel.h"
#include "data/LocationFile.h"
#include "data/LocationRecord.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "platform/FileCopy.h"
#include "platform/FolderLock.h"
#include "platform/FolderRewrite.h"
#include "platform/TestStop.h"
#include "suite/RegionIndex.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace norvanta {

namespace {

// +All.wdb is written in pieces of this size while the source is read, and the region files are
// gathered and written in pieces of this size.
constexpr size_t kWriteChunk = 4096 * kLocationRecordSize;

// The encoded records of the whole source in line order. The space is mapped once for as many
// records as the source's size can hold (a line is at least 27 bytes), in large pages where the
// system has them (a million records fault in a few dozen pages instead of twenty thousand), and
// not cleared, as the encoder writes every byte; the pages the records never reach cost no
// memory. It grows only for a source that grew while it was read.
class TRecordBuffer {
public:
    explicit TRecordBuffer(int64_t sourceSize)
        : FCapacity((sourceSize > 0 ? static_cast<size_t>(sourceSize) / 27 + 1 : 4096) *
                    kLocationRecordSize) {
        Map(FCapacity);
    }
    ~TRecordBuffer() { ::munmap(FData, FCapacity); }
    TRecordBuffer(const TRecordBuffer&) = delete;
    TRecordBuffer& operator=(const TRecordBuffer&) = delete;

    // Room for `records` records in all, so that Record(i) for each of them stays in place.
    void Reserve(size_t records) {
        while (records * kLocationRecordSize > FCapacity)
            Grow(FCapacity * 2);
    }
    // The room for record `i`, to be written whole (within what Reserve made room for).
    unsigned char* Record(size_t i) { return FData + i * kLocationRecordSize; }
    // Counts the records written so far: the first `records` of them.
    void SetCount(size_t records) { FSize = records * kLocationRecordSize; }
    const unsigned char* Data() const { return FData; }
    size_t Size() const { return FSize; }
    // The records there is room for without moving them.
    size_t Capacity() const { return FCapacity / kLocationRecordSize; }

private:
    void Grow(size_t capacity) {
        void* larger = ::mremap(FData, FCapacity, capacity, MREMAP_MAYMOVE);
        if (larger == MAP_FAILED)
            throw std::bad_alloc();
        FData = static_cast<unsigned char*>(larger);
        FCapacity = capacity;
    }

    void Map(size_t size) {
        void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (data == MAP_FAILED)
            throw std::bad_alloc();
        ::madvise(data, size, MADV_HUGEPAGE);
        FData = static_cast<unsigned char*>(data);
    }

    size_t FCapacity;
    size_t FSize = 0;
    unsigned char* FData = nullptr;
};

bool IsAllSection(const std::string& name) {
    return SameText(name, AllRegionsSection);
}

} // namespace

void TidyBuildFolders(const TPath& programFolder, const TPath& sharedDataFolder) {
    for (const TPath& folder : {programFolder, sharedDataFolder}) {
        const TFolderLock lock = TFolderLock::TryLock(folder);
        if (lock.Locked())
            RemoveStaleCopies(FolderOf(folder + "."));
    }
}

TPath RegionFileName(const std::string& region) {
    if (region.find('/') != std::string::npos || region.find('\0') != std::string::npos ||
        region == "." || region == "..")
        throw EInOutError(3);
    return AnsiToPathName(region) + ".wdb";
}

namespace {

// The program folder's database files of this build, each written as a new staged file beside
// the one it replaces: no reader and no other writer ever sees an installed name cut or half
// written. Put() renames the first `count` files written into place, as one set; the rest are
// dropped.
class TBuildFiles {
public:
    explicit TBuildFiles(TFolderRewrite& rewrite) : FRewrite(rewrite) {
        // As before these files were written in place: safe from the program's end at any moment;
        // the install's copies are the ones flushed to disk.
        FRewrite.SetFlush(false);
    }

    // A folder or a read-only file in the place of `name` fails here, before it is written.
    TLocationFile Create(const TPath& name) {
        // Its errors name the file the user knows, not the staged copy that is then gone.
        return TLocationFile::Create(FRewrite.StageFile(name).Path(), FRewrite.Folder() + name);
    }

    void Put(size_t count = SIZE_MAX) { FRewrite.Commit(count); }

private:
    TFolderRewrite& FRewrite;
};

// The shared data folder's lock, unless it is the program folder (locked already) or missing
// (which the install reports).
std::optional<TFolderLock> LockSharedFolder(const TBuildSettings& settings) {
    struct stat program {
    }, shared{};
    const bool same = ::stat(settings.ProgramFolder.c_str(), &program) == 0 &&
                      ::stat(settings.SharedDataFolder.c_str(), &shared) == 0 &&
                      program.st_dev == shared.st_dev && program.st_ino == shared.st_ino;
    std::optional<TFolderLock> lock;
    if (!same && ::access(settings.SharedDataFolder.c_str(), F_OK) == 0)
        lock.emplace(settings.SharedDataFolder, settings.Waiting);
    return lock;
}

void StopIfAsked(const TBuildProgress& progress) {
    if (progress.Stop && *progress.Stop)
        throw EBuildStopped();
}

// A run of source lines converted on a thread of its own: into its place in the records, and the
// region number of each; the first line that does not convert ends it, with its error.
struct TConversionRun {
    long long FirstLine = 0; // from 1
    size_t FirstRecord = 0;
    std::string Text; // the lines one after the other
    std::vector<size_t> Ends;
    std::vector<int32_t> Regions; // of the lines converted
    std::exception_ptr Failure;
};

constexpr size_t kConversionRunLines = 8192;

void ConvertRun(TConversionRun& run, TRecordBuffer& encoded, const TPath& sourcePath) {
    TStrings fields;
    TLocationRecord record;
    run.Regions.reserve(run.Ends.size());
    size_t begin = 0;
    for (size_t k = 0; k < run.Ends.size(); ++k) {
        const std::string_view line(run.Text.data() + begin, run.Ends[k] - begin);
        begin = run.Ends[k];
        try {
            // The line read without a text of each field; a line it refuses is read again the
            // usual way, for the exact error.
            if (!TryLineToRecord(line, record)) {
                SplitFields(line, ',', fields);
                FieldsToRecord(fields, record);
            }
        } catch (Exception& e) {
            e.SetContext(sourcePath + ", line " +
                         std::to_string(run.FirstLine + static_cast<long long>(k)));
            run.Failure = std::current_exception();
            return;
        }
        EncodeLocationRecord(record, encoded.Record(run.FirstRecord + k));
        run.Regions.push_back(record.RegionNumber);
    }
}

// Converts the source's lines into records: to +All.wdb in line order, in large pieces, and into
// `encoded` with the region number of each in `regionOf`, for the regions. The lines are read
// here in runs, each converted on a thread of its own, and taken in line order, so that +All.wdb
// is written in the same pieces as by one thread. A failing line (or a failed read, after the
// lines before it) still places +All.wdb with the records before it; a stopped build places
// nothing.
void ConvertSource(std::unique_ptr<TSourceReader> source, const TPath& sourcePath,
                   TBuildFiles& files, TRecordBuffer& encoded, std::vector<int32_t>& regionOf,
                   const TBuildProgress& progress) {
    TLocationFile all = files.Create("+All.wdb");
    size_t written = 0; // records of `encoded` already handed to +All.wdb
    size_t taken = 0;   // records of the runs taken
    auto write = [&](size_t records) {
        all.AppendEncoded(encoded.Record(written), records * kLocationRecordSize);
        written += records;
    };
    struct TPending {
        std::unique_ptr<TConversionRun> Run;
        std::future<void> Converted;
    };
    std::deque<TPending> pending;
    // Takes the oldest run: its records and regions, each full piece written, and its failure
    // raised.
    const auto takeOldest = [&] {
        TPending oldest = std::move(pending.front());
        pending.pop_front();
        oldest.Converted.get();
        const TConversionRun& run = *oldest.Run;
        taken += run.Regions.size();
        encoded.SetCount(taken);
        regionOf.insert(regionOf.end(), run.Regions.begin(), run.Regions.end());
        if (run.Failure)
            std::rethrow_exception(run.Failure);
        while (taken - written >= kWriteChunk / kLocationRecordSize) {
            write(kWriteChunk / kLocationRecordSize);
            if (progress.Converted)
                progress.Converted(static_cast<long long>(written));
            StopIfAsked(progress);
        }
    };
    const size_t threads = UsableCores();
    try {
        std::string line;
        long long lineNumber = 0;
        size_t textBytes = 0; // of the longest run so far
        std::exception_ptr readFailure;
        for (bool more = true; more;) {
            auto run = std::make_unique<TConversionRun>();
            run->FirstLine = lineNumber + 1;
            run->FirstRecord = static_cast<size_t>(lineNumber);
            run->Text.reserve(textBytes);
            run->Ends.reserve(kConversionRunLines);
            try {
                while (run->Ends.size() < kConversionRunLines && (more = source->ReadLine(line))) {
                    run->Text += line;
                    run->Ends.push_back(run->Text.size());
                }
            } catch (...) {
                // The lines read before the failure are converted, and a bad one among them is
                // the error reported, as when the lines are converted as they are read.
                readFailure = std::current_exception();
                more = false;
            }
            lineNumber += static_cast<long long>(run->Ends.size());
            textBytes = std::max(textBytes, run->Text.size());
            if (run->Ends.empty())
                break;
            if (static_cast<size_t>(lineNumber) > encoded.Capacity()) {
                // A source that grew while it was read: the records move, once nothing writes
                // them.
                while (!pending.empty())
                    takeOldest();
            }
            encoded.Reserve(static_cast<size_t>(lineNumber));
            TConversionRun& converted = *run;
            pending.push_back(
                {std::move(run), std::async(std::launch::async, ConvertRun, std::ref(converted),
                                            std::ref(encoded), std::cref(sourcePath))});
            if (pending.size() > threads)
                takeOldest();
        }
        while (!pending.empty())
            takeOldest();
        if (readFailure)
            std::rethrow_exception(readFailure);
    } catch (const EBuildStopped&) {
        // A stopped build places nothing: every database keeps the last build's file.
        throw;
    } catch (...) {
        // The runs still on their way are waited for before the records they write go.
        pending.clear();
        try {
            // +All.wdb holds the records before the failing line, as the user is told.
            write(taken - written);
            all.Close();
            files.Put();
        } catch (const Exception&) {
            // The line's own error is the one to report.
        }
        throw;
    }
    write(taken - written);
    // +All.wdb is complete and closed before anything copies it, so that the installed copy is
    // byte for byte what this build wrote.
    all.Close();
}

// The records of each region number that some region asks for, in file order: the record
// numbers grouped by region number (a counting sort), each group in file order.
struct TRegionGroups {
    std::unordered_map<int32_t, size_t> GroupOf; // region number to its group
    std::vector<size_t> Start;                   // group g is Records[Start[g], Start[g + 1])
    std::vector<uint32_t> Records;
};

TRegionGroups GroupByRegion(const std::vector<int32_t>& numbers,
                            const std::vector<int32_t>& regionOf) {
    TRegionGroups groups;
    for (int32_t number : numbers)
        groups.GroupOf.try_emplace(number, groups.GroupOf.size());
    groups.Start.assign(groups.GroupOf.size() + 1, 0);
    if (groups.GroupOf.empty())
        return groups;
    std::vector<uint32_t> groupOfRecord(regionOf.size(), UINT32_MAX);
    for (size_t i = 0; i < regionOf.size(); ++i) {
        auto it = groups.GroupOf.find(regionOf[i]);
        if (it != groups.GroupOf.end()) {
            groupOfRecord[i] = static_cast<uint32_t>(it->second);
            ++groups.Start[it->second + 1];
        }
    }
    for (size_t g = 1; g < groups.Start.size(); ++g)
        groups.Start[g] += groups.Start[g - 1];
    groups.Records.resize(groups.Start.back());
    std::vector<size_t> next(groups.Start.begin(), groups.Start.end() - 1);
    for (size_t i = 0; i < groupOfRecord.size(); ++i)
        if (groupOfRecord[i] != UINT32_MAX)
            groups.Records[next[groupOfRecord[i]]++] = static_cast<uint32_t>(i);
    return groups;
}

// Writes the records of group `group` into `file`, gathered into `piece`, and closes it.
void FillRegion(TLocationFile& file, const TRegionGroups& groups, size_t group,
                const TRecordBuffer& encoded, std::vector<unsigned char>& piece) {
    piece.clear();
    for (size_t k = groups.Start[group]; k < groups.Start[group + 1]; ++k) {
        const unsigned char* r = encoded.Data() + size_t{groups.Records[k]} * kLocationRecordSize;
        piece.insert(piece.end(), r, r + kLocationRecordSize);
        if (piece.size() >= kWriteChunk) {
            file.AppendEncoded(piece.data(), piece.size());
            piece.clear();
        }
    }
    file.AppendEncoded(piece.data(), piece.size());
    piece.clear();
    file.Close();
}

// Partitions the records into one database per region of the index and places every database
// file of the build. A region that fails keeps the last build's files of the regions; +All.wdb is
// placed all the same.
void WriteRegions(const TBuildSettings& settings, TCustomIniFile& regionIndex,
                  const TRecordBuffer& encoded, std::vector<int32_t>& regionOf,
                  TBuildFiles& files) {
    std::vector<int32_t> numbers;
    for (const std::string& region : settings.RegionSections)
        if (!IsAllSection(region))
            numbers.push_back(ReadRegionNumber(regionIndex, region));
    const TRegionGroups groups = GroupByRegion(numbers, regionOf);
    regionOf = {};

    // Each file is made in the index's order (a folder or a read-only file in the place of one
    // stops the build there, after the files before it are written), then the files are filled
    // on every usable core, each thread taking the next file not yet begun; a failure is that of
    // the first file in the index's order that failed.
    std::vector<TLocationFile> made;
    std::vector<size_t> groupOf;
    std::exception_ptr createError;
    try {
        size_t next = 0;
        for (const std::string& region : settings.RegionSections) {
            if (IsAllSection(region))
                continue;
            made.push_back(files.Create(RegionFileName(region)));
            groupOf.push_back(groups.GroupOf.at(numbers[next++]));
        }
    } catch (...) {
        createError = std::current_exception();
    }
    std::vector<std::exception_ptr> errors(made.size());
    std::atomic<size_t> next{0};
    InNumberedParts(
        made.size(),
        static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(UsableCores(), made.size()))),
        [&](unsigned, size_t, size_t) {
            // Gathered into one piece of a few hundred kilobytes at a time.
            std::vector<unsigned char> piece;
            for (size_t i; (i = next++) < made.size();) {
                try {
                    piece.reserve(kWriteChunk + kLocationRecordSize);
                    FillRegion(made[i], groups, groupOf[i], encoded, piece);
                } catch (...) {
                    errors[i] = std::current_exception();
                }
            }
        });
    if (createError)
        errors.push_back(createError);
    for (const std::exception_ptr& error : errors) {
        if (!error)
            continue;
        made.clear();
        try {
            files.Put(1);
        } catch (const Exception&) {
            // The region's own error is the one to report.
        }
        std::rethrow_exception(error);
    }
    files.Put();
}

// Copies the program folder's databases and region index into the shared data folder, as one
// set, once the source and the index are checked to be still what `program` watched; gives the
// status text of a build of `records` records.
std::string InstallDatabases(const TBuildSettings& settings, long long records,
                             const TBuildProgress& progress, const TFolderRewrite& program) {
    const TPath& folder = settings.ProgramFolder;
    const TPath& shared = settings.SharedDataFolder;
    // On a file system that heeds case, "+all" names the same database as "+All", as it did where
    // names ignore case: the installed copy keeps the index's spelling. The database of all places
    // is installed even when the index names no "+All" (or there is no index yet).
    std::vector<std::pair<TPath, TPath>> copies;
    int regions = 0;
    bool allInstalled = false;
    for (const std::string& section : settings.RegionSections) {
        TPath name = RegionFileName(section);
        const bool isAll = IsAllSection(section);
        if (isAll && allInstalled)
            continue;
        allInstalled = allInstalled || isAll;
        regions += isAll ? 0 : 1;
        copies.emplace_back(folder + (isAll ? "+All.wdb" : name), shared + name);
    }
    if (!allInstalled)
        copies.insert(copies.begin(), {folder + "+All.wdb", shared + "+All.wdb"});
    // A region index that is not there (yet) has nothing to install; anything else that keeps
    // it from being copied is a failed install.
    struct stat index {};
    if (::lstat((folder + "Regions.idx").c_str(), &index) == 0 || errno != ENOENT)
        copies.emplace_back(folder + "Regions.idx", shared + "Regions.idx");

    char status[96];
    std::snprintf(status, sizeof status, "%lld records, %d regions processed...", records, regions);
    if (progress.BeforeInstall)
        progress.BeforeInstall();
    StopIfAsked(progress);
    if (progress.Installing)
        progress.Installing();
    // The index installed is the one the databases were built from.
    const TCopyOutcome outcome = CopyFilesReplace(copies, [&program] { program.CheckReads(); });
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

} // namespace

std::string BuildDatabase(const TBuildSettings& settings, TCustomIniFile& regionIndex,
                          const TBuildProgress& progress) {
    const TPath sourcePath = settings.ProgramFolder + "Norvanta.csv";
    // One build (or import, or Post) at a time: a second one waits for this one's end. Both
    // folders are locked, the program folder's first; what a killed build left in the program
    // folder is finished or removed first.
    TFolderRewrite program(settings.ProgramFolder, settings.Waiting);
    const std::optional<TFolderLock> sharedLock = LockSharedFolder(settings);
    // An editor takes no lock: the index is installed beside the databases made from it, so a
    // save of it made while the build runs must stop the build before anything is placed.
    program.Watch("Regions.idx");
    TBuildSettings locked = settings;
    if (settings.SectionsOfIndex)
        locked.RegionSections = ReadRegionSections(regionIndex);
    try {
        // The source opens before any file of the build is made.
        auto source = TSourceReader::OpenFile(sourcePath, TSourceReader::TPipes::Allowed);
        TestStop("build-read");
        TBuildFiles files(program);
        // The encoded records are kept for the regions, which are filled from them by one
        // grouping pass instead of one pass over the whole database per region.
        TRecordBuffer encoded(source->Size());
        std::vector<int32_t> regionOf;
        ConvertSource(std::move(source), sourcePath, files, encoded, regionOf, progress);
        const long long records = static_cast<long long>(regionOf.size());
        WriteRegions(locked, regionIndex, encoded, regionOf, files);
        return InstallDatabases(locked, records, progress, program);
    } catch (const EFileChanged& e) {
        throw EFileChanged(e.File(), FileNameOf(e.File()) +
                                         " was changed while building; nothing was installed: "
                                         "build again");
    }
}

} // namespace norvanta
