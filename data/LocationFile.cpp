#include "data/LocationFile.h"

#include "base/Errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace norvanta {

namespace {

constexpr int64_t kRecordSize = static_cast<int64_t>(kLocationRecordSize);
constexpr size_t kBufferRecords = 4096; // 336 KiB per system call
constexpr int kNegativeSeek = 131;
constexpr int kReadBeyondEnd = 100;
constexpr int kAccessDenied = 5;
constexpr int kDiskFull = 101;

// Reads exactly `size` bytes at `offset`; false when the file ends first.
bool ReadAt(int fd, const std::string& path, unsigned char* data, size_t size, int64_t offset) {
    while (size > 0) {
        ssize_t r = ::pread(fd, data, size, offset);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError::FromErrno(errno, path);
        }
        if (r == 0)
            return false;
        data += r;
        size -= static_cast<size_t>(r);
        offset += r;
    }
    return true;
}

void WriteAt(int fd, const std::string& path, const unsigned char* data, size_t size,
             int64_t offset) {
    while (size > 0) {
        ssize_t r = ::pwrite(fd, data, size, offset);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError::FromErrno(errno, path);
        }
        if (r == 0)
            throw EInOutError(kDiskFull);
        data += r;
        size -= static_cast<size_t>(r);
        offset += r;
    }
}

} // namespace

TLocationFile::TLocationFile(TUniqueFd fd, std::string fileName, bool readOnly)
    : FFd(std::move(fd)), FFileName(std::move(fileName)), FReadOnly(readOnly) {}

