/*
 * Keeps paths as raw bytes and works out where they can be read as UTF-8. Utf8CharLength judges
 * one character at a time, and IsValidUtf8 and PathDisplayText walk a string with it. StoredPath
 * combines the validity check with a look at the disk to choose between two readings of a stored
 * path.
 */
#include "base/Path.h"

#include "base/Ansi.h"

#include <sys/stat.h>

namespace norvanta {

namespace {

// The length of the well-formed UTF-8 character at the start of `s`, or 0 when there is none.
size_t Utf8CharLength(std::string_view s) {
    // Reads the first byte unchecked, so `s` must not be empty; both callers loop only while bytes
    // are left.
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    const unsigned char lead = b(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return cont(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) >= 0xA0))
            return 0; // overlong, or a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) >= 0x90))
            return 0; // overlong, or above U+10FFFF
        return 4;
    }
    return 0;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

} // namespace

TPath AnsiToPathName(std::string_view ansi) {
    return AnsiToUtf8(ansi);
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8CharLength(bytes.substr(i));
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string PathDisplayText(std::string_view path) {
    std::string text;
    text.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        const size_t n = Utf8CharLength(path.substr(i));
        if (n == 0) {
            text += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character right after a broken one survives: E2
            // 82 41 gives two U+FFFD, then "A".
            ++i;
        } else {
            text.append(path, i, n);
            i += n;
        }
    }
    return text;
}

TPath FolderOf(const TPath& path) {
    const size_t slash = path.rfind('/');
    if (slash == TPath::npos)
        return ".";
    // For "/a" the part before the slash is empty, hence the separate case for the root.
    return slash == 0 ? "/" : path.substr(0, slash);
}

TPath FileNameOf(const TPath& path) {
    const size_t slash = path.rfind('/');
    return slash == TPath::npos ? path : path.substr(slash + 1);
}

TPath StoredPath(std::string_view stored) {
    TPath path(stored);
    if (IsValidUtf8(path) || Exists(path))
        return path;
    TPath fromAnsi = AnsiToUtf8(stored);
    // When neither reading names anything on disk, the stored bytes come back unchanged.
    return Exists(fromAnsi) ? fromAnsi : path;
}

} // namespace norvanta
