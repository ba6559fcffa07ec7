// A location database file (.wdb): TLocationRecord after TLocationRecord, no header; record i at
// byte 84 * i; the record count is the length divided by 84, rounded down (a shorter tail is
// never read). Any number of readers and writers may have the same file open at once.
//
// Reads and appends are buffered; every failure raises EInOutError with the program's number
// (2 "File not found", 3, 4, 5 "File access denied", 100 "Read beyond end of file", 101 "Disk
// full", any other "I/O error %d").
#pragma once

#include "base/UniqueFd.h"
#include "data/LocationRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvanta {

class TLocationFile {
public:
    // Creates the file anew, open for reading and writing: an existing file is cut to nothing. A
    // symbolic link or a hard-linked file in its place is removed from this name and a new file
    // made, never cut or written through; a folder, FIFO or socket raises EInOutError 5. Errors
    // name `shownName` when one is given (the target of a staged file), else `path`.
    static TLocationFile Create(const std::string& path, const std::string& shownName = {});
    // Opens an existing file for reading and writing, or for reading only when writing is refused
    // (appending then raises EInOutError 5). A folder raises EInOutError 5, anything else that is
    // no regular file (a FIFO, a device such as /dev/zero) EInOutError 3 "Invalid filename", both
    // without waiting and before any read.
    static TLocationFile Open(const std::string& path);
    // Opens an existing file for reading only (ReadOnly() is true): what only reads a database
    // never holds it open for writing.
    static TLocationFile OpenReadOnly(const std::string& path);

    TLocationFile(TLocationFile&& other) noexcept;
    TLocationFile& operator=(TLocationFile&& other) noexcept;
    TLocationFile(const TLocationFile&) = delete;
    TLocationFile& operator=(const TLocationFile&) = delete;
    // Writes pending appends and closes, ignoring failures: call Close() to see them.
    ~TLocationFile();

    const std::string& FileName() const { return FFileName; }
    // The bytes after the last whole record, which no read gives (a damaged or cut file).
    int64_t TailBytes() const;
    bool ReadOnly() const { return FReadOnly; }

    // Number of whole records in the file, pending appends written first.
    int64_t Count();

    // Record `index` (from 0); index beyond the last record raises EInOutError 100, a negative
    // index EInOutError 131. Does not move the sequential position.
    void Read(int64_t index, TLocationRecord& record);
    TLocationRecord Read(int64_t index);

    // Records first .. first + count - 1, read in big blocks; beyond the end raises EInOutError
    // 100.
    std::vector<TLocationRecord> ReadRange(int64_t first, int64_t count);
    // Every record of the file.
    std::vector<TLocationRecord> ReadAll();

    // Up to `count` whole records from record `first` as they are stored, into `out` (room for
    // `count` records); how many there were, fewer where the file ends. Pending appends are not
    // written first: it only reads, so several threads may call it at once.
    int64_t ReadEncoded(int64_t first, int64_t count, unsigned char* out) const;

    // Sequential reading: Seek sets the next record to read (0 after opening); ReadNext puts it
    // into `record` and returns true, or returns false at the end of the file. Buffered.
    void Seek(int64_t index);
    bool ReadNext(TLocationRecord& record);

    // Adds a record. The first append goes after the last whole record of the file (a shorter
    // tail is overwritten), each further one after the one before.
    // Buffered: written when the buffer fills, and at Flush, Count, Read*, Close.
    void Append(const TLocationRecord& record);
    // Appends records already encoded (EncodeLocationRecord), `size` a multiple of 84 bytes; as
    // Append, but without encoding them again.
    void AppendEncoded(const unsigned char* bytes, size_t size);
    // Writes pending appends; raises EInOutError (101 "Disk full", ...) on failure.
    void Flush();
    // Flush, then close; raises EInOutError on failure. The object is closed afterwards either way,
    // and any later call but Close raises EInOutError 103.
    void Close();

private:
    TLocationFile(TUniqueFd fd, std::string fileName, bool readOnly);
    static TLocationFile OpenFile(const std::string& path, bool readOnly);
    void CheckOpen() const;
    int64_t FileRecords() const;

    TUniqueFd FFd;
    std::string FFileName;
    bool FReadOnly = false;
    std::vector<unsigned char> FWriteBuffer;
    int64_t FAppendRecord = -1; // record number of the next append; -1 = not yet known
    std::vector<unsigned char> FReadBuffer;
    int64_t FReadBufferFirst = 0; // record number of the first record in FReadBuffer
    int64_t FNextRecord = 0;
};

} // namespace norvanta
