// Paths are not program text. A path or file name is kept as the system's own bytes (UTF-8 on
// these systems) from where it comes from (the environment, the executable's location, the XDG
// user folders, a file dialog, a settings file, the command line) to the system call that uses
// it; it never passes through the Windows-1252 table, which would turn "~/Документы" into
// "~/?????????". It becomes text only to be shown (PathDisplayText, or the GUI's own decoding).
#pragma once

#include <string>
#include <string_view>

namespace norvanta {

// A path or file name: the system's bytes, to be handed to the system as they are.
using TPath = std::string;

// The folder of `path`: what stands before its last "/", "/" for a name in the root folder, "." for
// a name without a folder.
TPath FolderOf(const TPath& path);

// The part of `path` after its last "/"; the whole path when it has none.
TPath FileNameOf(const TPath& path);

// Program text (Windows-1252) that becomes part of a file name, such as a region or database
// name: its UTF-8 form. The caller applies the safe-name rules first.
TPath AnsiToPathName(std::string_view ansi);

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The path as UTF-8 text to show: valid UTF-8 stays as it is, and each byte that does not belong
// to a well-formed character becomes U+FFFD.
std::string PathDisplayText(std::string_view path);

// A path as read back from a settings file (Norvanta.ini, a registry file). Paths are stored as
// their bytes, so the bytes are the path. A path may also be stored as Windows-1252 text: a
// value that is no valid UTF-8, names nothing on disk as it stands, but names something once read
// as Windows-1252, is taken as that text.
TPath StoredPath(std::string_view stored);

} // namespace norvanta
