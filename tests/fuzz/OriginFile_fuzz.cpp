// Arbitrary bytes as an origin file (the first half) and as the source it is written for (the
// second half): it reads without a fault, every origin it reads is written again, what is
// written reads back to the same origins, and lines added at its end replace them.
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
    // A revision of each origin added at the end of the file written: each reads back as set,
    // with the station of the place's earlier line.
    TOriginTable revisions;
    for (const TPlaceOrigin* o : again.All()) {
        TPlaceOrigin revision = *o;
        revision[ofSource] = "revision";
        revision[ofStation].clear();
        revisions.Set(std::move(revision));
    }
    const TOriginTable grown = TOriginTable::Parse(written + revisions.Appended(), "o");
    for (const TPlaceOrigin* o : again.All()) {
        const TPlaceOrigin* now = grown.Find(o->Region, o->SubRegion, o->Name);
        if (!now || (*now)[ofSource] != "revision" || (*now)[ofStation] != (*o)[ofStation] ||
            now->Line != o->Line)
            std::abort();
    }
    return 0;
}
