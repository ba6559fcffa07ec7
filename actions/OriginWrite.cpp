/*
 * Stages new origins into a folder rewrite, by appending lines where possible and by rewriting the
 * whole file otherwise. Stage chooses between the two; Bytes and Whole read and parse the file
 * only when first needed and keep the result for later calls.
 */
#include "actions/OriginWrite.h"

#include "platform/SaveFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

namespace {

// The first line of the file (at most `most` bytes of it) and whether its last byte ends a line;
// false when the file cannot be read.
bool HeadAndEnd(const std::string& path, size_t most, std::string& head, bool& endsLine) {
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging on a FIFO,
    // which the regular-file test then turns away.
    const TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    head.resize(std::min<size_t>(most, static_cast<size_t>(st.st_size)));
    if (::pread(fd.Get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
        return false;
    // Stands for an empty file, which so counts as ending its line and gets no extra break.
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd.Get(), &last, 1, st.st_size - 1) != 1)
        return false;
    endsLine = last == '\n';
    return true;
}

} // namespace

void CheckNothingLost(const TOriginTable& whole) {
    if (!whole.Fault().empty())
        throw EOriginFileError(whole.Fault() +
                               "; nothing was written: mend or remove that line and try again");
}

TOriginWrite::TOriginWrite(TFolderRewrite& rewrite, std::string name)
    : FRewrite(rewrite), FName(std::move(name)) {
    FRewrite.Watch(FName);
}

const std::string& TOriginWrite::Bytes() {
    if (!FBytes) {
        std::string bytes;
        // A file that does not exist reads as empty; any other error is raised.
        if (const int err = ReadWholeFile(FRewrite.Folder() + FName, bytes); err && err != ENOENT)
            throw EInOutError::FromErrno(err, FRewrite.Folder() + FName);
        FBytes = std::move(bytes);
    }
    return *FBytes;
}

const TOriginTable& TOriginWrite::Whole(std::vector<std::string>* notes) {
    // Notes are collected only by the call that parses; later calls return the kept table and
    // leave them untouched.
    if (!FWhole)
        FWhole = TOriginTable::Parse(std::string_view(Bytes()), FName, notes);
    return *FWhole;
}

void TOriginWrite::Stage(const TOriginTable& set, std::string_view newSource) {
    if (set.Size() == 0)
        return;
    const std::string header = OriginHeaderLine();
    std::string head;
    bool endsLine = true;
    if (FRewrite.Existed(FName) &&
        HeadAndEnd(FRewrite.Folder() + FName, header.size() + 3, head, endsLine) &&
        TOriginTable::HasCurrentColumns(head)) {
        // A last line without its line break gets one first.
        const std::string lines = (endsLine ? "" : "\n") + set.Appended();
        if (FRewrite.StageAppend(FName, lines))
            return;
    }
    // Must come before the merge: the rewrite holds only what was parsed, so a line that could not
    // be taken in would vanish. This call also fills FWhole for the loop below.
    CheckNothingLost(Whole());
    for (const TPlaceOrigin* origin : set.All())
        FWhole->Set(*origin);
    FRewrite.Stage(FName, FWhole->Format(newSource));
}

} // namespace norvanta
