#include "actions/RevisionMerge.h"

#include "actions/DatabaseDiff.h"
#include "actions/OriginWrite.h"
#include "actions/PlaceTable.h"
#include "actions/RevisionMergeMaster.h"
#include "actions/RevisionMergeWinner.h"
#include "base/Ansi.h"
#include "base/HugePages.h"
#include "data/FieldChecks.h"
#include "data/OriginFile.h"
#include "platform/FolderRewrite.h"
#include "platform/SaveFile.h"
#include "platform/TestStop.h"
#include "suite/QvIniFiles.h"
#include "suite/RegionIndex.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace norvanta {

namespace {

// A region index read once from its bytes: the names and numbers of its regions and sub-regions.
class TIndexView {
public:
    // `fileName` names the index in the errors of its reading.
    TIndexView(const std::string& bytes, const std::string& fileName) {
        auto ini = TMemIniFile::FromBytes(fileName, bytes);
        for (const std::string& section : ReadRegionSections(*ini)) {
            auto [at, added] = FSections.try_emplace(AnsiUpperCase(section));
            if (!added)
                continue;
            TSection& s = at->second;
            for (const std::string& entry : ReadRegionEntries(*ini, section)) {
                const int32_t number = ReadEntryNumber(*ini, section, entry);
                s.Entries.push_back(entry);
                s.Numbers.emplace(AnsiUpperCase(entry), number);
                s.Names.emplace(number, entry);
            }
        }
    }

