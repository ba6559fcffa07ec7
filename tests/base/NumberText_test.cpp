// Integer and float text: the shared syntax, extended-then-float rounding, fixed decimals with
// halves away from zero, and the shortest text that reads back. Also run under de_DE.UTF-8.
#include "base/Errors.h"
#include "base/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

using namespace norvanta;

namespace {

// Runs the conversions between text and numbers in both directions, over tables of inputs with
// expected results and then over large random samples. Parsed floats are mostly compared through
// their bit patterns, since == treats 0 and -0 as equal and would miss a lost sign. Throwing forms
// are checked for their exact message, the Try forms for the result they return. The random
// generators have fixed seeds, so a failing sample comes back on the next run.
uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// In rows where ok is false, value is not compared.
struct IntCase {
    const char* text;
    bool ok;
    int32_t value;
};

TEST(NumberText, IntegerSyntax) {
    // Decimal text must fit the signed 32-bit range, but hexadecimal text gives the 32-bit pattern
    // itself: $FFFFFFFF is accepted as -1 while 2147483648 is refused. A sign goes before the
    // prefix, so -$10 is -16 and 0x-1 fails. Spaces are refused on either side, unlike in float
    // text.
    const IntCase cases[] = {
        {"0", true, 0},
        {"+5", true, 5},
        {"-5", true, -5},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"$10", true, 16},
        {"0x10", true, 16},
        {"0X1f", true, 31},
        {"x10", true, 16},
        {"XaB", true, 171},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT32_MIN},
        {"$123456789", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1a", false, 0},
        {"$1g", false, 0},
        {"1.0", false, 0},
        {"--1", false, 0},
        {"0x-1", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 12345;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(StrToIntDef("x", -7), -7);
    EXPECT_EQ(StrToInt("$10"), 16);
    try {
        StrToInt("2 ");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'2 ' is not a valid integer value");
    }
}

// The value counts only for Ok. For the other two results the test requires the output variable to
// stay untouched.
struct FloatCase {
    const char* text;
    TFloatResult result;
    float value;
};

TEST(NumberText, FloatSyntaxAndValues) {
    const float fmax = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The rows near 1e-45 sit around half the smallest float, about 7.006e-46: 7e-46 falls below
    // it and gives zero, 8e-46 lies above and gives the smallest float. Underflow is therefore Ok,
    // while a value too large for a float is Overflow. Zero digits stay zero under a huge
    // exponent.
    const FloatCase cases[] = {
        {"59.9", TFloatResult::Ok, 59.9f},
        {"10.75", TFloatResult::Ok, 10.75f},
        {"-19.8", TFloatResult::Ok, -19.8f},
        {"+4.6", TFloatResult::Ok, 4.6f},
        {"18.6 ", TFloatResult::Ok, 18.6f},
        {"  18.6  ", TFloatResult::Ok, 18.6f},
        {".5", TFloatResult::Ok, 0.5f},
        {"5.", TFloatResult::Ok, 5.0f},
        {"-.5", TFloatResult::Ok, -0.5f},
        {"1e3", TFloatResult::Ok, 1000.0f},
        {"1E+3", TFloatResult::Ok, 1000.0f},
        {"2.5e-3", TFloatResult::Ok, 0.0025f},
        {"1.e2", TFloatResult::Ok, 100.0f},
        {"000000000000000000000000012.5", TFloatResult::Ok, 12.5f},
        {"0.1000000000000000000000000000001", TFloatResult::Ok, 0.1f},
        {"12345678901234567890123", TFloatResult::Ok, 12345678901234567890123.0f},
        {"123456789012345678901234567890e-20", TFloatResult::Ok, 1234567890.1234567f},
        {"3.4028235e38", TFloatResult::Ok, fmax},
        {"-3.40282356e38", TFloatResult::Ok, -fmax},
        {"1e-45", TFloatResult::Ok, tiny},
        {"1e-46", TFloatResult::Ok, 0.0f},
        {"7e-46", TFloatResult::Ok, 0.0f},
        {"8e-46", TFloatResult::Ok, tiny},
        {"1e-99999999999999999999", TFloatResult::Ok, 0.0f},
        {"0e99999999999999999999", TFloatResult::Ok, 0.0f},
        {"3.4028236e38", TFloatResult::Overflow, 0},
        {"340282356779733661637539395458142568448", TFloatResult::Overflow, 0},
        // One below the tie above the largest float: extended precision rounds it to the tie,
        // which goes to the even neighbour, infinity.
        {"340282356779733661637539395458142568447", TFloatResult::Overflow, 0},
        {"1e39", TFloatResult::Overflow, 0},
        {"-1e39", TFloatResult::Overflow, 0},
        {"1e5000", TFloatResult::Overflow, 0},
        {"1e99999999999999999999", TFloatResult::Overflow, 0},
        {"", TFloatResult::NotANumber, 0},
        {" ", TFloatResult::NotANumber, 0},
        {".", TFloatResult::NotANumber, 0},
        {"-", TFloatResult::NotANumber, 0},
        {"+.", TFloatResult::NotANumber, 0},
        {"e3", TFloatResult::NotANumber, 0},
        {"1e", TFloatResult::NotANumber, 0},
        {"1e+", TFloatResult::NotANumber, 0},
        {"1e 3", TFloatResult::NotANumber, 0},
        {"1.5.2", TFloatResult::NotANumber, 0},
        {"1,5", TFloatResult::NotANumber, 0},
        {"1 000", TFloatResult::NotANumber, 0},
        {"- 1", TFloatResult::NotANumber, 0},
        {"\t1", TFloatResult::NotANumber, 0},
        {"0x10", TFloatResult::NotANumber, 0},
        {"$10", TFloatResult::NotANumber, 0},
        {"inf", TFloatResult::NotANumber, 0},
        {"nan", TFloatResult::NotANumber, 0},
        {"1f", TFloatResult::NotANumber, 0},
    };
    for (const auto& c : cases) {
        // A starting value that no row expects, so that a write on a failed conversion is noticed.
        float value = 12345;
        EXPECT_EQ(TryStrToFloat(c.text, value), c.result) << c.text;
        if (c.result == TFloatResult::Ok) {
            EXPECT_EQ(Bits(value), Bits(c.value)) << c.text;
        } else {
            EXPECT_EQ(value, 12345) << "value changed for " << c.text;
        }
    }
    // Starts at 1 so that a variable left alone cannot pass for a zero. The expected bits are the
    // sign bit alone.
    float negativeZero = 1;
    ASSERT_EQ(TryStrToFloat("-0", negativeZero), TFloatResult::Ok);
    EXPECT_EQ(Bits(negativeZero), 0x80000000u);
}

// A field of any length makes a message of a sensible length: whole up to 64 bytes, its start
// and "..." beyond, so that a runaway line cannot freeze the window that shows the report.
TEST(NumberText, ErrorTextsQuoteAtMostASensibleLengthOfTheField) {
    // With the added "z" the field is 65 bytes, one over the limit, and is cut to 60 bytes and
    // three dots. The second case is exactly 64 bytes and stays whole. The letters keep both
    // fields from being numbers, so both conversions must throw.
    const std::string exact(64, '7');
    const std::string huge(1'000'000, 'y');
    struct Case {
        std::string field, quoted;
    };
    for (const Case& c : {Case{exact + "z", std::string(60, '7') + "..."},
                          Case{std::string(63, 'a') + "b", std::string(63, 'a') + "b"},
                          Case{huge, std::string(60, 'y') + "..."}}) {
        SCOPED_TRACE(c.field.size());
        try {
            StrToFloat(c.field);
            // ADD_FAILURE lets the loop go on to the other fields, where FAIL would leave the
            // test.
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + c.quoted + "' is not a valid floating point value");
        }
        try {
            StrToInt(c.field);
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + c.quoted + "' is not a valid integer value");
        }
    }
}

