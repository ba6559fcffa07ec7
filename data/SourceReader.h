// Reads the lines of a source file (Norvanta.csv) in big chunks.
//
// A line ends at a line feed; a carriage return directly before it, and any other carriage return,
// is dropped; the byte 26 (Ctrl-Z) ends the text. A line break after the last line adds no line;
// lines have no length limit.
#pragma once

#include "base/UniqueFd.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace norvanta {

class TSourceReader {
public:
    // Reads from memory; `text` must outlive the reader.
    explicit TSourceReader(std::string_view text);
    // Reads from a stream (in chunks of 1 MiB); the stream must outlive the reader.
    explicit TSourceReader(std::istream& stream);
    // Opens the file at `path` (file system name) for reading; raises EInOutError (2 "File not
    // found", 3, 5, ...) when it cannot be opened. What is no regular file is refused before any
    // read, and without waiting: a folder with 5 "File access denied", a device, socket or FIFO
    // with 3 "Invalid filename" - unless `pipes` allows a FIFO (a source a program writes as it
    // is read), whose open then waits for its writer.
    enum class TPipes { Refused, Allowed };
    static std::unique_ptr<TSourceReader> OpenFile(const std::string& path,
                                                   TPipes pipes = TPipes::Refused);

    ~TSourceReader();
    TSourceReader(const TSourceReader&) = delete;
    TSourceReader& operator=(const TSourceReader&) = delete;

    // Puts the next line into `line` and returns true; returns false at the end of the text.
    // Raises EInOutError when reading the file or stream fails.
    bool ReadLine(std::string& line);

    // Bytes of the input consumed so far: through the line break of the last line returned (at
    // the end: through the end of the text, not counting a Ctrl-Z and what follows).
    uint64_t BytesConsumed() const { return FConsumed; }

    // Total size of the input when known (memory, regular file), else -1.
    int64_t Size() const { return FSize; }

private:
    TSourceReader() = default;
    bool Fill();

    std::istream* FStream = nullptr;
    TUniqueFd FFd;
    std::string FPath;
    std::unique_ptr<char[]> FBuffer;
    std::string_view FChunk; // unread part of the current chunk
    bool FSourceDone = false;
    bool FEnded = false; // Ctrl-Z met or end of text reached
    uint64_t FConsumed = 0;
    int64_t FSize = -1;
};

} // namespace norvanta
