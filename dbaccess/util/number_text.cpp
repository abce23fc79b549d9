/*
 * Converts decimal values among 64-bit integers scaled by a count of decimal places, doubles, TBcd
 * records and text. Most routes go through a string of decimal digits. ReadBcd unpacks a TBcd into
 * digits and places. ScaledDigitsText and Normalize turn digits and places into text or comparable
 * parts. ShiftDigits and SignedFromMagnitude turn digit strings into range-checked int64 values,
 * rounding half away from zero. FormatFloatDigits lays exact fraction digits from std::to_chars
 * into the framework's FormatFloat output. The only shared data is the constant table of powers of
 * ten.
 */
#include "dbaccess/util/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "dbaccess/util/helpers.h"
#include "framework/core/base/exceptions.h"
#include "framework/core/text/format_settings.h"
#include "framework/core/text/sysutils.h"
#include "framework/core/text/text.h"

namespace {

// Holds 10^0 through 10^18, built at compile time; 10^18 is the largest power of ten an int64
// holds.
constexpr std::array<std::int64_t, 19> PowersOfTen = [] {
  std::array<std::int64_t, 19> table{};
  table[0] = 1;
  for (std::size_t i = 1; i < table.size(); ++i) table[i] = table[i - 1] * 10;
  return table;
}();

std::uint64_t Magnitude(std::int64_t v) {
  // Unsigned negation keeps the smallest 64-bit value representable.
  return v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
}

std::string UnsignedText(std::uint64_t v) {
  // 24 characters hold the 20 digits of the largest uint64.
  std::array<char, 24> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
  return std::string(buffer.data(), end);
}

// digits / 10^places as text, trailing fraction zeros and leading integer
// zeros dropped; "-" only in front of a value that is not zero.
std::string ScaledDigitsText(bool negative, std::string digits, int places, char separator) {
  places = std::max(places, 0);
  // Leading zeros are added so at least one integer digit remains: digits "5" with places 3
  // becomes "0005", which gives "0" and "005", and the text "0.005".
  if (static_cast<int>(digits.size()) <= places) digits.insert(0, places + 1 - digits.size(), '0');
  std::string integer = digits.substr(0, digits.size() - static_cast<std::size_t>(places));
  std::string fraction = digits.substr(integer.size());
  // Leading integer zeros go, but the last digit stays, so "000" becomes "0". Trailing fraction
  // zeros go too, so "12300" with 2 places gives "123" with no separator.
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text = integer;
  if (!fraction.empty()) text += separator + fraction;
  // A value that prints as "0" never gets a minus, so negative zero is written "0".
  if (negative && text != "0") text.insert(0, 1, '-');
  return text;
}

// ---- BCD digits ----

struct TBcdDigits {
  bool Negative = false;
  // Set when the places field is 64 or more; the digits then read as "0" and Places as 0.
  bool Special = false;
  std::string Digits;  // Precision digits, most significant first
  // Count of trailing Digits that belong to the fraction.
  int Places = 0;
};

TBcdDigits ReadBcd(const TBcd& bcd) {
  TBcdDigits d;
  // The low seven bits hold the places and the top bit holds the sign.
  d.Places = bcd.SignSpecialPlaces & 0x7F;
  if (d.Places >= 64) {
    d.Special = true;
    d.Places = 0;
    d.Digits = "0";
    return d;
  }
  d.Negative = (bcd.SignSpecialPlaces & 0x80) != 0;
  const int precision = std::min<int>(bcd.Precision, 64);
  // Each Fraction byte holds two digits, high nibble first, so byte 0x12 gives '1' then '2'.
  // Precision is capped at 64 digits, and a nibble above 9 reads as 9.
  for (int i = 0; i < precision; ++i) {
    const std::uint8_t byte = bcd.Fraction[i / 2];
    const int digit = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
    d.Digits += static_cast<char>('0' + std::min(digit, 9));
  }
  // A zero precision reads as the value 0.
  if (d.Digits.empty()) d.Digits = "0";
  return d;
}

// The integer and fraction digits without leading and trailing zeros.
struct TNormalized {
  bool Negative = false;
  std::string Integer;
  std::string Fraction;
};

TNormalized Normalize(const TBcdDigits& d) {
  std::string digits = d.Digits;
  // Padding and splitting work as in ScaledDigitsText. Here, though, every leading integer zero is
  // removed, so digits "001230" with 3 places give Integer "1" and Fraction "23", and zero gives
  // two empty strings.
  if (static_cast<int>(digits.size()) <= d.Places) digits.insert(0, d.Places + 1 - digits.size(), '0');
  TNormalized n;
  n.Integer = digits.substr(0, digits.size() - static_cast<std::size_t>(d.Places));
  n.Fraction = digits.substr(n.Integer.size());
  n.Integer.erase(0, n.Integer.find_first_not_of('0') == std::string::npos
                         ? n.Integer.size()
                         : n.Integer.find_first_not_of('0'));
  while (!n.Fraction.empty() && n.Fraction.back() == '0') n.Fraction.pop_back();
  // A value with no digits left is zero and loses its sign, so CompareBcd treats -0 and +0 as
  // equal.
  n.Negative = d.Negative && !(n.Integer.empty() && n.Fraction.empty());
  return n;
}

int CompareMagnitude(const TNormalized& a, const TNormalized& b) {
  // Without leading zeros, a longer integer part is the larger one. Equal lengths compare digit by
  // digit as text.
  if (a.Integer.size() != b.Integer.size()) return a.Integer.size() < b.Integer.size() ? -1 : 1;
  if (int c = a.Integer.compare(b.Integer); c != 0) return c < 0 ? -1 : 1;
  // Fractions have no trailing zeros, so text order is numeric order: "5" > "45" (0.5 > 0.45), and
  // "4" < "45" as a prefix.
  if (int c = a.Fraction.compare(b.Fraction); c != 0) return c < 0 ? -1 : 1;
  return 0;
}

}  // namespace