TEST(NumberText, StrToFloatErrors) {
    try {
        StrToFloat("");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'' is not a valid floating point value");
    }
    try {
        StrToFloat("59,9");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'59,9' is not a valid floating point value");
    }
    // 4e38 is well-formed but above the largest float, about 3.4e38, so it throws another
    // exception type, whose message does not quote the text.
    try {
        StrToFloat("4e38");
        FAIL();
    } catch (const EOverflow& e) {
        EXPECT_EQ(e.Message(), "Floating point overflow");
    }
}

// Decimals that lie just beside a float tie: rounding them to extended precision first lands on
// the tie, which then goes to the even float, one float away from the directly rounded value.
TEST(NumberText, RoundsToExtendedThenToFloat) {
    // The last row is 2^-70 below 1 + 1.5 * 2^-23, the midpoint between the floats 0x3f800001 and
    // 0x3f800002. Rounded directly it would give 0x3f800001. Extended precision has steps of 2^-63
    // here, so the value first becomes the midpoint, and the tie then goes to the even pattern,
    // 0x3f800002.
    const struct {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"6326104203348384695e12", 0x729fb17e},
        {"3210577997957792457e12", 0x722217c0},
        {"8198980545576105515e12", 0x72cef8ac},
        {"8533702100521622924e-25", 0x35651328},
        {"6740091368556022644e-20", 0x3d8a097e},
        {"1769054147615634065e-26", 0x3297f5ea},
        {"1.0000001788139343261710279670527456996609316774993203580379486083984375", 0x3f800002},
    };
    for (const auto& c : cases) {
        float value = 0;
        ASSERT_EQ(TryStrToFloat(c.text, value), TFloatResult::Ok) << c.text;
        EXPECT_EQ(Bits(value), c.bits) << c.text;
    }
}

