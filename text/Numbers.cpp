/*
 * Turns text into integers and reals and back without consulting the locale. The parsers trim
 * blanks, take off one sign, check the rest to its last character and write the output only once
 * the checks have passed. Double and single precision share one template, and the formatters build
 * their digits in a stack buffer. No state is kept between calls.
 */
#include "text/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vk27 {
namespace {

constexpr std::int32_t kMaxDecimals = 30;
constexpr std::int32_t kMaxWidth = 255;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The -1 for other characters is what ParseInt tests to refuse the text; 'b' and 'B' both give 11.
int HexDigit(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the real number grammar at the start of text (sign excluded), 0 when it is not one.
std::size_t RealLength(std::string_view text)
{
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++digits;
    }
    // Refuses a lone "." and an exponent without a mantissa, such as "e5".
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        // An exponent mark without digits spoils the whole text: "1e+" gives 0, not the length of
        // "1".
        if (i == exponentStart)
            return 0;
    }
    return i;
}

// The range is checked in the target type itself: "1e39" is refused for a float but read as a
// double.
template <class TReal>
bool ParseReal(std::string_view text, TReal& value)
{
    text = TrimBlanks(text);
    bool negative = false;
    // from_chars takes no leading '+', so the sign comes off here; a second one, as in "+-5", then
    // fails the grammar.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The grammar is checked here, not left to from_chars, which also takes inf, nan and
    // forms the files never held.
    if (text.empty() || RealLength(text) != text.size())
        return false;
    TReal magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(magnitude))
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

bool ParseInt(std::string_view text, std::int32_t& value)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The prefix follows the sign: "-$10" is -16, while "$-10" fails because '-' is no digit.
    int base = 10;
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    // The magnitude may be 2^31 for the most negative value; anything above stops the loop.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    // Since magnitude is checked against limit after each digit, the next multiplication by at
    // most 16 cannot overflow 64 bits.
    std::int64_t magnitude = 0;
    for (const char c : text) {
        const int digit = base == 16 ? HexDigit(c) : (IsDigit(c) ? c - '0' : -1);
        if (digit < 0)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return false;
    }
    // Negating in 64 bits lets "-2147483648" through: its magnitude, 2^31, does not fit in 32
    // signed bits.
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool ParseDouble(std::string_view text, double& value)
{
    return ParseReal(text, value);
}

bool ParseSingle(std::string_view text, float& value)
{
    return ParseReal(text, value);
}

std::string FormatReal(double value, std::int32_t width, std::int32_t decimals)
{
    // Must come before the conversion, because the buffer is sized for kMaxDecimals.
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    width = std::clamp(width, 0, kMaxWidth);
    // The longest fixed text of a double: sign, 309 integer digits, point, decimals.
    char digits[1 + 309 + 1 + kMaxDecimals + 8];
    char* end = digits;
    // Handled apart so that a NaN with its sign bit set does not come out with a minus.
    if (std::isnan(value)) {
        end = std::copy_n("nan", 3, digits);
    } else {
        const auto result =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
        end = result.ptr;
    }
    const auto length = static_cast<std::int32_t>(end - digits);
    // Width is a minimum: 3.14159 with width 8 and 2 decimals gets four blanks before "3.14", and
    // a longer text is never cut.
    std::string text(static_cast<std::size_t>(std::max(width - length, 0)), ' ');
    text.append(digits, static_cast<std::size_t>(length));
    return text;
}

std::string FormatInt(std::int64_t value)
{
    // The longest 64-bit value takes 20 characters with its sign; to_chars adds no terminator, so
    // the end pointer sets the length.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

} // namespace vk27
