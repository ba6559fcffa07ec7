#include "Revisions.h"

#include "data/Ansi.h"
#include "data/Errors.h"
#include "data/SourceReader.h"
#include "platform/FileCopy.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

namespace norvanta {

namespace {

// The installation copy was read as a text file with a 128-byte buffer; the progress bar counts
// those blocks.
constexpr uint64_t kBlockSize = 128;
constexpr size_t kNone = static_cast<size_t>(-1);

// The lines of `text`: each ends at CR LF, at CR or at LF; a break after the last line adds none.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

void FoldCase(std::string& text) {
    for (char& c : text)
        c = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
}

// The lines of the current source file, found by their case-folded text in constant time. Lines
// that fold alike form one chain in source order, so the first line not yet cancelled is always
// the head of its chain and cancelling it moves the head on.
class TFoldedLineIndex {
public:
    explicit TFoldedLineIndex(const std::vector<std::string_view>& folded)
        : FLines(folded), FNext(folded.size(), kNone) {
        size_t slots = 16;
        while (slots < folded.size() * 2)
            slots *= 2;
        FMask = slots - 1;
        FKey.assign(slots, kNone);
        FHead.assign(slots, kNone);
        FHash.assign(slots, 0);
        // Walking backwards and pushing in front leaves every chain in source order.
        for (size_t i = folded.size(); i-- > 0;) {
            size_t slot = Find(folded[i], std::hash<std::string_view>()(folded[i]));
            if (FKey[slot] == kNone) {
                FKey[slot] = i;
                FHash[slot] = std::hash<std::string_view>()(folded[i]);
            }
            FNext[i] = FHead[slot];
            FHead[slot] = i;
        }
    }

    // Cancels the first line not yet cancelled whose folded text is `folded`; gives its index, or
    // kNone when there is none.
    size_t CancelFirst(std::string_view folded) {
        size_t slot = Find(folded, std::hash<std::string_view>()(folded));
        size_t line = FHead[slot];
        if (line != kNone)
            FHead[slot] = FNext[line];
        return line;
    }

private:
    // The slot that holds `folded`, or the empty slot where it belongs.
    size_t Find(std::string_view folded, size_t hash) const {
        size_t slot = hash & FMask;
        while (FKey[slot] != kNone && (FHash[slot] != hash || FLines[FKey[slot]] != folded))
            slot = (slot + 1) & FMask;
        return slot;
    }

    const std::vector<std::string_view>& FLines;
    std::vector<size_t> FNext; // the next line of the same folded text
    size_t FMask = 0;
    std::vector<size_t> FKey;  // a line that shows the slot's folded text
    std::vector<size_t> FHead; // the first line of the slot's chain not yet cancelled
    std::vector<size_t> FHash;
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

} // namespace

int BuildRevisionsFile(const std::string& programFolder, const TRevisionsProgress& progress) {
    const std::string sourcePath = programFolder + "Norvanta.csv";
    std::string source;
    if (int err = ReadWholeFile(sourcePath, source))
        throw EFOpenError("Cannot open file \"" + sourcePath + "\". " + SysErrorMessage(err));
    const std::vector<std::string_view> lines = SplitLines(source);

    // One folded copy of the whole text: the folded line i sits at the same offset as line i.
    std::string foldedSource = source;
    FoldCase(foldedSource);
    std::vector<std::string_view> folded;
    folded.reserve(lines.size());
    for (std::string_view line : lines)
        folded.push_back(
            std::string_view(foldedSource).substr(line.data() - source.data(), line.size()));
    TFoldedLineIndex index(folded);
    std::vector<bool> cancelled(lines.size(), false);

    {
        auto installation = TSourceReader::OpenFile(programFolder + "bak/Norvanta.csv");
        const uint64_t size = installation->Size() >= 0 ? installation->Size() : 0;
        const int maximum = static_cast<int>(std::min<uint64_t>(size / kBlockSize, INT_MAX));
        TProgressShown shown(progress, maximum);
        std::string line;
        int position = -1;
        while (installation->ReadLine(line)) {
            FoldCase(line);
            size_t match = index.CancelFirst(line);
            if (match != kNone)
                cancelled[match] = true;
            // Whole blocks were read up to the one that holds the end of this line.
            const uint64_t consumed = installation->BytesConsumed();
            const uint64_t read =
                std::min(size, (consumed + kBlockSize - 1) / kBlockSize * kBlockSize);
            const int now = static_cast<int>(std::min<uint64_t>(read / kBlockSize, maximum));
            if (now != position) {
                position = now;
                if (progress.Step)
                    progress.Step(position);
            }
        }
    }

    std::string revisions;
    int count = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (cancelled[i])
            continue;
        revisions.append(lines[i]);
        revisions.append("\r\n");
        ++count;
    }
    const std::string revisionsPath = programFolder + "MyLocations.csv";
    if (int err = SaveFileAtomic(revisionsPath, revisions))
        throw EFCreateError("Cannot create file \"" + revisionsPath + "\". " +
                            SysErrorMessage(err));

    CopyFileReplace(programFolder + "Regions.idx", programFolder + "MyRegions.idx");
    if (progress.ProcessEvents)
        progress.ProcessEvents();
    return count;
}

void PostRevisions(TMapiControl& mapi, const TPostSettings& settings,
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
        return;
    }
    mapi.ShowDialog = false;
    mapi.Recipients = {settings.MakerEmail};
    mapi.Subject = "Norvanta Database";
    mapi.Body = "Please update the norvanta database to include my revisions\r\n" +
                settings.OwnerName + "\r\n" + settings.OrganisationName + "\r\n" +
                settings.UserMailAddress;
    mapi.AttachedFiles = {settings.ProgramFolder + "MyRegions.idx",
                          settings.ProgramFolder + "MyLocations.csv"};
    mapi.SendMail();
}

} // namespace norvanta