// The fast path must agree with a plain correctly rounded long double conversion.
TEST(NumberText, FastPathAgreesWithLongDoubleConversion) {
    std::mt19937_64 random(42);
    for (int k = 0; k < 200000; ++k) {
        // Up to 19 digits, so the digits read as an integer stay below 2^64. Leading zeros can
        // occur, and so can a run of nothing but zeros.
        int digits = 1 + static_cast<int>(random() % 19);
        std::string text;
        for (int d = 0; d < digits; ++d)
            text += static_cast<char>('0' + random() % 10);
        // Exponents run from -40 to 20. With 19 digits the value can come close to 1e39, beyond
        // the float range, and with few digits it can drop below the smallest normal float, so
        // both ends are reached.
        int exponent = static_cast<int>(random() % 61) - 40;
        text += "e" + std::to_string(exponent);
        long double reference;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), reference);
        ASSERT_EQ(ec, std::errc()) << text;
        // The second of the two roundings: the text was rounded to long double above and is
        // narrowed to float here. Parsing straight to float would give a different reference
        // beside ties.
        float expected = static_cast<float>(reference);
        float value = 0;
        TFloatResult result = TryStrToFloat(text, value);
        if (std::isinf(expected)) {
            EXPECT_EQ(result, TFloatResult::Overflow) << text;
        } else {
            ASSERT_EQ(result, TFloatResult::Ok) << text;
            ASSERT_EQ(Bits(value), Bits(expected)) << text;
        }
    }
}

