// The origin file as a writer that sets the origins of some places (import, merge) writes it, in
// the writer's own set (TFolderRewrite): the lines of the origins set are added at the end of a
// file that has the current columns, so that the writer pays for the places it changes and not
// for the whole file; any other file (one of older columns, or none) is written whole, once.
#pragma once

#include "data/OriginFile.h"
#include "platform/FolderRewrite.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// The origin file would have to be written whole, and a line of it cannot be read: writing it
// would lose that line. The message names the file and the line.
class EOriginFileError : public Exception {
public:
    using Exception::Exception;
};

// Raises EOriginFileError when `whole`, read to be written whole, has a line that could not be
// read (TOriginTable::Fault): writing it would lose that line.
void CheckNothingLost(const TOriginTable& whole);

class TOriginWrite {
public:
    // The origin file `name` of the folder of `rewrite`, which remembers it as it is now (Watch):
    // the set is refused should it change before the renames. Nothing is read yet.
    TOriginWrite(TFolderRewrite& rewrite, std::string name);

    // The whole file, read once. `notes` get the lines that cannot be read.
    const TOriginTable& Whole(std::vector<std::string>* notes = nullptr);

    // Stages the origins of `set` (a table of only the origins this writer sets) for the new
    // source `newSource`: added at the end of the file when it can be (its columns the current
    // ones, a regular file of the running user), else the whole file with them in place, in the
    // order of the new source. Raises EOriginFileError for a file to be written whole that has a
    // line that cannot be read, EInOutError for a file that cannot be read or written.
    void Stage(const TOriginTable& set, std::string_view newSource);

private:
    const std::string& Bytes();

    TFolderRewrite& FRewrite;
    std::string FName;
    std::optional<std::string> FBytes;
    std::optional<TOriginTable> FWhole;
};

} // namespace norvanta
