#include "data/HourlyRecords.h"

#include "data/WeatherFile.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace norvanta {

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// The positions of the fields read, counted from 0 as the EPW data dictionary numbers them.
enum {
    fYear,
    fMonth,
    fDay,
    fHour,
    fDryBulb = 6,
    fDewPoint = 7,
    fPressure = 9,
    fWindSpeed = 21,
    fPrecipitation = 33,
    fLastNeeded = fWindSpeed,
    fLastRead = fPrecipitation
};

constexpr int kDaysIn[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A number of the form the files write, -12.3 or 101325, read exactly as strtod would (an
// integer of at most 15 digits divided by a power of ten is correctly rounded); other forms go
// through from_chars. False for no number.
bool ReadNumber(std::string_view text, double& value) {
    if (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back())))
        text = Trim(text);
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    int64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; p != end && count <= 15; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + (*p - '0');
            ++count;
            decimals += point;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (p == end && count > 0 && count <= 15) {
        value = static_cast<double>(digits) / kPowers[decimals];
        if (negative)
            value = -value;
        return true;
    }
    const char* begin = text.data() + (!text.empty() && text.front() == '+');
    const auto [stop, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && stop == end && std::isfinite(value);
}

bool ReadInt(std::string_view text, int& value) {
    // The date fields are short runs of digits.
    if (!text.empty() && text.size() <= 9) {
        int n = 0;
        size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            n = n * 10 + (text[i] - '0');
        if (i == text.size()) {
            value = n;
            return true;
        }
    }
    text = Trim(text);
    const auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && stop == text.data() + text.size();
}

std::string Clock(const THour& h) {
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d %02d:00", h.Month, h.Day, h.Hour);
    return text;
}

// The hour after `h` within its year; Month 13 after 12/31 hour 24. `leap` lets 2/29 follow 2/28.
THour Next(const THour& h, bool leap) {
    THour n;
    n.Month = h.Month;
    n.Day = h.Day;
    n.Hour = h.Hour + 1;
    if (n.Hour > 24) {
        n.Hour = 1;
        ++n.Day;
        const int days = h.Month == 2 && !leap ? 28 : kDaysIn[h.Month];
        if (n.Day > days) {
            n.Day = 1;
            ++n.Month;
        }
    }
    return n;
}

bool SameHour(const THour& a, const THour& b) {
    return a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour;
}

// The value of a field, NaN where the file gives the missing code or a value out of range.
double Ranged(double value, double low, double high) {
    return value >= low && value <= high ? value : kMissing;
}

// Scans the line that begins at `begin` for its commas and its end (the line feed, or `end`):
// stores the offsets of the first `max` commas in `commas`, their number in `count`, and returns
// where the line ends. Sixteen bytes at a time where the processor can: a year of records is
// 1.6 MB, and looking at every byte one by one took most of the reading.
const char* ScanLine(const char* begin, const char* end, uint32_t* commas, size_t max,
                     size_t& count) {
    count = 0;
    const char* p = begin;
#ifdef __SSE2__
    const __m128i comma = _mm_set1_epi8(','), lineFeed = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned commaBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, comma)));
        const unsigned feedBits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed)));
        if (feedBits)
            commaBits &= (feedBits & (0u - feedBits)) - 1;
        for (; commaBits && count < max; commaBits &= commaBits - 1)
            commas[count++] = static_cast<uint32_t>(p - begin + __builtin_ctz(commaBits));
        if (feedBits)
            return p + __builtin_ctz(feedBits);
    }
#endif
    for (; p < end && *p != '\n'; ++p)
        if (*p == ',' && count < max)
            commas[count++] = static_cast<uint32_t>(p - begin);
    return p;
}

// A field of the file in a message: quoted, and cut where a broken file runs on.
std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 40;
    return "'" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...'" : "'");
}

[[noreturn]] void Fail(size_t line, const std::string& what) {
    throw EHourlyRecordsError("line " + std::to_string(line) + ": " + what);
}

} // namespace

