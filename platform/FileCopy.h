// The file copy the actions use where the original called the system's copy with overwriting
// allowed. Paths are file names as the system spells them (UTF-8 bytes here).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace norvanta {

// Copies the regular file `source` over `target`, replacing a file that is there. The bytes go to
// a temporary file in the target's folder, are flushed to disk and then renamed over the target,
// so a reader sees either the old or the whole new file, never half of one. The new file gets the
// source's permission bits plus write for its owner. Returns false, with the target as it was and
// no temporary file left behind, when anything fails: a missing or unreadable source, a source
// that is not a regular file, a missing or read-only target folder, a full disk. Never raises.
bool CopyFileReplace(const std::string& source, const std::string& target);

// CopyFileReplace for many (source, target) pairs at once, with one flush to disk for all of them
// instead of one per file; gives each copy's success in order. Every target is still replaced by
// a rename of a complete file.
std::vector<bool> CopyFilesReplace(const std::vector<std::pair<std::string, std::string>>& copies);

} // namespace norvanta
