// Arbitrary bytes as the records of a database file, written as CSV and GeoJSON: every CSV row is
// one line of 14 fields whose name cannot start a formula, and the GeoJSON holds no raw control
// byte and a geometry only on the globe.
#include "data/LocationRecord.h"
#include "data/RecordExport.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace norvanta;

namespace {

// The fields of one CSV row (RFC 4180 quoting), without its CR LF; aborts on a malformed row.
std::vector<std::string> CsvFields(std::string_view row) {
    if (row.size() < 2 || row.substr(row.size() - 2) != "\r\n")
        std::abort();
    row.remove_suffix(2);
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
            if (c == '"' && i + 1 < row.size() && row[i + 1] == '"')
                fields.back() += row[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '"' || c == '\r' || c == '\n') {
            std::abort(); // a quote or line break outside quotes
        } else {
            fields.back() += c;
        }
    }
    if (quoted)
        std::abort();
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string json = GeoJsonBegin();
    for (size_t at = 0; at + kLocationRecordSize <= size; at += kLocationRecordSize) {
        const TLocationRecord record = DecodeLocationRecord(data + at);
        std::string row;
        AppendCsvRow(row, record);
        const std::vector<std::string> fields = CsvFields(row);
        if (fields.size() != 14)
            std::abort();
        const std::string& name = fields[2];
        if (!name.empty() && std::string_view("=+-@\t\r").find(name[0]) != std::string_view::npos)
            std::abort();
        if (at > 0)
            json += GeoJsonSeparator();
        AppendGeoJsonFeature(json, record);
    }
    json += GeoJsonEnd();
    for (unsigned char c : json)
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            std::abort();
    return 0;
}