// ---- Powers and rounding --------------------------------------------------------

double PowerOfTen(int n) {
  // For |n| up to 18 the table gives exact powers, and negative n divide 1 by the exact power.
  // Anything larger falls back to std::pow.
  if (n >= 0 && n < static_cast<int>(PowersOfTen.size())) return static_cast<double>(PowersOfTen[n]);
  if (n < 0 && -n < static_cast<int>(PowersOfTen.size())) return 1.0 / static_cast<double>(PowersOfTen[-n]);
  return std::pow(10.0, n);
}

// Counts the digits of the integer part of x. 999.7 gives 3, and any |x| below 1 gives 0, because
// even 10^0 is above 0.
int DecimalDigits(double x) {
  if (!std::isfinite(x)) return 0;
  const double a = std::fabs(std::trunc(x));
  if (a >= 1e18) {
    int digits = 19;
    // Past the table, each further power of ten adds a digit: 1e18 gives 19, and 1e19 gives 20.
    for (double limit = 1e19; a >= limit; limit *= 10) ++digits;
    return digits;
  }
  // The count of table entries not above a.
  int low = 0, high = static_cast<int>(PowersOfTen.size()) - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    if (static_cast<double>(PowersOfTen[mid]) <= a)
      low = mid + 1;
    else
      high = mid - 1;
  }
  // low ends as the count of table entries not above a: for 999, 10^0 through 10^2 qualify, so the
  // result is 3.
  return low;
}

double RoundFraction(double x, int d) {
  const double integer = std::trunc(x);
  const double scale = PowerOfTen(d);
  // Only the fraction is scaled, so a large integer part is not multiplied. std::round rounds
  // halves away from zero: 2.25 with d 1 gives 2.3, and -2.25 gives -2.3.
  return integer + std::round((x - integer) * scale) / scale;
}

// ---- 64-bit integers --------------------------------------------------------------

std::string Int64ToText(std::int64_t v) { return (v < 0 ? "-" : "") + UnsignedText(Magnitude(v)); }

std::string ScaledInt64ToText(int places, char separator, std::int64_t v) {
  // -12345 with 2 places gives "-123.45"; 500 with 3 places gives "0.5".
  return ScaledDigitsText(v < 0, UnsignedText(Magnitude(v)), places, separator);
}

