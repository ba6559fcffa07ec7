/*
 * Trims, quotes and checks short texts; trimming returns views into the caller's text and copies
 * nothing.
 */
#include "base/Strings.h"

namespace norvanta {

std::string_view TrimWhere(std::string_view text, bool (*trimmed)(char)) {
    size_t end = text.size();
    while (end > 0 && trimmed(text[end - 1]))
        --end;
    return TrimLeftWhere(text.substr(0, end), trimmed);
}

std::string_view TrimLeftWhere(std::string_view text, bool (*trimmed)(char)) {
    size_t begin = 0;
    while (begin < text.size() && trimmed(text[begin]))
        ++begin;
    return text.substr(begin);
}

std::string QuotedText(std::string_view text) {
    constexpr size_t kLongest = 64;
    if (text.size() <= kLongest)
        return "'" + std::string(text) + "'";
    // Keeps 60 bytes and adds three dots, so the quoted part stays within the limit.
    return "'" + std::string(text.substr(0, kLongest - 4)) + "...'";
}

bool HasLineBreakOrNul(std::string_view text) {
    // The explicit length 3 keeps the NUL in the set.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace norvanta
