#include "actions/Revisions.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/LineSplitter.h"
#include "data/SourceReader.h"
#include "platform/FolderRewrite.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace norvanta {

namespace {

// The installation copy was read as a text file with a 128-byte buffer; the progress bar counts
// those blocks.
constexpr uint64_t kBlockSize = 128;
constexpr uint32_t kNone = UINT32_MAX;
// Installation lines are read this many ahead of their lookup, so that the table's memory for all
// of them is fetched at once instead of one miss after another.
constexpr size_t kLookAhead = 16;

// Windows-1252 upper case of every byte, by table: the fold runs over every byte of both files.
class TCaseFolder {
public:
    TCaseFolder() {
        for (int c = 0; c < 256; ++c)
            FUpper[c] = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
    }
    void Fold(const char* from, char* to, size_t size) const {
        for (size_t i = 0; i < size; ++i)
            to[i] = FUpper[static_cast<unsigned char>(from[i])];
    }

private:
    char FUpper[256];
};

// The lines of the current source file, found by their case-folded text in constant time. Lines
// that fold alike form one chain in source order, so the first line not yet cancelled is always
// the head of its chain and cancelling it moves the head on.
class TFoldedLineIndex {
public:
    // `folded`: the folded lines, fewer than UINT32_MAX; they must outlive the index.
    explicit TFoldedLineIndex(const std::vector<std::string_view>& folded)
        : FLines(folded), FNext(folded.size(), kNone) {
        size_t slots = 16;
        while (slots < folded.size() * 2)
            slots *= 2;
        FMask = slots - 1;
        FSlots.assign(slots, TSlot{});
        std::vector<size_t> hashes(folded.size());
        for (size_t i = 0; i < folded.size(); ++i)
            hashes[i] = Hash(folded[i]);
        // Walking backwards and pushing in front leaves every chain in source order.
        for (size_t i = folded.size(); i-- > 0;) {
            if (i >= kLookAhead)
                Prefetch(hashes[i - kLookAhead]);
            TSlot& slot = Find(folded[i], hashes[i]);
            if (slot.First == kNone)
                slot.First = static_cast<uint32_t>(i);
            FNext[i] = slot.Head;
            slot.Head = static_cast<uint32_t>(i);
        }
    }

    static size_t Hash(std::string_view folded) { return std::hash<std::string_view>()(folded); }

    // Starts fetching the slot of a hash that a lookup will need soon.
    void Prefetch(size_t hash) const { __builtin_prefetch(&FSlots[hash & FMask]); }

    // Cancels the first line not yet cancelled whose folded text is `folded` (whose Hash is
    // `hash`); gives its index, or kNone when there is none.
    uint32_t CancelFirst(std::string_view folded, size_t hash) {
        TSlot& slot = Find(folded, hash);
        const uint32_t line = slot.Head;
        if (line != kNone)
            slot.Head = FNext[line];
        return line;
    }

private:
    // Twelve bytes: a probe reads one slot, and compares a text only when the tags agree.
    struct TSlot {
        uint32_t Tag = 0;
        uint32_t First = kNone; // the first line of the slot's text; kNone: the slot is empty
        uint32_t Head = kNone;  // the first line of the slot's chain not yet cancelled
    };

    static uint32_t Tag(size_t hash) { return static_cast<uint32_t>(uint64_t(hash) >> 32); }

    // The slot that holds `folded`, or the empty slot where it belongs, with its tag set.
    TSlot& Find(std::string_view folded, size_t hash) {
        const uint32_t tag = Tag(hash);
        size_t at = hash & FMask;
        while (FSlots[at].First != kNone &&
               (FSlots[at].Tag != tag || FLines[FSlots[at].First] != folded))
            at = (at + 1) & FMask;
        FSlots[at].Tag = tag;
        return FSlots[at];
    }