void ReadEpwHours(std::string_view text, THourlyRecords& into) {
    const size_t headerEnd = EpwHeaderEnd(text);
    if (headerEnd == 0)
        throw EHourlyRecordsError("no DATA PERIODS line among the header lines");
    size_t lineNumber = 0;
    for (size_t at = 0; at < headerEnd; ++at)
        lineNumber += text[at] == '\n';
    // The records an hour, field 2 of the DATA PERIODS line (the last header line).
    {
        const std::string_view header = text.substr(0, headerEnd - 1);
        const std::string_view periods = header.substr(header.rfind('\n') + 1);
        if (Trim(periods.substr(0, periods.find(','))) != "DATA PERIODS")
            throw EHourlyRecordsError("no DATA PERIODS line among the header lines");
        size_t comma = periods.find(',');
        comma = comma == std::string_view::npos ? comma : periods.find(',', comma + 1);
        int perHour = 0;
        if (comma == std::string_view::npos ||
            !ReadInt(periods.substr(comma + 1, periods.find(',', comma + 1) - comma - 1), perHour))
            throw EHourlyRecordsError("line " + std::to_string(lineNumber) +
                                      ": DATA PERIODS field 2 (records an hour) is no number");
        if (perHour != 1)
            throw EHourlyRecordsError("line " + std::to_string(lineNumber) + ": " +
                                      std::to_string(perHour) +
                                      " records an hour; only hourly records are read");
    }

    const size_t fileStart = into.Hours.size();
    into.Hours.reserve(fileStart + 8784);
    THour expected{};
    bool inYear = false, leap = false;
    std::string_view fields[fLastRead + 1];
    uint32_t commas[fLastRead + 1];
    const char* const textEnd = text.data() + text.size();
    for (size_t at = headerEnd; at < text.size();) {
        const char* lineBegin = text.data() + at;
        size_t commaCount;
        const char* lineEnd = ScanLine(lineBegin, textEnd, commas, fLastRead + 1, commaCount);
        at = static_cast<size_t>(lineEnd - text.data()) + 1;
        ++lineNumber;
        std::string_view line(lineBegin, static_cast<size_t>(lineEnd - lineBegin));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (Trim(line).empty()) {
            // Blank lines at the end are no records; one among them is a fault.
            const std::string_view rest = text.substr(std::min(at, text.size()));
            if (rest.find_first_not_of(" \t\r\n\x1A") == std::string_view::npos)
                break;
            Fail(lineNumber, "empty line among the hourly records");
        }
        size_t count = 0;
        for (size_t start = 0; count <= fLastRead; ++count) {
            const size_t stop = count < commaCount ? commas[count] : line.size();
            fields[count] = line.substr(start, stop - start);
            if (count >= commaCount) {
                ++count;
                break;
            }
            start = stop + 1;
        }
        if (count <= fLastNeeded)
            Fail(lineNumber,
                 "a record of " + std::to_string(count) + " fields; an hourly record has 35");
        THour hour;
        int year;
        if (!ReadInt(fields[fYear], year) || !ReadInt(fields[fMonth], hour.Month) ||
            !ReadInt(fields[fDay], hour.Day) || !ReadInt(fields[fHour], hour.Hour) ||
            hour.Month < 1 || hour.Month > 12 || hour.Day < 1 || hour.Day > kDaysIn[hour.Month] ||
            hour.Hour < 1 || hour.Hour > 24)
            Fail(lineNumber,
                 "no date and hour: " +
                     Quoted(std::string(fields[fYear]) + "," + std::string(fields[fMonth]) + "," +
                            std::string(fields[fDay]) + "," + std::string(fields[fHour])));
        struct {
            int Field;
            const char* Name;
            double* Value;
            double Low, High;
        } const values[] = {
            {fDryBulb, "dry bulb", &hour.DryBulb, -70, 70},
            {fDewPoint, "dew point", &hour.DewPoint, -70, 70},
            {fPressure, "pressure", &hour.Pressure, 30000, 120000},
            {fWindSpeed, "wind speed", &hour.WindSpeed, 0, 40},
            {fPrecipitation, "precipitation", &hour.Precipitation, 0, 998},
        };
        for (const auto& v : values) {
            if (static_cast<size_t>(v.Field) >= count) {
                *v.Value = kMissing;
                continue;
            }
            double value;
            if (!ReadNumber(fields[v.Field], value))
                Fail(lineNumber, "the " + std::string(v.Name) + " (field " +
                                     std::to_string(v.Field + 1) +
                                     ") is no number: " + Quoted(Trim(fields[v.Field])));
            *v.Value = Ranged(value, v.Low, v.High);
        }

        if (!inYear ||
            (hour.Month == 1 && hour.Day == 1 && hour.Hour == 1 && expected.Month == 13)) {
            if (hour.Month != 1 || hour.Day != 1 || hour.Hour != 1)
                Fail(lineNumber, "the hours begin at " + Clock(hour) +
                                     "; design values need whole years from 1/1 01:00");
            into.YearStarts.push_back(into.Hours.size());
            inYear = true;
            leap = false;
        } else if (!SameHour(hour, expected)) {
            if (hour.Month == 2 && hour.Day == 29 && expected.Month == 3 && expected.Day == 1 &&
                hour.Hour == 1 && expected.Hour == 1) {
                leap = true;
            } else {
                Fail(lineNumber,
                     "no hours from " + Clock(expected) + " to before " + Clock(hour) +
                         (expected.Month == 13 ? " (the year ended at 12/31 24:00)" : ""));
            }
        }
        expected = Next(hour, leap);
        into.Hours.push_back(hour);
    }
    if (into.Hours.size() == fileStart)
        throw EHourlyRecordsError("no hourly records after the header lines");
    if (expected.Month != 13)
        throw EHourlyRecordsError("the hours end at " + Clock(into.Hours.back()) + " (line " +
                                  std::to_string(lineNumber) +
                                  "); design values need whole years to 12/31 24:00");
}

} // namespace norvanta
