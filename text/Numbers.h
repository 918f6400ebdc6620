// The system's one number reader and writer for text: key values in files, edit fields, readouts.
// Locale-independent: the program runs under the user's C locale (Qt sets it from the
// environment), where strtod and printf may use a decimal comma.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vk27 {

/// Reads a whole text as a 32-bit integer: optional blanks (spaces, tabs), an optional sign, then
/// decimal digits, or hexadecimal digits after a `$`, `x` or `0x` prefix (`X` and `0X` too).
/// Trailing blanks are allowed, nothing else. A hexadecimal value is a magnitude like a decimal
/// one: it must fit in the signed range with its sign. On any fault (no digits, other text,
/// out of range) value is left unchanged and the result is false.
[[nodiscard]] bool ParseInt(std::string_view text, std::int32_t& value);

/// Reads a whole text as a real: optional blanks, an optional sign, digits with an optional
/// decimal point (at least one digit), an optional exponent `E`/`e` with optional sign and
/// digits; trailing blanks allowed. nan, inf, hexadecimal floats and values outside the type's
/// range (also those too small to be told from zero) are faults: value unchanged, result false.
[[nodiscard]] bool ParseDouble(std::string_view text, double& value);
[[nodiscard]] bool ParseSingle(std::string_view text, float& value);

/// Fixed-point text with `decimals` digits after a point (0: no point), rounded to nearest from
/// the exact binary value, right-aligned with leading blanks in at least `width` characters
/// (width 0: none). decimals is clamped to 0..30 and width to 0..255. Non-finite values come
/// out as "nan", "inf" or "-inf".
[[nodiscard]] std::string FormatReal(double value, std::int32_t width, std::int32_t decimals);

/// Decimal text of an integer, as files write their integer values.
[[nodiscard]] std::string FormatInt(std::int64_t value);

} // namespace vk27
