#include "actions/RevisionMerge.h"

#include "actions/DatabaseDiff.h"
#include "actions/OriginWrite.h"
#include "actions/PlaceTable.h"
#include "base/Ansi.h"
#include "data/FieldChecks.h"
#include "data/OriginFile.h"
#include "platform/FolderRewrite.h"
#include "platform/SaveFile.h"
#include "platform/TestStop.h"
#include "suite/QvIniFiles.h"
#include "suite/RegionIndex.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace norvanta {

namespace {

// A region index read once from its bytes: the names and numbers of its regions and sub-regions.
class TIndexView {
public:
    TIndexView(const std::string& bytes, std::string fileName) : FFileName(std::move(fileName)) {
        auto ini = TMemIniFile::FromBytes(FFileName, bytes);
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

    const std::string& FileName() const { return FFileName; }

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

    std::string FFileName;
    std::unordered_map<std::string, TSection> FSections; // the first section of each name
};

std::string Quoted(const std::string& ansi) {
    return "'" + AnsiToUtf8(ansi) + "'";
}

// Adds to the master index `master` (bytes) the regions and sub-regions of `revision` that it
// lacks, under the revision's numbers; stops when such a number is taken.
// `view` is the master's index as read from `master`, read again only after an addition (most
// revisions add nothing).
void AddMissingRegions(std::string& master, const TPath& masterName, const TIndexView& revision,
                       std::optional<TIndexView>& view, TStrings& additions) {
    auto current = [&]() -> const TIndexView& {
        if (!view)
            view.emplace(master, masterName);
        return *view;
    };
    auto add = [&](const std::string& section, const std::string& name, int32_t number) {
        if (const std::string fault = ControlCharacterFault(name); !fault.empty())
            throw EMergeError(revision.FileName() + ": the name " + Quoted(name) + fault +
                              "; nothing was written");
        master = SetIniValue(master, section, name, std::to_string(number));
        additions.push_back("[" + section + "] " + name + "=" + std::to_string(number));
        view.reset();
    };
    for (const std::string& region : revision.Entries(AllRegionsSection)) {
        const int32_t number = revision.Number(AllRegionsSection, region);
        if (!current().Has(AllRegionsSection, region)) {
            if (auto owner = current().NameOf(AllRegionsSection, number))
                throw EMergeError("region " + Quoted(region) + " of " + revision.FileName() +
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
                                  " in " + revision.FileName() + " has the number " +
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

std::string PlaceLineText(const TPlaceTable& table, size_t place) {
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
std::string MergedSource(const TPlaceTable& master, const std::vector<const std::string*>& replaced,
                         const std::unordered_map<int64_t, TStrings>& after) {
    const std::string& text = master.Text();
    const std::string eol = LineBreakOf(text);
    const size_t textEnd = std::min(text.find('\x1A'), text.size());
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t pos = 0;
    const auto& places = master.Places();
    for (size_t i = 0; i < places.size(); ++i) {
        const TPlaceEntry& p = places[i];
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
    const TPlaceTable master =
        TPlaceTable::FromSource(read(sourcePath, false), sourcePath, TSourceRead::Keys);
    const std::string oldIndex = read(indexPath, true);
    TestStop("merge-read");
    std::string newIndex = oldIndex;
    std::optional<TPlaceTable> base;
    if (!settings.Base.empty())
        base.emplace(TPlaceTable::Load(settings.Base));

    // Every revision line that would change the master, by place.
    std::vector<TPending> pending;
    std::unordered_map<std::string, size_t> pendingByKey;
    std::optional<TIndexView> masterView;
    std::string refused; // "FILE, line N: what is wrong" for each place that cannot be taken
    for (size_t r = 0; r < settings.Revisions.size(); ++r) {
        const TPath& path = settings.Revisions[r];
        const TPath revisionIndexPath =
            settings.Regions.empty() ? FolderOf(path) + "/MyRegions.idx" : settings.Regions;
        std::string revisionIndexBytes;
        if (int err = ReadWholeFile(revisionIndexPath, revisionIndexBytes); err == ENOENT)
            throw EMergeError(path + " has no MyRegions.idx beside it: put the one it came with "
                                     "there, or name it with --regions");
        else if (err != 0)
            throw EInOutError::FromErrno(err, revisionIndexPath);
        const TPlaceTable revision = TPlaceTable::FromSource(ReadFileOrRaise(path, false), path);
        const TIndexView revisionIndex(revisionIndexBytes, revisionIndexPath);
        AddMissingRegions(newIndex, indexPath, revisionIndex, masterView, result.IndexAdditions);
        if (!masterView)
            masterView.emplace(newIndex, indexPath);
        const TIndexView& masterIndex = *masterView;

        for (size_t i = 0; i < revision.Places().size(); ++i) {
            TCandidate candidate{r, revision.Places()[i].Line, {}, revision.Places()[i].Record};
            TranslateNumbers(candidate.Record, revisionIndex, masterIndex);
            const int64_t m = master.Find(candidate.Record);
            const int64_t b = base ? base->Find(candidate.Record) : -1;
            // Equal to the master's line, or (with a base) a line the user did not change.
            if ((m >= 0 && SameValues(master.WholeRecord(m), candidate.Record)) ||
                (b >= 0 && SameValues(base->Places()[b].Record, candidate.Record))) {
                ++result.Unchanged;
                continue;
            }
            // What would be written must be a place: no control character, no impossible value.
            if (std::string fault = RecordFault(revision.Places()[i].Record); !fault.empty()) {
                refused += path + ", line " + std::to_string(revision.Places()[i].Line) + ": " +
                           fault + "\n";
                continue;
            }
            const std::string line = revision.SourceLine(i);
            const TLocationRecord& original = revision.Places()[i].Record;
            candidate.Text = candidate.Record.RegionNumber == original.RegionNumber &&
                                     candidate.Record.SubRegionNumber == original.SubRegionNumber
                                 ? line
                                 : Renumbered(line, candidate.Record);
            auto [it, added] = pendingByKey.emplace(PlaceKeyOf(candidate.Record), pending.size());
            if (added)
                pending.emplace_back();
            pending[it->second].Candidates.push_back(std::move(candidate));
        }
    }

    if (!refused.empty())
        throw EMergeError(refused + "Nothing was written.");

    // The last place of each sub-region in the master, where a new place of it goes.
    std::unordered_map<uint64_t, int64_t> lastOfSubRegion;
    auto subRegionKey = [](const TLocationRecord& r) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(r.RegionNumber)) << 32) |
               static_cast<uint32_t>(r.SubRegionNumber);
    };
    for (size_t i = 0; i < master.Places().size(); ++i)
        lastOfSubRegion[subRegionKey(master.Places()[i].Record)] = static_cast<int64_t>(i);

    std::vector<const std::string*> replaced(master.Places().size(), nullptr);
    std::vector<const TCandidate*> winners;
    std::unordered_map<int64_t, TStrings> after;
    auto revisionName = [&](size_t r) { return settings.Revisions[r]; };
    for (TPending& p : pending) {
        std::vector<TCandidate>& candidates = p.Candidates;
        const TLocationRecord& record = candidates.front().Record;
        const int64_t m = master.Find(record);
        const int64_t b = base ? base->Find(record) : -1;
        const TCandidate* winner = &candidates.front();
        bool revisionsDisagree = false;
        for (const TCandidate& c : candidates)
            revisionsDisagree = revisionsDisagree || !SameValues(c.Record, record);
        if (revisionsDisagree) {
            winner = nullptr;
            for (const TCandidate& c : candidates)
                if (!winner && revisionName(c.Revision) == settings.Prefer)
                    winner = &c;
        }
        // With a base: the maker changed the place since the release too.
        const bool makerChanged =
            base && ((b >= 0) != (m >= 0) ||
                     (b >= 0 && !SameValues(base->Places()[b].Record, master.WholeRecord(m))));
        if (winner && makerChanged) {
            if (settings.Prefer == kPreferMaster)
                continue;
            if (revisionName(winner->Revision) != settings.Prefer)
                winner = nullptr;
        }
        if (!winner) {
            std::string text = "conflict: " + std::to_string(record.RegionNumber) + "," +
                               std::to_string(record.SubRegionNumber) + "," +
                               AnsiToUtf8(record.PlaceName) + "\n";
            text += m >= 0 ? "  " + PlaceLineText(master, m) + "\n"
                           : "  " + sourcePath + ": not there\n";
            if (base)
                text += b >= 0 ? "  " + PlaceLineText(*base, b) + "\n"
                               : "  " + base->FileName() + ": not there\n";
            for (const TCandidate& c : candidates)
                text += "  " + revisionName(c.Revision) + ", line " + std::to_string(c.Line) +
                        ": " + AnsiToUtf8(c.Text) + "\n";
            result.Conflicts.push_back(std::move(text));
            continue;
        }
        winners.push_back(winner);
        if (m >= 0) {
            replaced[m] = &winner->Text;
            ++result.Replaced;
        } else {
            auto last = lastOfSubRegion.find(subRegionKey(winner->Record));
            after[last == lastOfSubRegion.end() ? -1 : last->second].push_back(winner->Text);
            ++result.Added;
        }
    }
    if (!result.Conflicts.empty())
        return result;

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
