/*
 * Checks conversions of 64-bit integers scaled by a power of ten to and from text, doubles and BCD
 * values, plus a few numeric helpers and float formatting with a set digit count. A scaled value V
 * with P places stands for V / 10^P, so 12345 at 2 places is 123.45. The BCD tests build values
 * either from an integer through Int64ToBcd or digit by digit through MakeBcd, then compare what
 * comes back.
 */
#include "dbaccess/util/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/core/base/exceptions.h"
#include "framework/core/text/format_settings.h"
#include "framework/core/text/sysutils.h"
#include "tests/support/raised.h"

namespace {

constexpr std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

TEST(Int64Text, ExtremesAndTheTableBoundary) {
  // Besides both extremes, the cases cover the step from 18 to 19 digits.
  EXPECT_EQ(Int64ToText(Min64), "-9223372036854775808");
  EXPECT_EQ(Int64ToText(Max64), "9223372036854775807");
  EXPECT_EQ(Int64ToText(0), "0");
  EXPECT_EQ(Int64ToText(-1), "-1");
  EXPECT_EQ(Int64ToText(999999999999999999), "999999999999999999");
  EXPECT_EQ(Int64ToText(1000000000000000000), "1000000000000000000");
}

struct TScaledCase {
  int Places;
  char Separator;
  std::int64_t Value;
  const char* Text;
};

void PrintTo(const TScaledCase& c, std::ostream* os) { *os << c.Value << " / 10^" << c.Places; }

class ScaledInt64TextTest : public ::testing::TestWithParam<TScaledCase> {};

TEST_P(ScaledInt64TextTest, WritesTheValueWithoutTrailingZeros) {
  const TScaledCase& c = GetParam();
  // The value is divided by 10^Places. Trailing fraction zeros are dropped, and the separator goes
  // too when no fraction is left, so 12300 at 2 places gives "123".
  EXPECT_EQ(ScaledInt64ToText(c.Places, c.Separator, c.Value), c.Text);
}

// Small values get a leading "0" and zeros after the separator, so 5 at 3 places gives "0.005". 1
// at 22 places needs more zeros than an int64 has digits.
INSTANTIATE_TEST_SUITE_P(Cases, ScaledInt64TextTest,
                         ::testing::Values(TScaledCase{2, ',', 12345, "123,45"},
                                           TScaledCase{2, ',', 12300, "123"},
                                           TScaledCase{2, ',', 12310, "123,1"},
                                           TScaledCase{3, '.', 5, "0.005"}, TScaledCase{3, '.', -5, "-0.005"},
                                           TScaledCase{0, '.', -42, "-42"}, TScaledCase{2, '.', 0, "0"},
                                           TScaledCase{2, '.', 100, "1"},
                                           TScaledCase{4, '.', Min64, "-922337203685477.5808"},
                                           TScaledCase{19, '.', Max64, "0.9223372036854775807"},
                                           TScaledCase{22, '.', 1, "0.0000000000000000000001"}));

// Texts read as scaled integers exactly: every digit counts, the places
// round half away from zero, and what does not fit 64 bits is refused.
struct TScaledTextCase {
  const char* Text;
  int Places;
  bool Fits;
  std::int64_t Value;
};

void PrintTo(const TScaledTextCase& c, std::ostream* os) { *os << '"' << c.Text << "\" at " << c.Places; }

class TextToScaledTest : public ::testing::TestWithParam<TScaledTextCase> {};

TEST_P(TextToScaledTest, ReadsEveryDigit) {
  const TScaledTextCase& c = GetParam();
  // Preset to a nonzero value so that a successful read is seen to overwrite it. On failure the
  // value is not checked.
  std::int64_t value = 12345;
  // The separator passed is ',', yet the Min64 case written with '.' is read as well.
  EXPECT_EQ(TextToScaledInt64(c.Text, c.Places, ',', value), c.Fits);
  if (c.Fits) {
    EXPECT_EQ(value, c.Value);
  }
}

// Rounding looks at every digit. "1,005" at 2 places rounds half away from zero to 101, while
// "1,0049999999" stays 100. "9,22337203685477580749" at 18 places rounds down to Max64, but ending
// in 5 it would round past Max64 and is refused. Blanks around the text and one leading sign are
// allowed; a lone sign or separator, two separators, an exponent or an inner blank are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToScaledTest,
    ::testing::Values(TScaledTextCase{"92233720368547,75807", 5, true, Max64},
                      TScaledTextCase{"-92233720368547.75808", 5, true, Min64},
                      TScaledTextCase{"92233720368547,75808", 5, false, 0},
                      TScaledTextCase{" +0001,5 ", 2, true, 150}, TScaledTextCase{"1,005", 2, true, 101},
                      TScaledTextCase{"-1,005", 2, true, -101}, TScaledTextCase{"1,0049999999", 2, true, 100},
                      TScaledTextCase{"0,000000000000000000000000006", 8, true, 0},
                      TScaledTextCase{"9,22337203685477580749", 18, true, Max64},
                      TScaledTextCase{"9,2233720368547758075", 18, false, 0},
                      TScaledTextCase{"7", 0, true, 7}, TScaledTextCase{",5", 0, true, 1},
                      TScaledTextCase{"", 2, false, 0}, TScaledTextCase{"-", 2, false, 0},
                      TScaledTextCase{",", 2, false, 0}, TScaledTextCase{"1,2,3", 2, false, 0},
                      TScaledTextCase{"1E5", 2, false, 0}, TScaledTextCase{"12 3", 2, false, 0}));