    const std::vector<std::string_view>& FLines;
    std::vector<uint32_t> FNext; // the next line of the same folded text
    size_t FMask = 0;
    std::vector<TSlot> FSlots;
};

// Hides the progress bar whatever ends the reading of the installation copy, so that a failure
// does not leave it showing.
class TProgressShown {
public:
    TProgressShown(const TRevisionsProgress& progress, int maximum) : FProgress(progress) {
        if (FProgress.Show)
            FProgress.Show(maximum);
    }
    ~TProgressShown() {
        if (FProgress.Hide)
            FProgress.Hide();
    }
    TProgressShown(const TProgressShown&) = delete;
    TProgressShown& operator=(const TProgressShown&) = delete;

private:
    const TRevisionsProgress& FProgress;
};

// Cancels, for each line of the installation copy at `installationPath`, the first line of the
// source not yet cancelled that folds alike; shows the progress in blocks read.
void CancelInstalledLines(const TPath& installationPath, const TCaseFolder& folder,
                          TFoldedLineIndex& index, std::vector<bool>& cancelled,
                          const TRevisionsProgress& progress) {
    auto installation = TSourceReader::OpenFile(installationPath);
    const uint64_t size = installation->Size() >= 0 ? installation->Size() : 0;
    const int maximum = static_cast<int>(std::min<uint64_t>(size / kBlockSize, INT_MAX));
    TProgressShown shown(progress, maximum);
    // A bar cannot show a step finer than a thousandth of its length, and a large copy has
    // hundreds of thousands of blocks: the bar moves by at least that much, and always to its
    // last position.
    const int stride = std::max(1, maximum / 1000);
    int position = 0, shownPosition = -1;
    auto show = [&] {
        shownPosition = position;
        if (progress.Step)
            progress.Step(position);
    };

    struct TReadLine {
        std::string Folded;
        size_t Hash = 0;
        uint64_t Consumed = 0;
    };
    std::vector<TReadLine> ahead(kLookAhead);
    for (bool more = true; more;) {
        size_t count = 0;
        while (count < ahead.size() && (more = installation->ReadLine(ahead[count].Folded))) {
            TReadLine& read = ahead[count++];
            folder.Fold(read.Folded.data(), read.Folded.data(), read.Folded.size());
            read.Hash = TFoldedLineIndex::Hash(read.Folded);
            read.Consumed = installation->BytesConsumed();
            index.Prefetch(read.Hash);
        }
        for (size_t i = 0; i < count; ++i) {
            const uint32_t match = index.CancelFirst(ahead[i].Folded, ahead[i].Hash);
            if (match != kNone)
                cancelled[match] = true;
            // Whole blocks were read up to the one that holds the end of this line.
            const uint64_t read =
                std::min(size, (ahead[i].Consumed + kBlockSize - 1) / kBlockSize * kBlockSize);
            position = static_cast<int>(std::min<uint64_t>(read / kBlockSize, maximum));
            if (shownPosition < 0 || position - shownPosition >= stride)
                show();
        }
    }
    if (shownPosition >= 0 && position != shownPosition)
        show();
}

// The difference: the lines of the folder's source that its installation copy does not cancel,
// each ended by CR LF, and their number in `count`.
std::string SourceDifference(const TPath& programFolder, const TRevisionsProgress& progress,
                             int& count) {
    const TPath sourcePath = programFolder + "Norvanta.csv";
    std::string source;
    if (int err = ReadWholeFile(sourcePath, source))
        throw EFOpenError("Cannot open file \"" + sourcePath + "\". " + SysErrorMessage(err));

    // One folded copy of the whole text: the folded line i sits at the same offset as line i.
    const TCaseFolder folder;
    std::string foldedSource(source.size(), '\0');
    folder.Fold(source.data(), foldedSource.data(), source.size());
    const std::vector<std::string_view> folded = SplitLines(foldedSource);
    // The count of revision lines is an int.
    if (folded.size() > INT_MAX)
        throw EFOpenError("Cannot open file \"" + sourcePath + "\". " + SysErrorMessage(EFBIG));
    TFoldedLineIndex index(folded);
    std::vector<bool> cancelled(folded.size(), false);
    CancelInstalledLines(programFolder + "bak/Norvanta.csv", folder, index, cancelled, progress);

    std::string revisions;
    count = 0;
    for (size_t i = 0; i < folded.size(); ++i) {
        if (cancelled[i])
            continue;
        revisions.append(source, folded[i].data() - foldedSource.data(), folded[i].size());
        revisions.append("\r\n");
        ++count;
    }
    return revisions;
}

} // namespace

