#include "data/PointText.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace norvanta {

namespace {

enum TMark { NoMark, Degrees, Minutes, Seconds };

struct TNumber {
    double Value;
    bool Negative;
    bool Signed;
    bool Fraction;
    TMark Mark;
};

struct TCoordinate {
    std::vector<TNumber> Numbers;
    char Hemisphere = 0; // 'N', 'S', 'E', 'W' or 0
};

bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.substr(at).starts_with(prefix);
}

// The mark after a number at `at`, advancing past it: °, º, ′, ', ’, ″, ", ” or two primes.
TMark ReadMark(std::string_view text, std::size_t& at) {
    static const struct {
        const char* Text;
        TMark Mark;
    } marks[] = {{"\u00B0", Degrees},       {"\u00BA", Degrees}, {"''", Seconds},
                 {"\u2032\u2032", Seconds}, {"\u2033", Seconds}, {"\"", Seconds},
                 {"\u201D", Seconds},       {"\u2032", Minutes}, {"'", Minutes},
                 {"\u2019", Minutes}};
    for (const auto& mark : marks) {
        if (StartsWith(text, at, mark.Text)) {
            at += std::string_view(mark.Text).size();
            return mark.Mark;
        }
    }
    return NoMark;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a number with an optional sign at `at`; false when there is none.
bool ReadNumber(std::string_view text, std::size_t& at, TNumber& number) {
    std::size_t i = at;
    number = {};
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number.Signed = true;
        number.Negative = text[i] == '-';
        ++i;
    } else if (StartsWith(text, i, "\u2212")) {
        number.Signed = number.Negative = true;
        i += 3;
    }
    std::string digits;
    while (i < text.size() && IsDigit(text[i]))
        digits += text[i++];
    if (i < text.size() && text[i] == '.') {
        digits += text[i++];
        number.Fraction = true;
        while (i < text.size() && IsDigit(text[i]))
            digits += text[i++];
    }
    if (digits.empty() || digits == "." || digits.size() > 30)
        return false;
    // from_chars reads the full stop whatever the user's locale.
    if (digits.front() == '.')
        digits.insert(digits.begin(), '0');
    std::from_chars(digits.data(), digits.data() + digits.size(), number.Value);
    number.Mark = ReadMark(text, i);
    at = i;
    return true;
}

char Hemisphere(char c) {
    switch (c) {
    case 'N':
    case 'n':
        return 'N';
    case 'S':
    case 's':
        return 'S';
    case 'E':
    case 'e':
        return 'E';
    case 'W':
    case 'w':
        return 'W';
    default:
        return 0;
    }
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether an "e" at `at` is a number's exponent ("1e400", "2.5E-3") rather than the letter of the
// east: it follows a digit or a decimal point and a digit follows it, or a sign and a digit.
bool IsExponent(std::string_view text, std::size_t at) {
    if ((text[at] != 'e' && text[at] != 'E') || at == 0 ||
        (!IsDigit(text[at - 1]) && text[at - 1] != '.'))
        return false;
    std::size_t next = at + 1;
    if (next < text.size() && (text[next] == '+' || text[next] == '-'))
        ++next;
    return next < text.size() && IsDigit(text[next]);
}

// Splits the text into coordinates; false for anything that is no part of one.
bool ReadCoordinates(std::string_view text, std::vector<TCoordinate>& coordinates) {
    TCoordinate current;
    bool prefixed = false;
    bool separated = false;
    const auto close = [&] {
        if (!current.Numbers.empty())
            coordinates.push_back(current);
        current = {};
        prefixed = false;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t') {
            ++at;
        } else if (c == ',' || c == ';') {
            if (prefixed && current.Numbers.empty())
                return false;
            close();
            separated = true;
            ++at;
        } else if (IsExponent(text, at) && !prefixed) {
            return false; // "1e400" is a number in floating-point notation, no "1 E"
        } else if (Hemisphere(c) && (at + 1 == text.size() || !IsLetter(text[at + 1]))) {
            // "N59.91 E10.75": a letter after a prefixed coordinate begins the next one.
            if (prefixed && !current.Numbers.empty())
                close();
            if (current.Hemisphere)
                return false;
            current.Hemisphere = Hemisphere(c);
            ++at;
            if (current.Numbers.empty())
                prefixed = true;
            else if (!prefixed)
                close();
        } else {
            TNumber number;
            if (!ReadNumber(text, at, number))
                return false;
            const auto& numbers = current.Numbers;
            // A number begins the next coordinate when this one is complete: it carries degrees
            // or a sign, or follows seconds, a fraction or a mark of its own kind.
            if (!numbers.empty() &&
                (number.Mark == Degrees || number.Signed || numbers.size() == 3 ||
                 numbers.back().Fraction ||
                 (number.Mark != NoMark && numbers.back().Mark >= number.Mark))) {
                if (prefixed)
                    return false;
                close();
            }
            current.Numbers.push_back(number);
        }
    }
    if (prefixed && current.Numbers.empty())
        return false;
    close();
    // "59 54 10 45": no marks, letters or commas; the numbers fall in two equal halves.
    bool plain = !separated;
    std::vector<TNumber> numbers;
    for (const auto& coordinate : coordinates) {
        plain = plain && !coordinate.Hemisphere;
        for (const auto& n : coordinate.Numbers) {
            plain = plain && n.Mark == NoMark;
            numbers.push_back(n);
        }
    }
    if (plain) {
        const std::size_t count = numbers.size();
        if (count != 2 && count != 4 && count != 6)
            return false;
        coordinates.clear();
        coordinates.push_back({{numbers.begin(), numbers.begin() + count / 2}, 0});
        coordinates.push_back({{numbers.begin() + count / 2, numbers.end()}, 0});
    }
    return coordinates.size() == 2;
}

