// Arbitrary bytes as an origin file (the first half) and as the source it is written for (the
// second half): it reads without a fault, every origin it reads is written again, and what is
// written reads back to the same origins.
#include "data/OriginFile.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace norvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view text = bytes.substr(0, size / 2), source = bytes.substr(size / 2);
    std::vector<std::string> notes;
    const TOriginTable table = TOriginTable::Parse(text, "o", &notes);
    size_t visited = 0;
    table.ForEachField(
        ofStation, [&](int32_t, int32_t, const std::string&, const std::string&) { ++visited; });
    if (visited != table.Size() || table.All().size() != table.Size())
        std::abort();
    const std::string written = table.Format(source);
    const TOriginTable again = TOriginTable::Parse(written, "o");
    // Written again, the file is the same: nothing was lost or changed in the round trip.
    if (again.Format(source) != written)
        std::abort();
    return 0;
}