namespace {

// digits (most significant first) × 10^shift as a magnitude, rounded half
// away from zero where shift drops digits; false past 2^64.
bool ShiftDigits(std::string_view digits, int shift, std::uint64_t& result) {
  // kept is how many leading digits survive a negative shift. "12345" with shift -2 keeps 123; the
  // next digit '4' leaves it as it is. With shift -1 it keeps 1234, and the next digit '5' rounds
  // it up to 1235.
  const int kept = static_cast<int>(digits.size()) + std::min(shift, 0);
  std::uint64_t value = 0;
  for (int i = 0; i < std::max(kept, 0); ++i) {
    // The check runs before the multiply-add, so value * 10 + 9 can never wrap.
    if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return false;
    value = value * 10 + static_cast<std::uint64_t>(digits[static_cast<std::size_t>(i)] - '0');
  }
  // With kept 0, only the rounding digit counts: "7" with shift -1 gives 1. When kept is negative
  // the value stays 0.
  if (kept >= 0 && kept < static_cast<int>(digits.size()) && digits[static_cast<std::size_t>(kept)] >= '5') {
    if (value == std::numeric_limits<std::uint64_t>::max()) return false;
    ++value;
  }
  for (int i = 0; i < shift; ++i) {
    if (value > std::numeric_limits<std::uint64_t>::max() / 10) return false;
    value *= 10;
  }
  result = value;
  return true;
}

bool SignedFromMagnitude(bool negative, std::uint64_t magnitude, std::int64_t& result) {
  // A negative value may reach 2^63, the magnitude of the smallest int64.
  const std::uint64_t limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  if (magnitude > limit) return false;
  // The unsigned negation wraps, and the cast then yields the negative value, including the
  // smallest int64.
  result = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

}  // namespace

bool TextToScaledInt64(std::string_view text, int places, char separator, std::int64_t& result) {
  const std::string trimmed = Trim(text);
  std::size_t at = 0;
  bool negative = false;
  if (at < trimmed.size() && (trimmed[at] == '-' || trimmed[at] == '+')) negative = trimmed[at++] == '-';
  std::string digits;  // without leading zeros, which say nothing
  int fraction = -1;   // digits after the separator, -1 before it
  bool any = false;
  for (; at < trimmed.size(); ++at) {
    const char c = trimmed[at];
    // Both the given separator and '.' mark the point, and a second point fails the parse.
    if (c == separator || (c == '.' && separator != '.')) {
      if (fraction >= 0) return false;
      fraction = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    any = true;
    // Leading zeros are dropped, but zeros after the point are counted in fraction, so "0.005"
    // keeps digits "5" with fraction 3.
    if (!digits.empty() || c != '0') digits += c;
    if (fraction >= 0) ++fraction;
  }
  // A text with no digit, such as "", "-" or ".", fails; "0" passes with empty digits and gives 0.
  if (!any) return false;
  std::uint64_t magnitude = 0;
  // The shift is places minus the fraction digits. "-1,250" with separator ',' and 2 places has
  // digits "1250" and shift -1, so the result is -125. "0.005" with 2 places rounds to 1.
  return ShiftDigits(digits, places - std::max(fraction, 0), magnitude) &&
         SignedFromMagnitude(negative, magnitude, result);
}

bool DoubleToScaledInt64(double value, int places, std::int64_t& result) {
  if (!std::isfinite(value)) return false;
  // Zero is answered directly and never converted to scientific text.
  if (value == 0) {
    result = 0;
    return true;
  }
  // The shortest decimal text that reads back as the value: what the
  // double stands for, without the binary tail of its exact expansion.
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  if (ec != std::errc()) return false;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  // The mantissa digits are collected without the point: 12.345 gives "1.2345e+01", which yields
  // digits "12345" and exponent 1.
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  int exponent = 0;
  // std::from_chars rejects a leading '+', so the character after 'e' is skipped when it is one.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  // value = 0.d1d2…dn × 10^(exponent + 1)
  const int shift = exponent + 1 - static_cast<int>(digits.size()) + places;
  std::uint64_t magnitude = 0;
  return ShiftDigits(digits, shift, magnitude) && SignedFromMagnitude(value < 0, magnitude, result);
}

// ---- BCD ----------------------------------------------------------------------------

void Int64ToBcd(int places, TBcd& bcd, std::int64_t v) {
  places = std::clamp(places, 0, 63);
  // The record starts zeroed because digits are OR-ed into nibbles, and every position not written
  // must read as 0.
  bcd = TBcd{};
  // There are at least 32 digit positions, and more when places needs them.
  const int precision = std::max(32, places);
  bcd.Precision = static_cast<std::uint8_t>(precision);
  // Only a negative v sets the sign bit, so zero is stored as positive.
  bcd.SignSpecialPlaces = static_cast<std::uint8_t>((v < 0 ? 0x80 : 0) | places);
  std::uint64_t m = Magnitude(v);
  // Digits are written from the last position backward, and an even position takes the high
  // nibble. 125 with 2 places puts 5 and 2 into byte 15 as 0x25 and 1 into the low nibble of byte
  // 14, giving 1.25.
  for (int i = precision - 1; i >= 0 && m != 0; --i, m /= 10) {
    const auto digit = static_cast<std::uint8_t>(m % 10);
    bcd.Fraction[i / 2] |= (i % 2 == 0) ? static_cast<std::uint8_t>(digit << 4) : digit;
  }
}

void BcdToInt64(const TBcd& bcd, std::int64_t& v, int& places) {
  const TBcdDigits d = ReadBcd(bcd);
  std::string digits = d.Digits;
  int p = d.Places;
  // Leading zeros go, but one digit stays, so zero is still "0".
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // Zeros at the end of the fraction carry no value; give them up before
  // giving up on the value.
  while (digits.size() > 19 && p > 0 && digits.back() == '0') {
    digits.pop_back();
    --p;
  }
  std::uint64_t m = 0;
  // More than 20 digits, or a value past the uint64 range, makes from_chars fail and leads to the
  // throw below.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), m);
  constexpr std::uint64_t limit = std::uint64_t(1) << 63;  // the magnitude of the smallest value
  // A positive value may not reach 2^63, but a negative one may.
  if (ec != std::errc() || m > limit || (!d.Negative && m == limit)) throw EConvertError("BCD overflow");
  v = d.Negative ? static_cast<std::int64_t>(~m + 1) : static_cast<std::int64_t>(m);
  // places is the count left after the trailing zeros were given up, which may be below the BCD's
  // own places.
  places = p;
}

std::string BcdToText(const TBcd& bcd) {
  const TBcdDigits d = ReadBcd(bcd);
  // Written with the process decimal separator, for display; BcdToTextDot always uses '.'.
  return ScaledDigitsText(d.Negative, d.Digits, d.Places, FormatSettings().DecimalSeparator);
}

std::string BcdToTextDot(const TBcd& bcd) {
  const TBcdDigits d = ReadBcd(bcd);
  return ScaledDigitsText(d.Negative, d.Digits, d.Places, '.');
}

double BcdToExtended(const TBcd& bcd) {
  const std::string text = BcdToTextDot(bcd);
  double value = 0;
  // The text always uses '.', which std::from_chars expects whatever the locale, and a leading '-'
  // is accepted.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

int CompareBcd(const TBcd& a, const TBcd& b) {
  const TNormalized x = Normalize(ReadBcd(a));
  const TNormalized y = Normalize(ReadBcd(b));
  // The signs are compared first, and zero is never negative after Normalize.
  if (x.Negative != y.Negative) return x.Negative ? -1 : 1;
  const int c = CompareMagnitude(x, y);
  // For two negatives the magnitude order is reversed: -2 against -1 compares magnitudes as 1 and
  // returns -1.
  return x.Negative ? -c : c;
}

std::int64_t StrToComp(std::string_view s) {
  std::string text(s);
  TrimInPlace(text);
  std::string_view digits = text;
  // std::from_chars rejects '+', so one leading '+' is stripped here.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The parse throws on an empty text, on trailing characters and on values outside int64. It also
  // throws on "+-5", where a minus follows the stripped plus.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      (digits.front() == '-' && text.front() == '+'))
    throw EConvertError("Invalid comp value");
  return value;
}

// ---- Formatting with exact fraction digits ------------------------------------------

namespace {

// Splits at the character outside quoted literals.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view s, char at) {
  std::vector<std::string_view> parts;
  char quote = 0;
  std::size_t start = 0;
  // A ' or " opens a literal that only the same character closes, so in "a;b" the ';' does not
  // split. There is always at least one part, so "0.00;(0.00)" gives two.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (quote) {
      if (s[i] == quote) quote = 0;
    } else if (s[i] == '"' || s[i] == '\'') {
      quote = s[i];
    } else if (s[i] == at) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(s.substr(start));
  return parts;
}

bool HasExponent(std::string_view section) {
  char quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == 'E' || c == 'e') {
      return true;
    }
  }
  return false;
}

