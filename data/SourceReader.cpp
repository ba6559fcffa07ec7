#include "data/SourceReader.h"

#include "base/Errors.h"
#include "base/LineSplitter.h"
#include "base/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

namespace {

constexpr size_t kChunkSize = 1 << 20;
constexpr char kCtrlZ = 26;

// Appends `part` to `line` without its carriage returns.
void AppendWithoutCR(std::string& line, std::string_view part) {
    for (size_t cr; (cr = part.find('\r')) != std::string_view::npos;) {
        line.append(part.substr(0, cr));
        part.remove_prefix(cr + 1);
    }
    line.append(part);
}

} // namespace

TSourceReader::TSourceReader(std::string_view text)
    : FChunk(text), FSourceDone(true), FSize(static_cast<int64_t>(text.size())) {}

TSourceReader::TSourceReader(std::istream& stream)
    : FStream(&stream), FBuffer(new char[kChunkSize]) {}

std::unique_ptr<TSourceReader> TSourceReader::OpenFile(const std::string& path, TPipes pipes) {
    // Non-blocking, so that a FIFO cannot hold the open up; what is no regular file (a folder,
    // a FIFO, /dev/zero) is refused before the caller has touched anything (the build creates its
    // files right after this open) and before a read that might never end.
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        throw EInOutError::FromErrno(errno, path);
    struct stat kind {};
    if (::fstat(fd.Get(), &kind) != 0)
        throw EInOutError::FromErrno(errno, path);
    if (S_ISFIFO(kind.st_mode) && pipes == TPipes::Allowed) {
        // A pipe's reads wait for its writer, which the open waits for first.
        fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.Valid() || ::fstat(fd.Get(), &kind) != 0)
            throw EInOutError::FromErrno(errno, path);
    }
    if (!S_ISREG(kind.st_mode) && !(S_ISFIFO(kind.st_mode) && pipes == TPipes::Allowed))
        throw EInOutError::FromErrno(S_ISDIR(kind.st_mode) ? EISDIR : EINVAL, path);
    std::unique_ptr<TSourceReader> reader(new TSourceReader());
    reader->FFd = std::move(fd);
    reader->FPath = path;
    reader->FBuffer.reset(new char[kChunkSize]);
    if (S_ISREG(kind.st_mode))
        reader->FSize = kind.st_size;
    return reader;
}

TSourceReader::~TSourceReader() = default;

// Reads the next chunk into the buffer; false when the source has no more bytes.
bool TSourceReader::Fill() {
    if (FSourceDone)
        return false;
    size_t got = 0;
    if (FFd.Valid()) {
        ssize_t r;
        do
            r = ::read(FFd.Get(), FBuffer.get(), kChunkSize);
        while (r < 0 && errno == EINTR);
        if (r < 0)
            throw EInOutError::FromErrno(errno, FPath);
        got = static_cast<size_t>(r);
    } else {
        FStream->read(FBuffer.get(), static_cast<std::streamsize>(kChunkSize));
        got = static_cast<size_t>(FStream->gcount());
        if (FStream->bad())
            throw EInOutError(InOutErrorCode(EIO, FPath));
    }
    if (got == 0) {
        FSourceDone = true;
        return false;
    }
    FChunk = std::string_view(FBuffer.get(), got);
    return true;
}

bool TSourceReader::ReadLine(std::string& line) {
    line.clear();
    if (FEnded)
        return false;
    bool any = false; // a line has begun: at least one byte of it was consumed
    for (;;) {
        if (FChunk.empty() && !Fill()) {
            FEnded = true;
            return any;
        }
        TLineSplitter lines(FChunk, TLineBreaks::Lf);
        std::string_view part;
        lines.Next(part);
        size_t z = part.find(kCtrlZ);
        if (z != std::string_view::npos) {
            part = part.substr(0, z);
            AppendWithoutCR(line, part);
            FConsumed += part.size();
            FChunk = {};
            FEnded = true;
            return any || !part.empty();
        }
        AppendWithoutCR(line, part);
        FConsumed += lines.Position();
        FChunk.remove_prefix(lines.Position());
        if (lines.Broken())
            return true;
        any = true; // the rest of the chunk, not empty, begins the line
    }
}

} // namespace norvanta
