// Arbitrary bytes as a path: the text shown for it is always well-formed UTF-8, a path that is
// already UTF-8 is shown as it is, and showing the shown text again changes nothing.
#include "base/Path.h"

#include <cstdlib>
#include <string_view>

using namespace norvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const std::string shown = PathDisplayText(path);
    if (!IsValidUtf8(shown))
        std::abort();
    if (IsValidUtf8(path) && shown != path)
        std::abort();
    if (PathDisplayText(shown) != shown)
        std::abort();
    // Every byte that is dropped is replaced by exactly one U+FFFD (three bytes).
    if (shown.size() < path.size() || (shown.size() - path.size()) % 2 != 0)
        std::abort();
    return 0;
}