TLocationFile TLocationFile::Create(const std::string& path, const std::string& shownName) {
    const std::string& named = shownName.empty() ? path : shownName;
    // Only a file of our own is cut and written: a symbolic link, or a file that has other names
    // too (hard links), is removed from this name and the file made anew, so that nothing
    // elsewhere is ever written through this name (which is why the open does not cut the file
    // itself). Nothing but such a link is ever removed. The old records go at once: whoever reads
    // or copies the file sees this object's records and nothing after them.
    for (int attempt = 0;; ++attempt) {
        const int flags =
            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (attempt > 0 ? O_EXCL : 0);
        TUniqueFd fd(::open(path.c_str(), flags, 0666));
        const int err = fd.Valid() ? 0 : errno;
        struct stat st {};
        if (fd.Valid() && ::fstat(fd.Get(), &st) != 0)
            throw EInOutError::FromErrno(errno, named);
        if (fd.Valid() && (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
            throw EInOutError(kAccessDenied);
        const bool linked = fd.Valid() && S_ISREG(st.st_mode) && st.st_nlink > 1;
        if (fd.Valid() && !linked) {
            // A regular file of ours, or a device (the tests write to /dev/full).
            if (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd.Get(), 0) != 0)
                throw EInOutError::FromErrno(errno, named);
            TLocationFile file(std::move(fd), named, false);
            file.FAppendRecord = 0;
            return file;
        }
        fd.Reset();
        if (err != 0 && err != ELOOP && err != EEXIST)
            throw EInOutError::FromErrno(err, named);
        if (attempt >= 3)
            throw EInOutError::FromErrno(err ? err : EEXIST, named);
        struct stat there {};
        if (::lstat(path.c_str(), &there) != 0) {
            if (errno == ENOENT)
                continue;
            throw EInOutError::FromErrno(errno, named);
        }
        const bool removable =
            S_ISLNK(there.st_mode) || (S_ISREG(there.st_mode) && there.st_nlink > 1);
        if (!removable)
            throw EInOutError(kAccessDenied);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw EInOutError::FromErrno(errno, named);
    }
}

TLocationFile TLocationFile::Open(const std::string& path) {
    return OpenFile(path, false);
}

TLocationFile TLocationFile::OpenReadOnly(const std::string& path) {
    return OpenFile(path, true);
}

TLocationFile TLocationFile::OpenFile(const std::string& path, bool readOnly) {
    // Non-blocking, so that a FIFO cannot hold the open up; what is no regular file is refused
    // before any read (a read of /dev/zero would never end).
    TUniqueFd fd(readOnly ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    if (readOnly || (!fd.Valid() &&
                     (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY))) {
        readOnly = true;
        fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    }
    if (!fd.Valid())
        throw EInOutError::FromErrno(errno, path);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw EInOutError::FromErrno(errno, path);
    if (S_ISDIR(st.st_mode))
        throw EInOutError::FromErrno(EISDIR, path);
    if (!S_ISREG(st.st_mode))
        throw EInOutError::FromErrno(EINVAL, path);
    return TLocationFile(std::move(fd), path, readOnly);
}

TLocationFile::TLocationFile(TLocationFile&& other) noexcept
    : FFd(std::move(other.FFd)), FFileName(std::move(other.FFileName)), FReadOnly(other.FReadOnly),
      FWriteBuffer(std::move(other.FWriteBuffer)), FAppendRecord(other.FAppendRecord),
      FReadBuffer(std::move(other.FReadBuffer)), FReadBufferFirst(other.FReadBufferFirst),
      FNextRecord(other.FNextRecord) {}

TLocationFile& TLocationFile::operator=(TLocationFile&& other) noexcept {
    // The file this object held goes to `other`, which closes it when it ends.
    std::swap(FFd, other.FFd);
    std::swap(FFileName, other.FFileName);
    std::swap(FReadOnly, other.FReadOnly);
    std::swap(FWriteBuffer, other.FWriteBuffer);
    std::swap(FAppendRecord, other.FAppendRecord);
    std::swap(FReadBuffer, other.FReadBuffer);
    std::swap(FReadBufferFirst, other.FReadBufferFirst);
    std::swap(FNextRecord, other.FNextRecord);
    return *this;
}

TLocationFile::~TLocationFile() {
    if (!FFd.Valid())
        return;
    try {
        Flush();
    } catch (const Exception&) {
        // A destructor cannot report; Close() is the way to learn of a failed write.
    }
}

void TLocationFile::CheckOpen() const {
    if (!FFd.Valid())
        throw EInOutError(103); // "File not open", as the platform numbers it
}

int64_t TLocationFile::FileRecords() const {
    struct stat st {};
    if (::fstat(FFd.Get(), &st) != 0)
        throw EInOutError::FromErrno(errno, FFileName);
    return st.st_size / kRecordSize;
}

int64_t TLocationFile::TailBytes() const {
    CheckOpen();
    struct stat st {};
    if (::fstat(FFd.Get(), &st) != 0)
        throw EInOutError::FromErrno(errno, FFileName);
    return st.st_size % kRecordSize;
}

int64_t TLocationFile::Count() {
    CheckOpen();
    Flush();
    return FileRecords();
}

void TLocationFile::Read(int64_t index, TLocationRecord& record) {
    CheckOpen();
    Flush();
    if (index < 0)
        throw EInOutError(kNegativeSeek);
    unsigned char bytes[kLocationRecordSize];
    if (!ReadAt(FFd.Get(), FFileName, bytes, sizeof bytes, index * kRecordSize))
        throw EInOutError(kReadBeyondEnd);
    DecodeLocationRecord(bytes, record);
}

TLocationRecord TLocationFile::Read(int64_t index) {
    TLocationRecord record;
    Read(index, record);
    return record;
}

std::vector<TLocationRecord> TLocationFile::ReadRange(int64_t first, int64_t count) {
    CheckOpen();
    Flush();
    if (first < 0 || count < 0)
        throw EInOutError(kNegativeSeek);
    if (count > FileRecords() - first)
        throw EInOutError(kReadBeyondEnd);
    std::vector<TLocationRecord> records(static_cast<size_t>(count));
    std::vector<unsigned char> block(static_cast<size_t>(std::min<int64_t>(count, kBufferRecords)) *
                                     kLocationRecordSize);
    for (int64_t done = 0; done < count;) {
        int64_t n = std::min<int64_t>(count - done, kBufferRecords);
        if (!ReadAt(FFd.Get(), FFileName, block.data(), static_cast<size_t>(n * kRecordSize),
                    (first + done) * kRecordSize))
            throw EInOutError(kReadBeyondEnd);
        for (int64_t k = 0; k < n; ++k)
            DecodeLocationRecord(block.data() + k * kRecordSize,
                                 records[static_cast<size_t>(done + k)]);
        done += n;
    }
    return records;
}

std::vector<TLocationRecord> TLocationFile::ReadAll() {
    return ReadRange(0, Count());
}

int64_t TLocationFile::ReadEncoded(int64_t first, int64_t count, unsigned char* out) const {
    CheckOpen();
    if (first < 0 || count < 0)
        throw EInOutError(kNegativeSeek);
    const size_t size = static_cast<size_t>(count) * kLocationRecordSize;
    size_t got = 0;
    while (got < size) {
        const ssize_t r = ::pread(FFd.Get(), out + got, size - got,
                                  first * kRecordSize + static_cast<int64_t>(got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError::FromErrno(errno, FFileName);
        }
        if (r == 0)
            break;
        got += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(got / kLocationRecordSize);
}

void TLocationFile::Seek(int64_t index) {
    CheckOpen();
    if (index < 0)
        throw EInOutError(kNegativeSeek);
    FNextRecord = index;
    FReadBuffer.clear();
}

bool TLocationFile::ReadNext(TLocationRecord& record) {
    CheckOpen();
    Flush();
    int64_t held = static_cast<int64_t>(FReadBuffer.size()) / kRecordSize;
    if (FNextRecord < FReadBufferFirst || FNextRecord >= FReadBufferFirst + held) {
        // Whole records only: a shorter tail at the end of the file is never read.
        FReadBuffer.resize(kBufferRecords * kLocationRecordSize);
        size_t got = 0;
        int64_t offset = FNextRecord * kRecordSize;
        while (got < FReadBuffer.size()) {
            ssize_t r = ::pread(FFd.Get(), FReadBuffer.data() + got, FReadBuffer.size() - got,
                                offset + static_cast<int64_t>(got));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                FReadBuffer.clear();
                throw EInOutError::FromErrno(errno, FFileName);
            }
            if (r == 0)
                break;
            got += static_cast<size_t>(r);
        }
        FReadBuffer.resize(got - got % kLocationRecordSize);
        FReadBufferFirst = FNextRecord;
        if (FReadBuffer.empty())
            return false;
    }
    DecodeLocationRecord(FReadBuffer.data() + (FNextRecord - FReadBufferFirst) * kRecordSize,
                         record);
    ++FNextRecord;
    return true;
}

void TLocationFile::Append(const TLocationRecord& record) {
    CheckOpen();
    if (FReadOnly)
        throw EInOutError(kAccessDenied);
    if (FAppendRecord < 0)
        FAppendRecord = FileRecords();
    size_t at = FWriteBuffer.size();
    FWriteBuffer.resize(at + kLocationRecordSize);
    EncodeLocationRecord(record, FWriteBuffer.data() + at);
    if (FWriteBuffer.size() >= kBufferRecords * kLocationRecordSize)
        Flush();
}

void TLocationFile::AppendEncoded(const unsigned char* bytes, size_t size) {
    CheckOpen();
    if (FReadOnly)
        throw EInOutError(kAccessDenied);
    if (size % kLocationRecordSize != 0)
        throw std::invalid_argument("AppendEncoded: not a whole number of records");
    // Pending appends go first; then the records are written as they are, in one call.
    Flush();
    if (FAppendRecord < 0)
        FAppendRecord = FileRecords();
    WriteAt(FFd.Get(), FFileName, bytes, size, FAppendRecord * kRecordSize);
    FAppendRecord += static_cast<int64_t>(size) / kRecordSize;
    FReadBuffer.clear();
}

void TLocationFile::Flush() {
    if (FWriteBuffer.empty())
        return;
    CheckOpen();
    // The buffer is dropped even when the write fails, so a failure is reported once.
    std::vector<unsigned char> pending;
    pending.swap(FWriteBuffer);
    int64_t at = FAppendRecord;
    FAppendRecord = -1;
    WriteAt(FFd.Get(), FFileName, pending.data(), pending.size(), at * kRecordSize);
    FAppendRecord = at + static_cast<int64_t>(pending.size()) / kRecordSize;
    // Records read ahead may have been overwritten (a shorter tail, another writer's records).
    FReadBuffer.clear();
    pending.clear();
    FWriteBuffer.swap(pending);
}

void TLocationFile::Close() {
    if (!FFd.Valid())
        return;
    try {
        Flush();
    } catch (...) {
        FFd.Reset();
        throw;
    }
    if (const int err = FFd.Close())
        throw EInOutError::FromErrno(err, FFileName);
}

} // namespace norvanta
