// Arbitrary bytes as a region index and a source file (split at the first NUL): the check reports
// only the program's own errors, every message names a line that exists, and the source's come in
// line order.
#include "actions/SourceCheck.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace norvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t nul = bytes.find('\0');
    const std::string index(bytes.substr(0, nul));
    const std::string_view source =
        nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);
    TSourceReader reader(source);
    int64_t last = 0;
    TCheckCounts counts =
        CheckSource(reader, "N.csv", &index, "Regions.idx", [&](const TCheckMessage& m) {
            if (m.Line < 1)
                std::abort();
            if (m.File == "N.csv") {
                if (m.Line < last)
                    std::abort();
                last = m.Line;
            }
            std::string out;
            AppendCheckMessage(out, m, false);
        });
    if (last > counts.Lines)
        std::abort();
    return 0;
}
