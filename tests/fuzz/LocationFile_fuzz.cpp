// Arbitrary bytes as a .wdb file: count, read everything, in sequence and by index; every way of
// reading must agree, and nothing may read outside the file or the records.
#include "base/Errors.h"
#include "data/LocationFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace norvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/norvanta-wdb-fuzz-" + std::to_string(::getpid()) + ".wdb";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TLocationFile file = TLocationFile::Open(path);
    const int64_t count = file.Count();
    if (count != static_cast<int64_t>(size / kLocationRecordSize))
        std::abort();
    std::vector<TLocationRecord> all = file.ReadAll();
    if (static_cast<int64_t>(all.size()) != count)
        std::abort();
    TLocationRecord record;
    for (int64_t i = 0; i < count; ++i) {
        if (!file.ReadNext(record) || record.PlaceName.size() > kPlaceNameMax)
            std::abort();
        // Records from foreign bytes may hold NaN, so compare their encodings.
        unsigned char a[kLocationRecordSize], b[kLocationRecordSize], c[kLocationRecordSize];
        EncodeLocationRecord(record, a);
        EncodeLocationRecord(all[static_cast<size_t>(i)], b);
        EncodeLocationRecord(file.Read(i), c);
        if (std::memcmp(a, b, sizeof a) != 0 || std::memcmp(a, c, sizeof a) != 0)
            std::abort();
    }
    if (file.ReadNext(record))
        std::abort();
    try {
        file.Read(count);
        std::abort();
    } catch (const EInOutError& e) {
        if (e.ErrorCode() != 100)
            std::abort();
    }
    file.Close();
    return 0;
}
