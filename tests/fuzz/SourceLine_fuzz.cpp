// Arbitrary bytes as a source file: every line is split and converted; only the program's own
// errors may come out, and a record that converts must survive its 84 bytes unchanged.
#include "base/Errors.h"
#include "base/NumberText.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <string_view>

using namespace norvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSourceReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string line;
    TStrings fields;
    TLocationRecord record;
    uint64_t consumed = 0;
    while (reader.ReadLine(line)) {
        if (reader.BytesConsumed() < consumed || reader.BytesConsumed() > size)
            std::abort();
        consumed = reader.BytesConsumed();
        SplitFields(line, ',', fields);
        for (int n = 0; n <= 3; ++n)
            NthField(n, ',', line);
        try {
            FieldsToRecord(fields, record);
        } catch (const EConvertError&) {
            continue;
        } catch (const EOverflow&) {
            continue;
        } catch (const EStringListError&) {
            continue;
        }
        if (record.PlaceName.size() > kPlaceNameMax)
            std::abort();
        std::array<unsigned char, kLocationRecordSize> bytes;
        EncodeLocationRecord(record, bytes.data());
        // Converted numbers are always finite, so the record compares equal to itself.
        if (!(DecodeLocationRecord(bytes.data()) == record))
            std::abort();
        // The dump text of every float reads back to the same bits.
        for (float f : {record.Latitude, record.Altitude, record.DryBulbRange}) {
            float back = 0;
            if (TryStrToFloat(FloatToShortText(f), back) != TFloatResult::Ok ||
                std::bit_cast<uint32_t>(back) != std::bit_cast<uint32_t>(f))
                std::abort();
            FormatHemisphere(f, "N", "S", "%0.2f");
        }
    }
    return 0;
}