    // The entry names of a section in file order.
    const TStrings& Entries(const std::string& section) const { return Find(section).Entries; }
    bool Has(const std::string& section, const std::string& name) const {
        return Find(section).Numbers.count(AnsiUpperCase(name)) > 0;
    }
    int32_t Number(const std::string& section, const std::string& name) const {
        const TSection& s = Find(section);
        auto it = s.Numbers.find(AnsiUpperCase(name));
        return it == s.Numbers.end() ? 0 : it->second;
    }
    // The first entry of the section, in file order, that carries `number`.
    std::optional<std::string> NameOf(const std::string& section, int32_t number) const {
        const TSection& s = Find(section);
        auto it = s.Names.find(number);
        return it == s.Names.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    struct TSection {
        TStrings Entries;
        std::unordered_map<std::string, int32_t> Numbers; // upper-case name -> number (the first)
        std::unordered_map<int32_t, std::string> Names;   // number -> first name in file order
    };

    const TSection& Find(const std::string& section) const {
        static const TSection none;
        auto it = FSections.find(AnsiUpperCase(section));
        return it == FSections.end() ? none : it->second;
    }

    std::unordered_map<std::string, TSection> FSections; // the first section of each name
};

std::string Quoted(const std::string& ansi) {
    return "'" + AnsiToUtf8(ansi) + "'";
}

// Adds to the master index `master` (bytes) the regions and sub-regions of `revision` (the index
// named `revisionName`) that it lacks, under the revision's numbers; stops when such a number is
// taken.
// `view` is the master's index as read from `master`, read again only after an addition (most
// revisions add nothing).
void AddMissingRegions(std::string& master, const TPath& masterName, const TIndexView& revision,
                       const std::string& revisionName, std::optional<TIndexView>& view,
                       TStrings& additions) {
    auto current = [&]() -> const TIndexView& {
        if (!view)
            view.emplace(master, masterName);
        return *view;
    };
    auto add = [&](const std::string& section, const std::string& name, int32_t number) {
        if (const std::string fault = ControlCharacterFault(name); !fault.empty())
            throw EMergeError(revisionName + ": the name " + Quoted(name) + fault +
                              "; nothing was written");
        master = SetIniValue(master, section, name, std::to_string(number));
        additions.push_back("[" + section + "] " + name + "=" + std::to_string(number));
        view.reset();
    };
    for (const std::string& region : revision.Entries(AllRegionsSection)) {
        const int32_t number = revision.Number(AllRegionsSection, region);
        if (!current().Has(AllRegionsSection, region)) {
            if (auto owner = current().NameOf(AllRegionsSection, number))
                throw EMergeError("region " + Quoted(region) + " of " + revisionName +
                                  " has the number " + std::to_string(number) + ", which " +
                                  masterName + " gives to " + Quoted(*owner) +
                                  "; give the region a free number there and merge again");
            add(AllRegionsSection, region, number);
        }
        for (const std::string& sub : revision.Entries(region)) {
            if (current().Has(region, sub))
                continue;
            const int32_t subNumber = revision.Number(region, sub);
            if (auto owner = current().NameOf(region, subNumber))
                throw EMergeError("sub-region " + Quoted(sub) + " of region " + Quoted(region) +
                                  " in " + revisionName + " has the number " +
                                  std::to_string(subNumber) + ", which " + masterName +
                                  " gives to " + Quoted(*owner) +
                                  "; give the sub-region a free number there and merge again");
            add(region, sub, subNumber);
        }
    }
}

// The record's region and sub-region numbers in the master's index, found by their names in the
// revision's index; a number the revision's index does not name stays as it is.
void TranslateNumbers(TLocationRecord& record, const TIndexView& revision,
                      const TIndexView& master) {
    const auto region = revision.NameOf(AllRegionsSection, record.RegionNumber);
    if (!region)
        return;
    if (record.SubRegionNumber != 0)
        if (auto sub = revision.NameOf(*region, record.SubRegionNumber))
            record.SubRegionNumber = master.Number(*region, *sub);
    record.RegionNumber = master.Number(AllRegionsSection, *region);
}

// `line` with its first two fields replaced by the record's numbers, the rest as the user wrote it.
std::string Renumbered(std::string_view line, const TLocationRecord& record) {
    const size_t first = line.find(',');
    const size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
    if (second == std::string_view::npos)
        return std::string(line);
    return std::to_string(record.RegionNumber) + "," + std::to_string(record.SubRegionNumber) +
           std::string(line.substr(second));
}

struct TCandidate {
    size_t Revision = 0;
    int64_t Line = 0;
    std::string Text; // the line in the master's numbering
    TLocationRecord Record;
};

struct TPending {
    std::vector<TCandidate> Candidates;
};

// "FILE, line N: LINE" for a place of a table (TPlaceTable, TMergeMaster).
template <class TTable> std::string PlaceLineText(const TTable& table, size_t place) {
    return table.FileName() + ", line " + std::to_string(table.Places()[place].Line) + ": " +
           AnsiToUtf8(table.SourceLine(place));
}

// The master's line break: the one of its first line; CR LF for a file without one.
std::string LineBreakOf(const std::string& text) {
    const size_t at = text.find_first_of("\r\n");
    if (at == std::string::npos)
        return "\r\n";
    if (text[at] == '\n')
        return "\n";
    return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

std::string ReadFileOrRaise(const TPath& path, bool missingIsEmpty) {
    std::string bytes;
    const int err = ReadWholeFile(path, bytes);
    if (err == ENOENT && missingIsEmpty)
        return {};
    if (err != 0)
        throw EInOutError::FromErrno(err, path);
    return bytes;
}

// The merged source: the master's bytes with the replaced lines swapped in where they stand and
// the new lines after the places given (a place index of -1: at the end), before a Ctrl-Z.
std::string MergedSource(const TMergeMaster& master,
                         const std::vector<const std::string*>& replaced,
                         const std::unordered_map<int64_t, TStrings>& after) {
    const std::string& text = master.Text();
    const std::string eol = LineBreakOf(text);
    const size_t textEnd = std::min(text.find('\x1A'), text.size());
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    PreferHugePages(out.data(), out.capacity());
    size_t pos = 0;
    const auto& places = master.Places();
    for (size_t i = 0; i < places.size(); ++i) {
        const TMergeMaster::TPlace& p = places[i];
        out.append(text, pos, p.Begin - pos);
        if (replaced[i])
            out += *replaced[i];
        else
            out.append(text, p.Begin, p.End - p.Begin);
        pos = p.End;
        auto it = after.find(static_cast<int64_t>(i));
        if (it == after.end())
            continue;
        size_t breakLength = 0;
        if (pos < textEnd && text[pos] == '\r')
            breakLength = pos + 1 < textEnd && text[pos + 1] == '\n' ? 2 : 1;
        else if (pos < textEnd && text[pos] == '\n')
            breakLength = 1;
        if (breakLength == 0)
            out += eol;
        out.append(text, pos, breakLength);
        pos += breakLength;
        for (const std::string& line : it->second)
            out += line + eol;
    }
    out.append(text, pos, textEnd - pos);
    if (auto it = after.find(-1); it != after.end()) {
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out += eol;
        for (const std::string& line : it->second)
            out += line + eol;
    }
    out.append(text, textEnd, std::string::npos);
    return out;
}

// The origins the merge sets: each place a revision changed or added came from that revision
// now (its station, where one was known, is still its station: see TOriginTable::Set).
TOriginTable MergedOrigins(const std::vector<const TCandidate*>& winners,
                           const std::vector<std::string>& revisions) {
    TOriginTable origins;
    const std::string today = OriginDateToday();
    for (const TCandidate* c : winners) {
        TPlaceOrigin origin;
        origin.Region = c->Record.RegionNumber;
        origin.SubRegion = c->Record.SubRegionNumber;
        origin.Name = c->Record.PlaceName;
        origin[ofSource] = "revision";
        origin[ofFile] = FileNameOf(revisions[c->Revision]);
        origin[ofDate] = today;
        origin.Line = c->Text;
        origins.Set(std::move(origin));
    }
    return origins;
}

// Collects what the revisions would change: reads every revision with its region index, adds to
// `newIndex` the regions and sub-regions the master's index (`indexPath`) lacks, translates each
// line into the master's numbering, finds the places of the master that the lines name (in one
// pass over it), and keeps the lines that would change the master, by place in the order first
// read; a line the master holds already (or, with a base, one the user did not change) is
// counted as unchanged. Raises EMergeError naming every line no place can have.
std::vector<TPending> CollectChanges(const TMergeSettings& settings, const TPath& indexPath,
                                     TMergeMaster& master, const std::optional<TPlaceTable>& base,
                                     std::string& newIndex, TMergeResult& result) {
    // A revision's line in the master's numbering.
    struct TRead {
        TCandidate Candidate;
        TLocationRecord Original; // as the revision numbers it
        std::string Line;
    };
    std::vector<TRead> lines;
    std::optional<TIndexView> masterView;
    // The revisions' indexes by their bytes, read once: most revisions come with the same index.
    std::unordered_map<std::string, TIndexView> indexes;
    // The indexes that add nothing to the master's index as it is now (checked once, not again).
    std::unordered_set<const TIndexView*> nothingToAdd;
    // A revision that cannot be read stops the merge once the lines before it are looked at, as
    // a bad line of the master that they name is the first fault.
    std::exception_ptr unread;
    for (size_t r = 0; r < settings.Revisions.size() && !unread; ++r) {
        try {
            const TPath& path = settings.Revisions[r];
            const TPath revisionIndexPath =
                settings.Regions.empty() ? FolderOf(path) + "/MyRegions.idx" : settings.Regions;
            std::string revisionIndexBytes;
            if (int err = ReadWholeFile(revisionIndexPath, revisionIndexBytes); err == ENOENT)
                throw EMergeError(path +
                                  " has no MyRegions.idx beside it: put the one it came with "
                                  "there, or name it with --regions");
            else if (err != 0)
                throw EInOutError::FromErrno(err, revisionIndexPath);
            const TPlaceTable revision =
                TPlaceTable::FromSource(ReadFileOrRaise(path, false), path);
            const TIndexView& revisionIndex =
                indexes.try_emplace(revisionIndexBytes, revisionIndexBytes, revisionIndexPath)
                    .first->second;
            if (!nothingToAdd.count(&revisionIndex)) {
                const size_t additions = result.IndexAdditions.size();
                AddMissingRegions(newIndex, indexPath, revisionIndex, revisionIndexPath, masterView,
                                  result.IndexAdditions);
                if (result.IndexAdditions.size() == additions)
                    nothingToAdd.insert(&revisionIndex);
                else
                    nothingToAdd.clear();
            }
            if (!masterView)
                masterView.emplace(newIndex, indexPath);
            for (size_t i = 0; i < revision.Places().size(); ++i) {
                const TPlaceEntry& place = revision.Places()[i];
                TRead read{{r, place.Line, {}, place.Record}, place.Record, revision.SourceLine(i)};
                TranslateNumbers(read.Candidate.Record, revisionIndex, *masterView);
                lines.push_back(std::move(read));
            }
        } catch (...) {
            unread = std::current_exception();
        }
    }
    std::vector<const TLocationRecord*> records;
    records.reserve(lines.size());
    for (const TRead& read : lines)
        records.push_back(&read.Candidate.Record);
    master.FindPlaces(records);

    std::vector<TPending> pending;
    std::unordered_map<std::string, size_t> pendingByKey;
    std::string refused; // "FILE, line N: what is wrong" for each place that cannot be taken
    for (TRead& read : lines) {
        TCandidate& candidate = read.Candidate;
        const int64_t m = master.Find(candidate.Record);
        const int64_t b = base ? base->Find(candidate.Record) : -1;
        // Equal to the master's line, or (with a base) a line the user did not change.
        if ((m >= 0 && SameValues(master.WholeRecord(m), candidate.Record)) ||
            (b >= 0 && SameValues(base->Places()[b].Record, candidate.Record))) {
            ++result.Unchanged;
            continue;
        }
        // What would be written must be a place: no control character, no impossible value.
        if (std::string fault = RecordFault(read.Original); !fault.empty()) {
            refused += settings.Revisions[candidate.Revision] + ", line " +
                       std::to_string(candidate.Line) + ": " + fault + "\n";
            continue;
        }
        const TLocationRecord& original = read.Original;
        candidate.Text = candidate.Record.RegionNumber == original.RegionNumber &&
                                 candidate.Record.SubRegionNumber == original.SubRegionNumber
                             ? std::move(read.Line)
                             : Renumbered(read.Line, candidate.Record);
        auto [it, added] = pendingByKey.emplace(PlaceKeyOf(candidate.Record), pending.size());
        if (added)
            pending.emplace_back();
        pending[it->second].Candidates.push_back(std::move(candidate));
    }
    if (unread)
        std::rethrow_exception(unread);
    if (!refused.empty())
        throw EMergeError(refused + "Nothing was written.");
    return pending;
}

// A place that revisions change, with what the winner rule made of it.
struct TSettledPlace {
    const TPending* Place = nullptr;
    int64_t Master = -1; // the place in the master; -1: not there
    int64_t Base = -1;   // the place in the base; -1: not there, or no base
    TMergeChoice Choice;
};

// Chooses, for each place, the line taken (ChooseWinner): compares the place's lines with each
// other and, with a base, the master's place with the base's.
std::vector<TSettledPlace> ChooseLines(const std::vector<TPending>& pending,
                                       const TMergeMaster& master,
                                       const std::optional<TPlaceTable>& base,
                                       const TMergeSettings& settings) {
    std::vector<TSettledPlace> settled;
    settled.reserve(pending.size());
    std::vector<std::string_view> revisions;
    for (const TPending& p : pending) {
        const std::vector<TCandidate>& candidates = p.Candidates;
        const TLocationRecord& record = candidates.front().Record;
        TSettledPlace place;
        place.Place = &p;
        place.Master = master.Find(record);
        place.Base = base ? base->Find(record) : -1;
        bool agree = true;
        revisions.clear();
        for (const TCandidate& c : candidates) {
            agree = agree && SameValues(c.Record, record);
            revisions.push_back(settings.Revisions[c.Revision]);
        }
        const int64_t m = place.Master, b = place.Base;
        // With a base: the maker changed the place since the release too.
        const bool makerChanged =
            base && ((b >= 0) != (m >= 0) ||
                     (b >= 0 && !SameValues(base->Places()[b].Record, master.WholeRecord(m))));
        place.Choice = ChooseWinner(revisions, agree, makerChanged, settings.Prefer);
        settled.push_back(place);
    }
    return settled;
}

// The text that names a conflict: the place, then the master's line, the base's and each
// revision's, or where a file does not hold the place.
std::string ConflictText(const TSettledPlace& place, const TMergeMaster& master,
                         const std::optional<TPlaceTable>& base, const TPath& sourcePath,
                         const TMergeSettings& settings) {
    const std::vector<TCandidate>& candidates = place.Place->Candidates;
    const TLocationRecord& record = candidates.front().Record;
    std::string text = "conflict: " + std::to_string(record.RegionNumber) + "," +
                       std::to_string(record.SubRegionNumber) + "," + AnsiToUtf8(record.PlaceName) +
                       "\n";
    text += place.Master >= 0 ? "  " + PlaceLineText(master, place.Master) + "\n"
                              : "  " + sourcePath + ": not there\n";
    if (base)
        text += place.Base >= 0 ? "  " + PlaceLineText(*base, place.Base) + "\n"
                                : "  " + base->FileName() + ": not there\n";
    for (const TCandidate& c : candidates)
        text += "  " + settings.Revisions[c.Revision] + ", line " + std::to_string(c.Line) + ": " +
                AnsiToUtf8(c.Text) + "\n";
    return text;
}

// Where the lines taken go in the merged source.
struct TPlacement {
    std::vector<const std::string*> Replaced;    // by master place: the line that replaces it
    std::unordered_map<int64_t, TStrings> After; // new lines by the place they follow; -1: end
    std::vector<const TCandidate*> Winners;      // every line taken, in the order of the places
};

// Each line taken replaces the master's line of its place, or follows the last place of its
// sub-region in the master (or the end, for a sub-region the master has no place of); counted in
// result.Replaced and result.Added.
TPlacement PlaceLines(const std::vector<TSettledPlace>& settled, const TMergeMaster& master,
                      TMergeResult& result) {
    TPlacement placement;
    placement.Replaced.assign(master.Places().size(), nullptr);
    for (const TSettledPlace& place : settled) {
        if (place.Choice.Verdict != TMergeVerdict::Revision)
            continue;
        const TCandidate* winner = &place.Place->Candidates[place.Choice.Line];
        placement.Winners.push_back(winner);
        if (place.Master >= 0) {
            placement.Replaced[place.Master] = &winner->Text;
            ++result.Replaced;
        } else {
            placement.After[master.LastOfSubRegion(winner->Record)].push_back(winner->Text);
            ++result.Added;
        }
    }
    return placement;
}

} // namespace

TMergeResult MergeRevisions(const TMergeSettings& settings) {
    const TPath sourcePath = settings.ProgramFolder + "Norvanta.csv";
    const TPath indexPath = settings.ProgramFolder + "Regions.idx";
    // The program folder's lock, as every writer of the folder takes it, for the whole
    // read-change-write; a dry run writes nothing and needs none.
    std::optional<TFolderRewrite> rewrite;
    if (!settings.DryRun)
        rewrite.emplace(settings.ProgramFolder, settings.Waiting);
    auto read = [&](const TPath& path, bool missingIsEmpty) {
        if (!rewrite)
            return ReadFileOrRaise(path, missingIsEmpty);
        std::string bytes = rewrite->Read(FileNameOf(path));
        if (!missingIsEmpty && !rewrite->Existed(FileNameOf(path)))
            throw EInOutError::FromErrno(ENOENT, path);
        return bytes;
    };

    TMergeResult result;
    TMergeMaster master(read(sourcePath, false), sourcePath);
    const std::string oldIndex = read(indexPath, true);
    TestStop("merge-read");
    std::string newIndex = oldIndex;
    std::optional<TPlaceTable> base;
    if (!settings.Base.empty())
        base.emplace(TPlaceTable::Load(settings.Base));

    // Collect, choose, name the conflicts, place the lines taken.
    const std::vector<TPending> pending =
        CollectChanges(settings, indexPath, master, base, newIndex, result);
    const std::vector<TSettledPlace> settled = ChooseLines(pending, master, base, settings);
    for (const TSettledPlace& place : settled)
        if (place.Choice.Verdict == TMergeVerdict::Conflict)
            result.Conflicts.push_back(ConflictText(place, master, base, sourcePath, settings));
    const auto [replaced, after, winners] = PlaceLines(settled, master, result);
    if (!result.Conflicts.empty())
        return result;

    // Write.
    const bool indexChanged = newIndex != oldIndex;
    if (result.Replaced == 0 && result.Added == 0 && !indexChanged)
        return result;
    const std::string newSource = MergedSource(master, replaced, after);
    if (settings.DryRun) {
        const TPlaceTable before = TPlaceTable::FromSource(master.Text(), sourcePath);
        const TPlaceTable merged = TPlaceTable::FromSource(newSource, sourcePath);
        AppendDiffText(result.DryRunText, before, merged, DiffPlaces(before, merged));
        return result;
    }

    // The new pair and the previous one kept as NAME.before-merge, in one set: a failed write
    // leaves the earlier backup as it was. The index goes first.
    const std::string kept = ".before-merge";
    if (indexChanged)
        rewrite->Stage("Regions.idx", newIndex);
    rewrite->Stage("Norvanta.csv", newSource);
    const std::string originName = FileNameOf(OriginFileName(sourcePath));
    TOriginWrite originFile(*rewrite, originName);
    originFile.Stage(MergedOrigins(winners, settings.Revisions), newSource);
    rewrite->Keep("Norvanta.csv", "Norvanta.csv" + kept, master.Text(), true);
    if (rewrite->Existed("Regions.idx"))
        rewrite->Keep("Regions.idx", "Regions.idx" + kept, oldIndex, indexChanged);
    try {
        rewrite->Commit();
    } catch (const EFileChanged& e) {
        // A user's editor takes no lock: a save it made since the read is kept.
        throw EMergeError(e.File() + " was changed while the merge ran; nothing was written: "
                                     "merge again");
    }
    // A backup of an index that was not there would pair the new backup with an older one.
    if (!rewrite->Existed("Regions.idx"))
        ::unlink((indexPath + kept).c_str());
    result.Written = true;
    return result;
}

} // namespace norvanta