TEST(NumberText, FixedDecimalsRoundHalvesAwayFromZero) {
    // Rounding works on the exact binary value, not on the decimal in the source. 33.125 is exact
    // in binary, a true half, and goes up to 33.13, where rounding to even would give 33.12. A
    // minus sign is dropped once every digit left is zero: -0.004 gives 0.00, but -0.005 gives
    // -0.01.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {33.125, 2, "33.13"},
        {-33.125, 2, "-33.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {3.5, 0, "4"},
        {0.5, 0, "1"},
        {0.125, 2, "0.13"},
        {2.675f, 2, "2.67"}, // really 2.67499995...
        {1.005f, 2, "1.00"}, // really 1.00499999...
        {59.9f, 2, "59.90"},
        {0, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {-0.004, 2, "0.00"},
        {-0.005, 2, "-0.01"}, // the double is 0.005000000000000000104...
        {9.995, 2, "9.99"},   // the double is 9.9949999...
        {9.9951, 2, "10.00"},
        {99.5, 0, "100"},
        {2, 0, "2"},
        {1e20, 1, "100000000000000000000.0"},
        {3.4028234663852886e38, 0, "340282346638528859811704183484516925440"},
        {1.401298464324817e-45, 2, "0.00"},
        {0.1f, 10, "0.1000000015"},
        {std::numeric_limits<double>::infinity(), 2, "INF"},
        {-std::numeric_limits<double>::infinity(), 2, "-INF"},
        {std::nan(""), 2, "NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(NumberText, FormatFixedPatterns) {
    EXPECT_EQ(FormatFixed("%0.2f", {-33.125}), "-33.13");
    EXPECT_EQ(FormatFixed("%0.0f", {2.5}), "3");
    EXPECT_EQ(FormatFixed("%0.1f m/s", {4.6f}), "4.6 m/s");
    // The literal is split after \xB0 because a hex escape takes in every hex digit that follows,
    // and C is one.
    EXPECT_EQ(FormatFixed("%0.1f/%0.1f \xB0"
                          "C",
                          {26.5f, 18.2f}),
              "26.5/18.2 \xB0"
              "C");
    EXPECT_EQ(FormatFixed("100%% %.1f", {0.25}), "100% 0.3");
    EXPECT_EQ(FormatFixed("[%6.1f]", {-1.25}), "[  -1.3]");
    EXPECT_EQ(FormatFixed("[%-6.1f]", {1.25}), "[1.3   ]");
    EXPECT_EQ(FormatFixed("%f", {1}), "1.000000");
    EXPECT_EQ(FormatFixed("%0.2F", {1}), "1.00");
    // A value without an item is ignored, whereas an item without a value is an error, as the last
    // pattern in the list below shows.
    EXPECT_EQ(FormatFixed("no items", {1}), "no items");
    for (const char* bad : {"%d", "%0.2", "%", "%s", "%0.1f %0.1f"}) {
        try {
            FormatFixed(bad, {1});
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(),
                      std::string("Format '") + bad + "' invalid or incompatible with argument");
        }
    }
}

TEST(NumberText, ShortTextReadsBackToTheSameFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {59.9f, "59.9"}, {-19.8f, "-19.8"}, {0.0f, "0"},       {-0.0f, "-0"},
        {94.0f, "94"},   {1e38f, "1e+38"},  {1e-45f, "1e-45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToShortText(c.value), c.text);
    EXPECT_EQ(FloatToShortText(std::numeric_limits<float>::infinity()), "INF");
    EXPECT_EQ(FloatToShortText(std::nanf("")), "NAN");

    // The assertions leave only this lambda when they fail, so the loops below carry on with the
    // next pattern.
    auto check = [](uint32_t bits) {
        float value = std::bit_cast<float>(bits);
        // Infinities and NaNs are skipped because their texts, INF and NAN, are not accepted as
        // numbers when read back.
        if (!std::isfinite(value))
            return;
        std::string text = FloatToShortText(value);
        float back = 0;
        ASSERT_EQ(TryStrToFloat(text, back), TFloatResult::Ok) << text;
        ASSERT_EQ(Bits(back), bits) << text;
        // The longest form has a sign, nine digits with a point, and an exponent such as e-38: 1 +
        // 10 + 4 = 15 characters.
        ASSERT_LE(text.size(), 15u) << text;
    };
    std::mt19937 random(7);
    for (int k = 0; k < 300000; ++k)
        check(random());
    // The neighbourhoods of the extremes and of powers of two.
    for (uint32_t base : {0x00000000u, 0x00800000u, 0x3f800000u, 0x7f7fffffu, 0x4b800000u})
        for (uint32_t d = 0; d < 2000; ++d) {
            check(base + d);
            // For base 0 the unsigned subtraction wraps round to patterns such as 0xFFFFFFFF,
            // which are NaNs and are skipped. Steps above 0x7f7fffff likewise leave the finite
            // floats.
            check(base - d);
            check((base + d) | 0x80000000u);
        }
}

} // namespace
