// Number texts and what they read as, shared by the plain tests and the comma-locale run.
#pragma once

#include "text/Numbers.h"

#include <cstdint>
#include <string>

namespace vk27::testing_numbers {

// The parse tests load their variable with this before the call, so finding it afterwards proves
// that a refused text wrote nothing.
inline constexpr std::int32_t kUntouched = -12345;
// Exact in binary, so the cast to float in the single test loses nothing and the unchanged value
// still compares equal.
inline constexpr double kUntouchedReal = -777.25;

// Name becomes part of the generated test's name, so gtest needs it unique within the table and
// made of letters, digits and underscores.
struct TIntCase {
    const char* Name;
    const char* Text;
    bool Ok;
    std::int32_t Value; // kUntouched when the text is malformed
};

// Hex is limited by value, not by bit pattern: $80000000 is 2147483648 and is refused instead of
// wrapping to a negative number. The range depends on the sign, since 2147483648 fails while
// -2147483648 is good. Blanks may surround a number but not stand between its sign and its digits.
inline const TIntCase kIntCases[] = {
    {"plain", "42", true, 42},
    {"blanks_around", " \t 42\t ", true, 42},
    {"plus", "+7", true, 7},
    {"minus", "-7", true, -7},
    {"leading_zeros", "007", true, 7},
    {"dollar_hex", "$1F", true, 31},
    {"x_hex", "x1f", true, 31},
    {"zero_x_hex", "0x7FFFFFFF", true, 2147483647},
    {"upper_zero_x", "0XfF", true, 255},
    {"signed_hex", "-$10", true, -16},
    {"most_negative", "-2147483648", true, INT32_MIN},
    {"most_positive", "2147483647", true, INT32_MAX},
    {"too_big", "2147483648", false, kUntouched},
    {"too_small", "-2147483649", false, kUntouched},
    {"hex_too_big", "$80000000", false, kUntouched},
    {"long_digits", "99999999999999999999999", false, kUntouched},
    {"empty", "", false, kUntouched},
    {"only_blanks", "   ", false, kUntouched},
    {"only_sign", "-", false, kUntouched},
    {"only_prefix", "0x", false, kUntouched},
    {"bad_hex_digit", "$1G", false, kUntouched},
    {"real_text", "5.0", false, kUntouched},
    {"trailing_text", "5 apples", false, kUntouched},
    {"blank_after_sign", "- 5", false, kUntouched},
    {"double_sign", "+-5", false, kUntouched},
    {"comma", "1,5", false, kUntouched},
};

// Value is compared without a tolerance, so its literal must be the very double that the text
// reads as.
struct TRealCase {
    const char* Name;
    const char* Text;
    bool Ok;
    double Value; // kUntouchedReal when the text is malformed
};

// Each row also goes through ParseSingle with the same Ok, so a good value must fit a float too. A
// text such as 1e39, which fits just the double, needs a test of its own.
inline const TRealCase kRealCases[] = {
    {"integer", "5", true, 5.0},
    {"blanks_around", "  2.5 \t", true, 2.5},
    {"point_first", ".5", true, 0.5},
    {"point_last", "5.", true, 5.0},
    {"signs", "-0.125", true, -0.125},
    {"plus", "+3.75", true, 3.75},
    {"exponent", "1.5e3", true, 1500.0},
    {"upper_exponent", "25E-1", true, 2.5},
    {"signed_exponent", "-1e+2", true, -100.0},
    {"point_then_exponent", "5.e1", true, 50.0},
    {"period_of_22050", "0.045351473922902494", true, 0.045351473922902494},
    {"comma_decimal", "1,5", false, kUntouchedReal},
    {"exponent_without_digits", "1e", false, kUntouchedReal},
    {"exponent_only_sign", "1e+", false, kUntouchedReal},
    {"lone_point", ".", false, kUntouchedReal},
    {"nan", "nan", false, kUntouchedReal},
    {"inf", "inf", false, kUntouchedReal},
    {"minus_infinity", "-infinity", false, kUntouchedReal},
    {"hex_float", "0x1p3", false, kUntouchedReal},
    {"overflow", "1e400", false, kUntouchedReal},
    {"trailing_text", "2.5 ms", false, kUntouchedReal},
    {"two_points", "1.2.3", false, kUntouchedReal},
    {"empty", "", false, kUntouchedReal},
};

// Width is a minimum: shorter text gets blanks on its left, longer text is left whole.
struct TFormatCase {
    const char* Name;
    double Value;
    std::int32_t Width;
    std::int32_t Decimals;
    const char* Text;
};

inline const TFormatCase kFormatCases[] = {
    {"range_twenty", 20.0, 0, 6, "20.000000"},
    {"no_decimals", 1234.4, 0, 0, "1234"},
    {"rounds_up", 2.675, 0, 1, "2.7"},
    {"exact_binary_half_to_even", 0.125, 0, 2, "0.12"},
    {"negative", -3.14159, 0, 3, "-3.142"},
    {"right_aligned", 1.5, 8, 2, "    1.50"},
    {"width_too_small", 12345.678, 4, 2, "12345.68"},
    {"width_four_no_decimals", 512.0, 4, 0, " 512"},
    {"negative_decimals_as_zero", 7.6, 0, -3, "8"},
    {"large", 1e15, 0, 1, "1000000000000000.0"},
    {"tiny", 1e-9, 0, 3, "0.000"},
};

} // namespace vk27::testing_numbers
