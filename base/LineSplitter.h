// The lines of a text held in memory, without copying them. Every reader of line-based files
// (source files, settings files, registry files, weather files, revision files) splits with this.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace norvanta {

// What ends a line.
enum class TLineBreaks {
    // CR LF, a lone CR or a lone LF, as Windows text files are read.
    CrOrLf,
    // LF alone; a CR just before it (or at the very end of the text) is dropped from the line, a
    // CR anywhere else stays part of it.
    Lf,
};

// Hands out the lines of `text` one after another. A break at the very end of the text adds no
// empty line; the last line needs no break. Every other byte, NUL included, is part of a line.
class TLineSplitter {
public:
    explicit TLineSplitter(std::string_view text, TLineBreaks breaks = TLineBreaks::CrOrLf)
        : FText(text), FBreaks(breaks) {}

    // The next line without its break; false when the text has no more lines.
    bool Next(std::string_view& line);

    // Offset of the first byte after the line handed out last and its break.
    size_t Position() const { return FPos; }

    // Whether the line handed out last ended with a break (false: it ran to the end of the text).
    bool Broken() const { return FBroken; }

private:
    std::string_view FText;
    TLineBreaks FBreaks;
    size_t FPos = 0;
    // The next LF at or after FPos (FText.size() when there is none), remembered so that a text
    // of CR-only lines is not searched to its end for every line.
    size_t FNextLf = 0;
    bool FHaveLf = false;
    bool FBroken = false;
};

// All the lines of `text`, split as TLineSplitter does.
std::vector<std::string_view> SplitLines(std::string_view text,
                                         TLineBreaks breaks = TLineBreaks::CrOrLf);

} // namespace norvanta
