// Arbitrary bytes as the hours of an .epw, after a header that lets the reader reach them: only
// EHourlyRecordsError may come out, and records that are read make design values or that error.
#include "data/HourlyRecords.h"
#include "data/HoursDesign.h"

#include <cstdlib>
#include <string>

using namespace norvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& text : {bytes, "LOCATION,A,-,NOR,T,1,50,10,1,0\nDATA PERIODS,1,1,Data,"
                                           "Sunday,1/1,12/31\n" +
                                               bytes}) {
        THourlyRecords records;
        try {
            ReadEpwHours(text, records);
            if (records.Years() == 0 || records.Hours.size() < records.Years() * 8760)
                std::abort();
            DesignFromHours(records, 0, 50);
        } catch (const EHourlyRecordsError&) {
        }
    }
    return 0;
}