// Literal text of a format: quoted parts without their quotes.
std::string Literal(std::string_view s) {
  std::string text;
  for (char c : s)
    if (c != '"' && c != '\'') text += c;
  return text;
}

}  // namespace

std::string FormatFloatDigits(std::string_view format, int digits, double x) {
  // Uses the process format settings.
  return FormatFloatDigits(format, digits, x, FormatSettings());
}

std::string FormatFloatDigits(std::string_view format, int digits, double x,
                              const TFormatSettings& settings) {
  const auto whole = [&] { return FormatFloat(format, x, settings); };
  // Zero and non-finite values go straight to FormatFloat.
  if (x == 0 || !std::isfinite(x)) return whole();
  const std::vector<std::string_view> sections = SplitOutsideQuotes(format, ';');
  // A negative section of its own writes the value without its minus sign.
  const bool ownNegative = x < 0 && sections.size() > 1 && !sections[1].empty();
  const std::string_view section = ownNegative ? sections[1] : sections[0];
  // The value is negated for its own section, so negative stays false below and no minus is added
  // to that section's output.
  const double value = ownNegative ? -x : x;
  // Sections with an exponent, or without a point, are left wholly to FormatFloat.
  if (section.empty() || HasExponent(section)) return whole();
  const std::vector<std::string_view> halves = SplitOutsideQuotes(section, '.');
  if (halves.size() < 2) return whole();
  const std::string_view intPattern = halves[0];
  // The fraction pattern is everything after the first point outside quotes, including any later
  // points.
  const std::string_view fracPattern = section.substr(intPattern.size() + 1);

  // The exact decimal expansion, rounded to the digits asked for; a carry
  // has already moved into the integer part.
  digits = std::clamp(digits, 0, 300);
  std::string expansion(400, '\0');
  // Fixed format with a precision rounds the exact value: 1.996 with 2 digits gives "2.00", so
  // integer is 2 and fraction is "00".
  auto [end, ec] = std::to_chars(expansion.data(), expansion.data() + expansion.size(), std::fabs(value),
                                 std::chars_format::fixed, digits);
  expansion.resize(ec == std::errc() ? static_cast<std::size_t>(end - expansion.data()) : 0);
  const std::size_t dot = expansion.find('.');
  const std::string integerDigits = expansion.substr(0, dot);
  std::string fraction = dot == std::string::npos ? std::string() : expansion.substr(dot + 1);

  double integer = 0;
  std::from_chars(integerDigits.data(), integerDigits.data() + integerDigits.size(), integer);
  const bool negative = value < 0;
  // Only the integer part goes through FormatFloat, using "#" when the pattern before the point is
  // empty.
  std::string text = FormatFloat(intPattern.empty() ? std::string_view("#") : intPattern,
                                 negative && integer != 0 ? -integer : integer, settings);

  // The fraction's digit pattern and the literal text around it.
  std::size_t first = std::string_view::npos, last = std::string_view::npos;
  int zeros = 0;
  bool hash = false;
  char quote = 0;
  // The '0' and '#' placeholders outside quotes are counted. Their span marks where the literal
  // text before and after the fraction digits lies.
  for (std::size_t i = 0; i < fracPattern.size(); ++i) {
    const char c = fracPattern[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '0' || c == '#') {
      if (first == std::string_view::npos) first = i;
      last = i;
      if (c == '0')
        ++zeros;
      else
        hash = true;
    }
  }
  // Each '0' placeholder guarantees a digit, so a short fraction is padded to zeros digits.
  if (static_cast<int>(fraction.size()) < zeros) fraction.append(zeros - fraction.size(), '0');
  if (hash)
    while (static_cast<int>(fraction.size()) > zeros && fraction.back() == '0') fraction.pop_back();
  const std::string_view before =
      first == std::string_view::npos ? fracPattern : fracPattern.substr(0, first);
  const std::string_view after =
      last == std::string_view::npos ? std::string_view() : fracPattern.substr(last + 1);

  // Formatting the integer part alone loses the sign of values above -1.
  const bool showsValue = integer != 0 || fraction.find_first_not_of('0') != std::string::npos;
  // -0.25 formats its integer part as "0" without a sign, so the minus is added here. -0.001 with
  // 2 digits shows only zeros and gets none.
  if (negative && integer == 0 && showsValue) text.insert(0, 1, '-');
  // The separator appears only when fraction digits remain, while the literal text around them is
  // always appended.
  if (!fraction.empty()) text += settings.DecimalSeparator;
  text += Literal(before);
  text += fraction;
  text += Literal(after);
  return text;
}

bool RescaleInt64(std::int64_t value, int shift, std::int64_t& result) {
  if (shift >= 0) {
    // 10^19 exceeds int64, so only a zero value can be scaled that far.
    if (shift > 18) return value == 0 ? (result = 0, true) : false;
    const auto factor = static_cast<std::int64_t>(PowerOfTen(shift));
    // The bounds are checked before multiplying, so the product never overflows.
    if (value > std::numeric_limits<std::int64_t>::max() / factor ||
        value < std::numeric_limits<std::int64_t>::min() / factor)
      return false;
    result = value * factor;
    return true;
  }
  if (-shift > 18) {
    // Dividing by more than 10^18 gives 0 here.
    result = 0;
    return true;
  }
  const auto divisor = static_cast<std::int64_t>(PowerOfTen(-shift));
  const std::int64_t remainder = value % divisor;
  result = value / divisor;
  // Halves round away from zero: -125 with shift -1 leaves remainder -5, and because 10 >= 10 the
  // result is -13. 124 gives 12.
  if ((remainder >= 0 ? remainder : -remainder) * 2 >= divisor) result += value < 0 ? -1 : 1;
  return true;
}