// A double read as the decimal it stands for (its shortest text), never as
// the binary tail of its exact value.
TEST(DoubleToScaled, TakesTheDecimalTheDoubleStandsFor) {
  std::int64_t value = 0;
  // The shortest text of this double is 1234567890123.4568, so at 5 places the value ends in 680,
  // not in digits of its binary expansion.
  ASSERT_TRUE(DoubleToScaledInt64(1234567890123.45678, 5, value));
  EXPECT_EQ(value, 123456789012345680LL);
  // 0.1 at 18 places gives exactly 10^17.
  ASSERT_TRUE(DoubleToScaledInt64(0.1, 18, value));
  EXPECT_EQ(value, 100000000000000000LL);
  // -1.005 rounds half away from zero to -101, as its text would.
  ASSERT_TRUE(DoubleToScaledInt64(-1.005, 2, value));
  EXPECT_EQ(value, -101);
  // 2.5e-9 at 8 places is 0.25 of a unit and rounds to 0; 5e-9 is half a unit and rounds to 1.
  ASSERT_TRUE(DoubleToScaledInt64(2.5e-9, 8, value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(DoubleToScaledInt64(5e-9, 8, value));
  EXPECT_EQ(value, 1);
  // Negative zero gives a plain 0.
  ASSERT_TRUE(DoubleToScaledInt64(-0.0, 5, value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(DoubleToScaledInt64(9.2233720368547e13, 5, value));
  EXPECT_EQ(value, 9223372036854700000LL);
  // The double nearest the largest NUMERIC(18,5) lies past it.
  EXPECT_FALSE(DoubleToScaledInt64(92233720368547.75807, 5, value));
  // NaN, and a value too large for 64 bits at the given places, are refused.
  EXPECT_FALSE(DoubleToScaledInt64(std::nan(""), 2, value));
  EXPECT_FALSE(DoubleToScaledInt64(1e300, 0, value));
}

struct TBcdCase {
  std::int64_t Value;
  int Places;
};

void PrintTo(const TBcdCase& c, std::ostream* os) { *os << c.Value << " / 10^" << c.Places; }

class BcdRoundTripTest : public ::testing::TestWithParam<TBcdCase> {};

TEST_P(BcdRoundTripTest, Int64SurvivesTheBcd) {
  const TBcdCase& c = GetParam();
  TBcd bcd;
  Int64ToBcd(c.Places, bcd, c.Value);
  // Int64ToBcd writes a precision of 32 for every value tried here.
  EXPECT_EQ(bcd.Precision, 32);
  std::int64_t value = 0;
  int places = -1;
  BcdToInt64(bcd, value, places);
  EXPECT_EQ(value, c.Value);
  // The places come back as given, even for 100 at 2 places, where the fraction is zero.
  EXPECT_EQ(places, c.Places);
  // The BCD's text must equal the text of the scaled integer with a '.' separator.
  EXPECT_EQ(BcdToTextDot(bcd), ScaledInt64ToText(c.Places, '.', c.Value));
  EXPECT_EQ(CompareBcd(bcd, bcd), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, BcdRoundTripTest,
                         ::testing::Values(TBcdCase{0, 0}, TBcdCase{12345, 2}, TBcdCase{-12345, 2},
                                           TBcdCase{7, 10}, TBcdCase{Max64, 0}, TBcdCase{Min64, 0},
                                           TBcdCase{Min64, 4}, TBcdCase{100, 2}));

TEST(Bcd, TextUsesTheFrameworkSeparator) {
  TFormatSettingsScope scope(TFormatSettings::Russian());
  TBcd bcd;
  Int64ToBcd(2, bcd, -150);
  EXPECT_EQ(BcdToText(bcd), "-1,5");
  EXPECT_EQ(BcdToTextDot(bcd), "-1.5");
  EXPECT_DOUBLE_EQ(BcdToExtended(bcd), -1.5);
}

TEST(Bcd, SpecialBcdReadsAsZero) {
  TBcd bcd;
  Int64ToBcd(2, bcd, 150);
  // Overwrites the sign and places with the 0x40 bit alone; a BCD so marked reads as 0 with 0
  // places, and its text is "0".
  bcd.SignSpecialPlaces = 0x40;
  std::int64_t value = 1;
  int places = 1;
  BcdToInt64(bcd, value, places);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(places, 0);
  EXPECT_EQ(BcdToTextDot(bcd), "0");
}

// Writes digits into a BCD of the given precision.
TBcd MakeBcd(const std::string& digits, int places, bool negative = false) {
  TBcd bcd;
  // Precision is the number of digits written.
  bcd.Precision = static_cast<std::uint8_t>(digits.size());
  // Bit 0x80 marks a negative value, and the places go in the low bits.
  bcd.SignSpecialPlaces = static_cast<std::uint8_t>((negative ? 0x80 : 0) | places);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto d = static_cast<std::uint8_t>(digits[i] - '0');
    // Two digits go into each byte, the first in the high nibble, so "123" fills the bytes 0x12
    // and 0x30. Digits are ORed in, so Fraction must start zeroed.
    bcd.Fraction[i / 2] |= i % 2 == 0 ? static_cast<std::uint8_t>(d << 4) : d;
  }
  return bcd;
}

TEST(Bcd, ValueBeyondSixtyFourBitsIsAnErrorNotAWrappedNumber) {
  std::int64_t value = 0;
  int places = 0;
  // Twenty digits fit no int64, and 2^63 is one past Max64, so both throw. Negated, 2^63 is
  // exactly Min64 and is accepted.
  EXPECT_THROW(BcdToInt64(MakeBcd("12345678901234567890", 0), value, places), EConvertError);
  EXPECT_THROW(BcdToInt64(MakeBcd("9223372036854775808", 0), value, places), EConvertError);
  BcdToInt64(MakeBcd("9223372036854775808", 0, true), value, places);
  EXPECT_EQ(value, Min64);
}

TEST(Bcd, TrailingFractionZerosAreGivenUpToFit) {
  std::int64_t value = 0;
  int places = 0;
  // "15" followed by 29 zeros at 30 places stands for 1.5. Trailing zeros are dropped until it
  // fits, which leaves 18 places, since 1.5 at 19 places, 15 × 10^18, exceeds Max64.
  BcdToInt64(MakeBcd("1500000000000000000000000000000", 30), value, places);
  EXPECT_EQ(value, 1500000000000000000);
  EXPECT_EQ(places, 18);
}

TEST(Bcd, CompareByValue) {
  // Values compare regardless of places: 1.5 equals 1.50, and a negative 0 equals 0.0. 10 is
  // greater than 9.9, and 0.5 is less than 0.51.
  EXPECT_EQ(CompareBcd(MakeBcd("15", 1), MakeBcd("150", 2)), 0);
  EXPECT_EQ(CompareBcd(MakeBcd("1", 0, true), MakeBcd("1", 0)), -1);
  EXPECT_EQ(CompareBcd(MakeBcd("2", 0, true), MakeBcd("1", 0, true)), -1);
  EXPECT_EQ(CompareBcd(MakeBcd("0", 0, true), MakeBcd("00", 1)), 0);
  EXPECT_EQ(CompareBcd(MakeBcd("10", 0), MakeBcd("99", 1)), 1);
  EXPECT_EQ(CompareBcd(MakeBcd("5", 1), MakeBcd("51", 2)), -1);
}

TEST(NumberHelpers, PowersAndDigits) {
  EXPECT_EQ(PowerOfTen(0), 1.0);
  EXPECT_EQ(PowerOfTen(18), 1e18);
  EXPECT_DOUBLE_EQ(PowerOfTen(-2), 0.01);
  // DecimalDigits counts the digits of the integer part of the absolute value: 0.5 has none, 999.9
  // has three and -12345 has five.
  EXPECT_EQ(DecimalDigits(0.5), 0);
  EXPECT_EQ(DecimalDigits(9), 1);
  EXPECT_EQ(DecimalDigits(10), 2);
  EXPECT_EQ(DecimalDigits(999.9), 3);
  EXPECT_EQ(DecimalDigits(-12345), 5);
  EXPECT_EQ(DecimalDigits(1e18), 19);
  EXPECT_EQ(DecimalDigits(1e20), 21);
  // RoundFraction rounds to the given places; -2.675 at one place gives -2.7.
  EXPECT_DOUBLE_EQ(RoundFraction(1.23456, 2), 1.23);
  EXPECT_DOUBLE_EQ(RoundFraction(-2.675, 1), -2.7);
}

TEST(NumberHelpers, StrToCompAcceptsOnlyWholeIntegers) {
  // Blanks around the number and one leading sign are accepted, and -2^63 is read exactly.
  EXPECT_EQ(StrToComp(" 123 "), 123);
  EXPECT_EQ(StrToComp("+5"), 5);
  EXPECT_EQ(StrToComp("-9223372036854775808"), Min64);
  // Empty text, letters, a value past Max64, two signs and a fraction each raise EConvertError
  // with the same message.
  for (const char* bad : {"", "abc", "12x", "9223372036854775808", "+-5", "1.5"}) {
    EXPECT_EQ(MessageOf<EConvertError>([&] { StrToComp(bad); }), "Invalid comp value") << bad;
  }
}

struct TFloatCase {
  const char* Format;
  int Digits;
  double Value;
  const char* Text;
};

void PrintTo(const TFloatCase& c, std::ostream* os) {
  *os << '"' << c.Format << "\" " << c.Digits << " digits of " << c.Value;
}

class FormatFloatDigitsTest : public ::testing::TestWithParam<TFloatCase> {
 protected:
  // These settings make ',' the decimal separator in the expected texts.
  TFormatSettingsScope FScope{TFormatSettings::Russian()};
};

TEST_P(FormatFloatDigitsTest, KeepsTheAskedFractionDigits) {
  const TFloatCase& c = GetParam();
  // Digits overrides the number of fraction digits the pattern asks for. "0" places are padded
  // with zeros, while "#" places drop trailing zeros.
  EXPECT_EQ(FormatFloatDigits(c.Format, c.Digits, c.Value), c.Text) << c.Format << " " << c.Value;
}

// 0.1 with 20 digits shows its binary tail, unlike DoubleToScaledInt64. -0.5 keeps its sign with a
// zero integer part, but -0.001 rounds to "0,00" and loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFloatDigitsTest,
    ::testing::Values(TFloatCase{"0.00", 4, 1.23456789, "1,2346"},  // more digits than the pattern
                      TFloatCase{"0.0000", 2, 1.5, "1,5000"},       // padded for the "0" places
                      TFloatCase{"0.##", 4, 1.5, "1,5"},            // trailing zeros dropped for "#"
                      TFloatCase{"0.00", 2, 0.999, "1,00"},         // the carry reaches the integer
                      TFloatCase{"0.00", 2, -0.5, "-0,50"},         // the sign of a zero integer part
                      TFloatCase{"0.00", 2, -3.25, "-3,25"},
                      TFloatCase{"0.00;(0.00)", 2, -1.25, "(1,25)"},  // own negative section
                      TFloatCase{"0.00' kg'", 2, 2.5, "2,50 kg"},     // literal text after the digits
                      TFloatCase{"0.00", 20, 0.1, "0,10000000000000000555"},
                      TFloatCase{"0.00", 2, -0.001, "0,00"}));

TEST(FormatFloatDigits, ZeroAndExponentFormatsAreTheFrameworks) {
  TFormatSettingsScope scope(TFormatSettings::Russian());
  // For zero and for exponent patterns the result equals FormatFloat's.
  EXPECT_EQ(FormatFloatDigits("0.00", 5, 0), FormatFloat("0.00", 0));
  EXPECT_EQ(FormatFloatDigits("0.00E+00", 5, 1234.5), FormatFloat("0.00E+00", 1234.5));
}

}  // namespace