bool CoordinateDegrees(const TCoordinate& coordinate, double& value, std::string& error) {
    const auto& numbers = coordinate.Numbers;
    value = 0;
    double unit = 1;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const TNumber& n = numbers[i];
        if ((i > 0 && n.Signed) || (n.Mark != NoMark && n.Mark != static_cast<TMark>(i + 1)) ||
            (n.Fraction && i + 1 < numbers.size())) {
            error = "not a latitude and longitude";
            return false;
        }
        if (i > 0 && n.Value >= 60) {
            error = i == 1 ? "minutes must be below 60" : "seconds must be below 60";
            return false;
        }
        value += n.Value / unit;
        unit *= 60;
    }
    if (numbers[0].Signed && coordinate.Hemisphere) {
        error = "a coordinate has both a sign and a hemisphere letter";
        return false;
    }
    if (numbers[0].Negative || coordinate.Hemisphere == 'S' || coordinate.Hemisphere == 'W')
        value = -value;
    return true;
}

bool IsLongitudeLetter(char hemisphere) {
    return hemisphere == 'E' || hemisphere == 'W';
}

// The value as "%.6g" writes it, with the full stop whatever the locale.
std::string Number(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, end.ptr);
}

} // namespace

bool LooksLikePoint(std::string_view utf8) {
    const std::size_t at = utf8.find_first_not_of(" \t");
    if (at == std::string_view::npos)
        return false;
    const char c = utf8[at];
    return IsDigit(c) || c == '+' || c == '-' || c == '.' || StartsWith(utf8, at, "\u2212");
}

bool ParsePoint(std::string_view utf8, double& latitude, double& longitude, std::string& error) {
    std::vector<TCoordinate> coordinates;
    if (!ReadCoordinates(utf8, coordinates)) {
        error = "not a latitude and longitude";
        return false;
    }
    double values[2];
    for (int i = 0; i < 2; ++i)
        if (!CoordinateDegrees(coordinates[i], values[i], error))
            return false;
    const char first = coordinates[0].Hemisphere, second = coordinates[1].Hemisphere;
    if (first && second && IsLongitudeLetter(first) == IsLongitudeLetter(second)) {
        error = IsLongitudeLetter(first) ? "two longitudes and no latitude"
                                         : "two latitudes and no longitude";
        return false;
    }
    const bool swapped = IsLongitudeLetter(first) || (second && !IsLongitudeLetter(second));
    const double lat = values[swapped ? 1 : 0], lon = values[swapped ? 0 : 1];
    if (std::fabs(lat) > 90) {
        error = "latitude " + Number(lat) + " is beyond the pole (-90 to 90)";
        return false;
    }
    if (std::fabs(lon) > 180) {
        error = "longitude " + Number(lon) + " is out of range (-180 to 180)";
        return false;
    }
    latitude = lat;
    longitude = lon;
    return true;
}

} // namespace norvanta