int BuildRevisionsFile(const TPath& programFolder, const TRevisionsProgress& progress) {
    // One writer of the folder at a time; the two files are written as one set.
    TFolderRewrite rewrite(programFolder);
    int count = 0;
    const std::string revisions = SourceDifference(programFolder, progress, count);
    const TPath revisionsPath = programFolder + "MyLocations.csv";
    if (const int err = rewrite.TryStage("MyLocations.csv", revisions))
        throw EFCreateError("Cannot create file \"" + revisionsPath + "\". " +
                            SysErrorMessage(err));
    // The copy of the region index that goes with the revisions. When the index cannot be read,
    // the revisions file is written alone and no MyRegions.idx stays: the file of an earlier Post
    // is not this one's and must not be mailed as if it were. A MyRegions.idx that cannot be
    // replaced (read-only, a folder) stops the pair before either is written.
    const TPath regions = programFolder + "Regions.idx";
    const TPath mine = programFolder + "MyRegions.idx";
    std::string index;
    const int readError = ReadWholeFile(regions, index);
    if (!readError)
        if (const int err = rewrite.TryStage("MyRegions.idx", index))
            throw EFCreateError("Cannot create file \"" + mine + "\". " + SysErrorMessage(err));
    rewrite.Commit();
    if (readError) {
        ::unlink(mine.c_str());
        throw EInOutError::FromErrno(readError, regions);
    }
    if (progress.ProcessEvents)
        progress.ProcessEvents();
    return count;
}

TPostOutcome PostRevisions(TMapiControl& mapi, const TPostSettings& settings,
                           const TRevisionsProgress& progress,
                           const std::function<void(const std::string&)>& setStatus) {
    auto status = [&](const std::string& text) {
        if (setStatus)
            setStatus(text);
    };
    status("Building database revisions file...");
    if (progress.ProcessEvents)
        progress.ProcessEvents();
    if (BuildRevisionsFile(settings.ProgramFolder, progress) == 0) {
        status("You have not yet made any changes...");
        return TPostOutcome::NoChanges;
    }
    return SendRevisions(mapi, settings, setStatus);
}

TPostOutcome SendRevisions(TMapiControl& mapi, const TPostSettings& settings,
                           const std::function<void(const std::string&)>& setStatus) {
    auto status = [&](const std::string& text) {
        if (setStatus)
            setStatus(text);
    };
    mapi.ShowDialog = false;
    mapi.Recipients = {settings.MakerEmail};
    mapi.Subject = "Norvanta Database";
    mapi.Body = "Please update the norvanta database to include my revisions\r\n" +
                settings.OwnerName + "\r\n" + settings.OrganisationName + "\r\n" +
                settings.UserMailAddress;
    mapi.AttachedFiles = {settings.ProgramFolder + "MyRegions.idx",
                          settings.ProgramFolder + "MyLocations.csv"};

    // The outcome is taken from the component's events for this one send; the caller's own
    // handlers still run, and are back in place however the send ends.
    TPostOutcome outcome = TPostOutcome::SendFailed;
    struct TRestore {
        TMapiControl& Mapi;
        TMapiControl::TNotifyEvent Success, Abort;
        ~TRestore() {
            Mapi.OnSuccess = std::move(Success);
            Mapi.OnUserAbort = std::move(Abort);
        }
    } restore{mapi, mapi.OnSuccess, mapi.OnUserAbort};
    mapi.OnSuccess = [&](TMapiControl& sender) {
        outcome = TPostOutcome::Sent;
        if (restore.Success)
            restore.Success(sender);
    };
    mapi.OnUserAbort = [&](TMapiControl& sender) {
        outcome = TPostOutcome::NoMailSystem;
        if (restore.Abort)
            restore.Abort(sender);
    };
    mapi.SendMail();
    if (outcome == TPostOutcome::Sent)
        status("Revisions sent to " + settings.MakerEmail + "...");
    else if (outcome == TPostOutcome::NoMailSystem)
        status("Revisions written to MyLocations.csv and MyRegions.idx...");
    return outcome;
}

std::string NoMailSystemMessage(const TPostSettings& settings) {
    return "No mail system could send your revisions. They were written to MyLocations.csv and "
           "MyRegions.idx in the program folder\n" +
           settings.ProgramFolder + "\nPlease send these two files to " +
           AnsiToUtf8(settings.MakerEmail) + ".";
}

} // namespace norvanta
