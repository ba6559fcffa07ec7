/*
 * Cuts a text in memory into views of its lines: SplitLines collects what TLineSplitter::Next
 * hands out. The views point into the caller's text, which must outlive them.
 */
#include "base/LineSplitter.h"

#include <cstring>

namespace norvanta {

namespace {

// Offset of the first `c` in text[from, to), or `to` when there is none.
size_t Find(std::string_view text, char c, size_t from, size_t to) {
    const void* hit = std::memchr(text.data() + from, c, to - from);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : to;
}

} // namespace

bool TLineSplitter::Next(std::string_view& line) {
    const size_t size = FText.size();
    if (FPos >= size)
        return false;
    if (!FHaveLf || FNextLf < FPos) {
        FNextLf = Find(FText, '\n', FPos, size);
        FHaveLf = true;
    }
    size_t stop = FNextLf;
    size_t next = stop + 1;
    if (FBreaks == TLineBreaks::CrOrLf) {
        // The search for CR ends at the known LF. In "a\r\nb" the LF is at 2 and the CR at 1, so
        // the line is "a" and the next starts at 3, past both.
        const size_t cr = Find(FText, '\r', FPos, FNextLf);
        if (cr < FNextLf) {
            stop = cr;
            next = cr + 1 < size && FText[cr + 1] == '\n' ? cr + 2 : cr + 1;
        }
    }
    FBroken = stop < size;
    line = FText.substr(FPos, stop - FPos);
    if (FBreaks == TLineBreaks::Lf && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Without a break, next is one past the end, so the size is stored instead.
    FPos = FBroken ? next : size;
    return true;
}

std::vector<std::string_view> SplitLines(std::string_view text, TLineBreaks breaks) {
    std::vector<std::string_view> lines;
    TLineSplitter splitter(text, breaks);
    for (std::string_view line; splitter.Next(line);)
        lines.push_back(line);
    return lines;
}

} // namespace norvanta
