// The field classes: their native values, conversions and texts.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "framework/core/data/dataset.h"
#include "framework/core/text/datetime.h"
#include "framework/core/data/fields.h"
#include "framework/core/text/float_text.h"
#include "framework/core/text/format_settings.h"
#include "framework/core/storage/streams.h"
#include "framework/core/text/sysutils.h"
#include "framework/core/text/text.h"

namespace {

// --- Dates in the native formats -----------------------------------------

TTimeStamp ToTimeStamp(TDateTime value) {
  // Splits a TDateTime into a day number counted from DateDelta and milliseconds into the day. The
  // time of day is taken from the fraction's magnitude, so a negative value carries its time as a
  // positive distance; FromTimeStamp reverses this by subtracting it again.
  TTimeStamp stamp;
  const double days = std::trunc(value);
  // The fraction is rounded to whole milliseconds. A fraction just under one day can round up to a
  // full MSecsPerDay, which the carry below turns into the next day.
  long long msecs = std::llround(std::fabs(value - days) * MSecsPerDay);
  long long date = static_cast<long long>(days) + DateDelta;
  // Carry for a rounded-up full day: the time goes back to 0 and the date moves one day in the
  // direction of the value's sign. Example: a time a hair before midnight becomes midnight of the
  // next day, or of the previous day when the value is negative.
  if (msecs >= MSecsPerDay) {
    msecs -= MSecsPerDay;
    date += value < 0 ? -1 : 1;
  }
  stamp.Date = static_cast<int>(date);
  stamp.Time = static_cast<int>(msecs);
  return stamp;
}

TDateTime FromTimeStamp(const TTimeStamp& stamp) {
  const double days = static_cast<double>(stamp.Date) - DateDelta;
  const double time = static_cast<double>(stamp.Time) / MSecsPerDay;
  // This mirrors ToTimeStamp. For a day at or after day 0 the time is added; for a negative day it
  // is subtracted, so the time again acts as a distance from the day.
  return days >= 0 ? days + time : days - time;
}

// Flattens a stamp into one millisecond count. FromMSecs splits it back, and datetime fields store
// this count as a double.
double ToMSecs(const TTimeStamp& stamp) { return static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time; }

TTimeStamp FromMSecs(double msecs) {
  TTimeStamp stamp;
  // floor rather than trunc: a negative count gives a negative day and a Time that is still not
  // negative.
  const double days = std::floor(msecs / MSecsPerDay);
  stamp.Date = static_cast<int>(days);
  stamp.Time = static_cast<int>(std::llround(msecs - days * MSecsPerDay));
  return stamp;
}

// --- Binary-coded decimals ------------------------------------------------

constexpr std::int64_t kPow10[] = {1LL,
                                   10LL,
                                   100LL,
                                   1000LL,
                                   10000LL,
                                   100000LL,
                                   1000000LL,
                                   10000000LL,
                                   100000000LL,
                                   1000000000LL,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL};

// The value of bcd times 10^places, rounded half away from zero; false
// when it does not fit 64 bits.
bool BcdToScaled(const TBcd& bcd, int places, std::int64_t& result) {
  // At most 64 digits are read. The low six bits of SignSpecialPlaces give the BCD's own decimal
  // places, and bit 0x80 gives the sign.
  const int precision = std::min<int>(bcd.Precision, 64);
  const int own = bcd.SignSpecialPlaces & 0x3F;
  const bool negative = (bcd.SignSpecialPlaces & 0x80) != 0;
  // Digits kept: all integer digits and min(own, places) fraction digits.
  const int keep = precision - own + std::min(own, places);
  unsigned long long magnitude = 0;
  int roundingDigit = 0;
  // Builds the magnitude from nibble-packed digits, high nibble first. Any digit that would
  // overflow 64 unsigned bits makes the conversion fail. Only the first dropped digit is
  // remembered for rounding.
  for (int i = 0; i < precision; ++i) {
    const std::uint8_t byte = bcd.Fraction[i / 2];
    const int digit = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
    if (i < keep) {
      if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / 10) return false;
      magnitude = magnitude * 10 + static_cast<unsigned>(digit);
    } else if (i == keep) {
      roundingDigit = digit;
    }
  }
  // Runs only when more places are wanted than the BCD has; it appends one zero for each missing
  // place. Example: 12.345 at places 4 becomes 12345 and then 123450.
  for (int i = own; i < places; ++i) {
    if (magnitude > std::numeric_limits<unsigned long long>::max() / 10) return false;
    magnitude *= 10;
  }
  // Rounding is half up on the magnitude, which is half away from zero once the sign is applied.
  // Example: 12.345 at places 2 gives 1234, then 1235 from the digit 5.
  if (roundingDigit >= 5) ++magnitude;
  // A negative result may reach 2^63 because the int64 minimum has no positive counterpart; the
  // negation below wraps in unsigned arithmetic to reach it.
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  if (magnitude > limit) return false;
  result = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// Builds a BCD holding value / 10^places. The inverse of BcdToScaled when the same places are
// used.
TBcd ScaledToBcd(std::int64_t value, int places) {
  TBcd bcd;
  const bool negative = value < 0;
  // The negation is done in unsigned arithmetic, so the int64 minimum also gets its true
  // magnitude.
  unsigned long long magnitude =
      negative ? 0 - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(magnitude);
  // Leading zeros are added so the digit string covers every fraction place. Example: value 5 with
  // places 3 becomes 005, that is 0.005, with precision 3.
  if (static_cast<int>(digits.size()) < places)
    digits.insert(0, static_cast<std::size_t>(places) - digits.size(), '0');
  bcd.Precision = static_cast<std::uint8_t>(digits.size());
  // The sign bit is set only for a nonzero magnitude, so zero is never stored as negative. Only
  // the low six bits of places are kept.
  bcd.SignSpecialPlaces =
      static_cast<std::uint8_t>((negative && magnitude != 0 ? 0x80 : 0) | (places & 0x3F));
  // Packs two digits per byte, the first in the high nibble, which is the same order BcdToScaled
  // reads.
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto digit = static_cast<std::uint8_t>(digits[i] - '0');
    bcd.Fraction[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : digit);
  }
  return bcd;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// --- Strings --------------------------------------------------------------

TStringField::TStringField(TComponent* owner) : TField(owner) {
  // The default size is 20. SetAsString copies at most Size bytes.
  SetDataType(ftString);
  SetSize(20);
}

void TStringField::CheckTypeSize(int size) const {
  // Only a negative size is refused; any other size is accepted for strings.
  if (size < 0) throw EDatabaseError("Invalid field size");
}

bool TStringField::GetValue(std::string& value) const {
  // The zero-filled buffer of DataSize bytes ends the value at the first NUL byte. A false from
  // GetData means the field is null, and then value is left untouched.
  std::string buffer(static_cast<std::size_t>(DataSize()), '\0');
  if (!GetData(buffer.data())) return false;
  value.assign(buffer.c_str(), std::strlen(buffer.c_str()));
  return true;
}

void TStringField::GetText(std::string& text, bool) const {
  // A null field shows as empty text, and displayText makes no difference.
  if (!GetValue(text)) text.clear();
}

std::string TStringField::AsString() const {
  std::string value;
  return GetValue(value) ? value : std::string();
}

void TStringField::SetAsString(const std::string& value) {
  // Text longer than Size is cut to Size bytes. The rest of the zeroed buffer ends the string.
  std::string buffer(static_cast<std::size_t>(DataSize()), '\0');
  std::memcpy(buffer.data(), value.data(),
              std::min<std::size_t>(value.size(), static_cast<std::size_t>(Size())));
  SetData(buffer.data());
}

// The numeric and date accessors all go through the text, so text that cannot be parsed raises the
// parser's conversion error.
int TStringField::AsInteger() const { return StrToInt(AsString()); }
void TStringField::SetAsInteger(int value) { SetAsString(IntToStr(value)); }
std::int64_t TStringField::AsLargeInt() const { return StrToInt64(AsString()); }
void TStringField::SetAsLargeInt(std::int64_t value) { SetAsString(IntToStr(value)); }
double TStringField::AsFloat() const { return StrToFloat(AsString()); }
void TStringField::SetAsFloat(double value) { SetAsString(FloatToStr(value)); }

bool TStringField::AsBoolean() const {
  const std::string text = AsString();
  // True only when the text starts with T, t, Y or y. Empty text, including a null field, gives
  // false.
  return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

// Writes the single letters T and F, which AsBoolean reads back.
void TStringField::SetAsBoolean(bool value) { SetAsString(value ? "T" : "F"); }
TDateTime TStringField::AsDateTime() const { return StrToDateTime(AsString()); }
void TStringField::SetAsDateTime(TDateTime value) { SetAsString(DateTimeToStr(value)); }

Variant TStringField::AsVariant() const {
  std::string value;
  // A null field gives a Null variant rather than an empty string.
  return GetValue(value) ? Variant(value) : Variant::Null();
}

void TStringField::SetVarValue(const Variant& value) { SetAsString(value.AsString()); }

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner) { SetDataType(ftWideString); }

// --- Numbers --------------------------------------------------------------

TNumericField::TNumericField(TComponent* owner) : TField(owner) { SetDefaultAlignment(taRightJustify); }

void TNumericField::SetDisplayFormat(const std::string& format) {
  // Setting the same format again does nothing, so no change notice is sent.
  if (format == FDisplayFormat) return;
  FDisplayFormat = format;
  PropertyChanged(false);
}

void TNumericField::SetEditFormat(const std::string& format) {
  if (format == FEditFormat) return;
  FEditFormat = format;
  PropertyChanged(false);
}

const std::string& TNumericField::FormatFor(bool displayText) const {
  // Display text always uses the display format. Edit text uses the edit format, and falls back to
  // the display format when the edit format is empty.
  return displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
}

// The full 32-bit range; subclasses pass narrower ranges to the second constructor.
TIntegerField::TIntegerField(TComponent* owner)
    : TIntegerField(owner, ftInteger, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

TIntegerField::TIntegerField(TComponent* owner, TFieldType type, std::int64_t minRange, std::int64_t maxRange)
    : TNumericField(owner), FMinRange(minRange), FMaxRange(maxRange) {
  SetDataType(type);
}

// Every class built on this one reads its stored value as a 32-bit integer, including the smallint
// and word fields.
bool TIntegerField::GetValue(int& value) const {
  std::int32_t data = 0;
  if (!GetData(&data)) return false;
  value = data;
  return true;
}

void TIntegerField::CheckRange(std::int64_t value) const {
  std::int64_t low = FMinRange, high = FMaxRange;
  // MinValue and MaxValue both zero mean no user limits. Otherwise they narrow the type's own
  // range. Example: a smallint field with MinValue 0 and MaxValue 100 accepts only 0 to 100.
  if (FMinValue != 0 || FMaxValue != 0) {
    low = std::max<std::int64_t>(low, FMinValue);
    high = std::min<std::int64_t>(high, FMaxValue);
  }
  if (value >= low && value <= high) return;
  const std::string message = IntToStr(value) + " is not a valid value for field '" + DisplayName() +
                              "'. The allowed range is " + IntToStr(low) + " to " + IntToStr(high);
  // The dataset's DatabaseError gets the message first. The throw covers a field without a
  // dataset.
  if (DataSet() != nullptr) DataSet()->DatabaseError(message);
  throw EDatabaseError(message);
}

std::string TIntegerField::AsString() const {
  int value = 0;
  return GetValue(value) ? IntToStr(value) : std::string();
}

void TIntegerField::SetAsString(const std::string& value) {
  // Empty text clears the field to null rather than storing 0.
  if (value.empty()) {
    Clear();
    return;
  }
  std::int64_t number = 0;
  if (!TryStrToInt64(value, number)) ConvertError(value, "integer");
  // Parsed as 64 bits and range-checked before it is narrowed. Example: 3000000000 raises the
  // range error instead of wrapping around.
  SetAsLargeInt(number);
}

int TIntegerField::AsInteger() const {
  int value = 0;
  // A null field reads as 0.
  return GetValue(value) ? value : 0;
}

void TIntegerField::SetAsInteger(int value) { SetAsLargeInt(value); }
std::int64_t TIntegerField::AsLargeInt() const { return AsInteger(); }

void TIntegerField::SetAsLargeInt(std::int64_t value) {
  // The range check comes first, so with the ranges these constructors give, the narrowing cast
  // only sees values that fit 32 bits.
  CheckRange(value);
  const auto data = static_cast<std::int32_t>(value);
  SetData(&data);
}

double TIntegerField::AsFloat() const { return AsInteger(); }

void TIntegerField::SetAsFloat(double value) {
  // std::round rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3.
  const double rounded = std::round(value);
  // A value beyond ±9.2e18, or NaN, where both comparisons are false, cannot be cast to int64. It
  // is sent to CheckRange as one past the range's nearer end, so it raises the usual message
  // naming the field. Example: 1e20 checks FMaxRange + 1.
  if (!(rounded >= -9.2e18 && rounded <= 9.2e18)) CheckRange(value < 0 ? FMinRange - 1 : FMaxRange + 1);
  SetAsLargeInt(static_cast<std::int64_t>(rounded));
}

Variant TIntegerField::AsVariant() const {
  int value = 0;
  return GetValue(value) ? Variant(value) : Variant::Null();
}

// The variant is read as 64 bits and then goes through the same range check.
void TIntegerField::SetVarValue(const Variant& value) { SetAsLargeInt(value.AsInt64()); }

bool TIntegerField::IsValidChar(char c) const {
  // Characters below 32 are accepted as well as signs and digits.
  return static_cast<unsigned char>(c) < 32 || c == '+' || c == '-' || IsDigit(c);
}

void TIntegerField::GetText(std::string& text, bool displayText) const {
  int value = 0;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  FormatText(value, displayText, text);
}

void TIntegerField::FormatText(int value, bool displayText, std::string& text) const {
  const std::string& format = FormatFor(displayText);
  if (!format.empty()) {
    text = FormatFloat(format, value);
    return;
  }
  // Sixteen characters hold any int value with its sign, so to_chars cannot fail here.
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text.assign(digits, end.ptr);
}

// With an OnGetText handler the base class builds the text. Otherwise one read yields both the
// display text and the value, and a null field gives empty text and a Null variant.
void TIntegerField::ReadDisplay(std::string& text, Variant* value) const {
  if (OnGetText) {
    TField::ReadDisplay(text, value);
    return;
  }
  int data = 0;
  if (!GetValue(data)) {
    text.clear();
    if (value != nullptr) *value = Variant::Null();
    return;
  }
  FormatText(data, true, text);
  if (value != nullptr) *value = Variant(data);
}

// Still stored as 32 bits; only the accepted range is narrower.
TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner, ftSmallint, -32768, 32767) {}

TWordField::TWordField(TComponent* owner) : TIntegerField(owner, ftWord, 0, 65535) {}

bool TWordField::IsValidChar(char c) const {
  // No minus sign, since the word range starts at 0.
  return static_cast<unsigned char>(c) < 32 || c == '+' || IsDigit(c);
}

// Shares the full 32-bit range and storage of TIntegerField.
TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner) { SetDataType(ftAutoInc); }

TLargeintField::TLargeintField(TComponent* owner) : TNumericField(owner) { SetDataType(ftLargeint); }

bool TLargeintField::GetValue(std::int64_t& value) const {
  std::int64_t data = 0;
  if (!GetData(&data)) return false;
  value = data;
  return true;
}

std::string TLargeintField::AsString() const {
  std::int64_t value = 0;
  return GetValue(value) ? IntToStr(value) : std::string();
}

// Empty text clears the field. Otherwise parsing works like TIntegerField, but no range check
// follows.
void TLargeintField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  std::int64_t number = 0;
  if (!TryStrToInt64(value, number)) ConvertError(value, "integer");
  SetAsLargeInt(number);
}

int TLargeintField::AsInteger() const {
  const std::int64_t value = AsLargeInt();
  // Outside the int range this raises EIntOverflow. A null field reads as 0 and passes.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw EIntOverflow(IntToStr(value) + " of field '" + DisplayName() + "' does not fit an Integer");
  return static_cast<int>(value);
}

void TLargeintField::SetAsInteger(int value) { SetAsLargeInt(value); }

std::int64_t TLargeintField::AsLargeInt() const {
  std::int64_t value = 0;
  return GetValue(value) ? value : 0;
}

// Stored as given; this field has no range or MinValue/MaxValue check.
void TLargeintField::SetAsLargeInt(std::int64_t value) { SetData(&value); }
double TLargeintField::AsFloat() const { return static_cast<double>(AsLargeInt()); }

void TLargeintField::SetAsFloat(double value) {
  const double rounded = std::round(value);
  // ±9.2e18 stays inside int64, and NaN fails both comparisons, so every value that reaches the
  // cast fits.
  if (!(rounded >= -9.2e18 && rounded <= 9.2e18))
    throw EIntOverflow(FloatToStr(value) + " does not fit field '" + DisplayName() + "'");
  SetAsLargeInt(static_cast<std::int64_t>(rounded));
}

Variant TLargeintField::AsVariant() const {
  std::int64_t value = 0;
  return GetValue(value) ? Variant(value) : Variant::Null();
}

void TLargeintField::SetVarValue(const Variant& value) { SetAsLargeInt(value.AsInt64()); }

bool TLargeintField::IsValidChar(char c) const {
  return static_cast<unsigned char>(c) < 32 || c == '+' || c == '-' || IsDigit(c);
}

void TLargeintField::GetText(std::string& text, bool displayText) const {
  std::int64_t value = 0;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  const std::string& format = FormatFor(displayText);
  // With a format, the value passes through a double, so magnitudes above 2^53 may be shown
  // rounded. Without one the exact integer text is used.
  text = format.empty() ? IntToStr(value) : FormatFloat(format, static_cast<double>(value));
}

TFloatField::TFloatField(TComponent* owner) : TFloatField(owner, ftFloat) {}

TFloatField::TFloatField(TComponent* owner, TFieldType type) : TNumericField(owner) { SetDataType(type); }

void TFloatField::SetCurrency(bool currency) {
  if (currency == FCurrency) return;
  FCurrency = currency;
  PropertyChanged(false);
}

void TFloatField::SetPrecision(int precision) {
  // Precision is kept within 2 to 15. Example: 20 becomes 15 and 0 becomes 2. A clamped value
  // equal to the current one sends no notice.
  precision = std::clamp(precision, 2, 15);
  if (precision == FPrecision) return;
  FPrecision = precision;
  PropertyChanged(false);
}

bool TFloatField::GetValue(double& value) const {
  double data = 0;
  if (!GetData(&data)) return false;
  value = data;
  return true;
}

std::string TFloatField::AsString() const {
  double value = 0;
  return GetValue(value) ? FloatToStr(value) : std::string();
}

void TFloatField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  double number = 0;
  if (!TryStrToFloat(value, number)) ConvertError(value, "floating point");
  SetAsFloat(number);
}

int TFloatField::AsInteger() const {
  // Rounded half away from zero first, then checked against the int range; NaN also fails the
  // check and raises.
  const double value = std::round(AsFloat());
  if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
    throw EIntOverflow(FloatToStr(value) + " of field '" + DisplayName() + "' does not fit an Integer");
  return static_cast<int>(value);
}

void TFloatField::SetAsInteger(int value) { SetAsFloat(value); }

double TFloatField::AsFloat() const {
  double value = 0;
  return GetValue(value) ? value : 0;
}

void TFloatField::SetAsFloat(double value) {
  // As with integer fields, MinValue and MaxValue both zero mean no limit.
  if ((FMinValue != 0 || FMaxValue != 0) && (value < FMinValue || value > FMaxValue)) {
    const std::string message = FloatToStr(value) + " is not a valid value for field '" + DisplayName() +
                                "'. The allowed range is " + FloatToStr(FMinValue) + " to " +
                                FloatToStr(FMaxValue);
    if (DataSet() != nullptr) DataSet()->DatabaseError(message);
    throw EDatabaseError(message);
  }
  SetData(&value);
}

// Currency goes through a double in both directions, via FloatToCurr and CurrToFloat.
TCurrency TFloatField::AsCurrency() const { return FloatToCurr(AsFloat()); }
void TFloatField::SetAsCurrency(TCurrency value) { SetAsFloat(CurrToFloat(value)); }

Variant TFloatField::AsVariant() const {
  double value = 0;
  return GetValue(value) ? Variant(value) : Variant::Null();
}

void TFloatField::SetVarValue(const Variant& value) { SetAsFloat(value.AsDouble()); }

bool TFloatField::IsValidChar(char c) const {
  // Besides signs and digits, the exponent letters and the current decimal separator are accepted.
  return static_cast<unsigned char>(c) < 32 || c == '+' || c == '-' || c == 'E' || c == 'e' || IsDigit(c) ||
         c == FormatSettings().DecimalSeparator;
}

void TFloatField::GetText(std::string& text, bool displayText) const {
  double value = 0;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  const std::string& format = FormatFor(displayText);
  const int decimals = FormatSettings().CurrencyDecimals;
  // A format wins. Next, currency fields use currency style for display and fixed style for
  // editing, with 15 significant digits and CurrencyDecimals. Otherwise the general style with
  // FPrecision digits is used.
  if (!format.empty())
    text = FormatFloat(format, value);
  else if (FCurrency)
    text = FloatToStrF(value, displayText ? ffCurrency : ffFixed, 15, decimals);
  else
    text = FloatToStrF(value, ffGeneral, FPrecision, 0);
}

// Stored as a float like TFloatField, with currency display switched on.
TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner, ftCurrency) { SetCurrency(true); }

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftBCD);
  // For BCD fields Size is the number of decimal places stored, and SetAsCurrency rescales to it.
  SetSize(4);
}

void TBCDField::CheckTypeSize(int size) const {
  // At most 32 places are allowed, so places - 4 in SetAsCurrency is never more than 28.
  if (size < 0 || size > 32) throw EDatabaseError("Invalid field size");
}

void TBCDField::SetCurrency(bool currency) {
  if (currency == FCurrency) return;
  FCurrency = currency;
  PropertyChanged(false);
}

bool TBCDField::GetValue(TCurrency& value) const {
  TBcd bcd;
  if (!GetData(&bcd)) return false;
  std::int64_t scaled = 0;
  // Every read is rescaled to the four places of TCurrency's Value, so stored places beyond four
  // are rounded away.
  if (!BcdToScaled(bcd, 4, scaled)) throw EDatabaseError("BCD overflow in field '" + DisplayName() + "'");
  value.Value = scaled;
  return true;
}

TCurrency TBCDField::AsCurrency() const {
  TCurrency value;
  return GetValue(value) ? value : TCurrency{};
}

void TBCDField::SetAsCurrency(TCurrency value) {
  // The range check follows the floats' rule: it applies only when MinValue or MaxValue is
  // nonzero.
  if ((FMinValue.Value != 0 || FMaxValue.Value != 0) && (value < FMinValue || value > FMaxValue)) {
    const std::string message = CurrToStr(value) + " is not a valid value for field '" + DisplayName() +
                                "'. The allowed range is " + CurrToStr(FMinValue) + " to " +
                                CurrToStr(FMaxValue);
    if (DataSet() != nullptr) DataSet()->DatabaseError(message);
    throw EDatabaseError(message);
  }
  // Stored with Size decimals: rounded (half away from zero) below four,
  // widened above.
  const int places = Size();
  std::int64_t scaled = value.Value;
  if (places < 4) {
    const std::int64_t divisor = kPow10[4 - places];
    const std::int64_t half = divisor / 2;
    // Example for Size 2: 1.2345 (Value 12345) gives (12345 + 50) / 100 = 123, that is 1.23;
    // -1.2355 gives -((12355 + 50) / 100) = -124.
    scaled = scaled >= 0 ? (scaled + half) / divisor : -((-scaled + half) / divisor);
  } else if (places > 4) {
    // The index is capped at 18 so it stays inside kPow10. More than 18 extra places, or a product
    // beyond int64, raises instead. Example: Size 6 turns 12345 into 1234500.
    const std::int64_t factor = kPow10[std::min(places - 4, 18)];
    if (places - 4 > 18 || scaled > std::numeric_limits<std::int64_t>::max() / factor ||
        scaled < std::numeric_limits<std::int64_t>::min() / factor)
      throw EDatabaseError("BCD overflow in field '" + DisplayName() + "'");
    scaled *= factor;
  }
  const TBcd bcd = ScaledToBcd(scaled, places);
  SetData(&bcd);
}

TBcd TBCDField::AsBCD() const {
  TBcd bcd;
  // A null field gives a default-constructed TBcd.
  return GetData(&bcd) ? bcd : TBcd{};
}

void TBCDField::SetAsBCD(const TBcd& value) {
  std::int64_t scaled = 0;
  // A BCD passes through four places, so its extra digits are rounded before the value is rescaled
  // to Size.
  if (!BcdToScaled(value, 4, scaled)) throw EDatabaseError("BCD overflow in field '" + DisplayName() + "'");
  SetAsCurrency(TCurrency{scaled});
}

std::string TBCDField::AsString() const {
  TCurrency value;
  return GetValue(value) ? CurrToStr(value) : std::string();
}

void TBCDField::SetAsString(const std::string& value) {
  // Empty text clears the field; any other text is parsed as currency.
  if (value.empty()) {
    Clear();
    return;
  }
  SetAsCurrency(StrToCurr(value));
}

int TBCDField::AsInteger() const {
  const std::int64_t value = AsCurrency().Value;
  // Rounds the four-place value half away from zero to whole units. Example: 2.5 (25000) gives 3
  // and -2.5 gives -3.
  const std::int64_t rounded = value >= 0 ? (value + 5000) / 10000 : -((-value + 5000) / 10000);
  if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
    throw EIntOverflow(IntToStr(rounded) + " of field '" + DisplayName() + "' does not fit an Integer");
  return static_cast<int>(rounded);
}

void TBCDField::SetAsInteger(int value) {
  // An int times 10000 always fits in 64 bits.
  SetAsCurrency(TCurrency{static_cast<std::int64_t>(value) * 10000});
}
double TBCDField::AsFloat() const { return CurrToFloat(AsCurrency()); }
void TBCDField::SetAsFloat(double value) { SetAsCurrency(FloatToCurr(value)); }

Variant TBCDField::AsVariant() const {
  TCurrency value;
  return GetValue(value) ? Variant(value) : Variant::Null();
}

void TBCDField::SetVarValue(const Variant& value) { SetAsCurrency(value.AsCurrency()); }

bool TBCDField::IsValidChar(char c) const {
  // No exponent letters are accepted, unlike float fields.
  return static_cast<unsigned char>(c) < 32 || c == '+' || c == '-' || IsDigit(c) ||
         c == FormatSettings().DecimalSeparator;
}

void TBCDField::GetText(std::string& text, bool displayText) const {
  TCurrency value;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  const std::string& format = FormatFor(displayText);
  // The same order as for float fields, except that plain text comes from CurrToStr.
  if (!format.empty())
    text = FormatFloat(format, CurrToFloat(value));
  else if (FCurrency)
    text = CurrToStrF(value, displayText ? ffCurrency : ffFixed, FormatSettings().CurrencyDecimals);
  else
    text = CurrToStr(value);
}

// --- Booleans -------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { SetDataType(ftBoolean); }

void TBooleanField::SetDisplayValues(const std::string& values) {
  FDisplayValues = values;
  const std::size_t separator = values.find(';');
  // Empty values restore True and False. Text without a semicolon is the true text, with an empty
  // false text. Only the first semicolon splits, so a;b;c gives the true text a and the false text
  // b;c.
  if (values.empty()) {
    FTrueText = "True";
    FFalseText = "False";
  } else if (separator == std::string::npos) {
    FTrueText = values;
    FFalseText.clear();
  } else {
    FTrueText = values.substr(0, separator);
    FFalseText = values.substr(separator + 1);
  }
  PropertyChanged(true);
}

int TBooleanField::DefaultDisplayWidth() const {
  // The width is that of the longer text.
  return static_cast<int>(std::max(FTrueText.size(), FFalseText.size()));
}

bool TBooleanField::GetValue(bool& value) const {
  // Stored as 16 bits; any nonzero value reads as true.
  std::int16_t data = 0;
  if (!GetData(&data)) return false;
  value = data != 0;
  return true;
}

std::string TBooleanField::AsString() const {
  bool value = false;
  if (!GetValue(value)) return std::string();
  return value ? FTrueText : FFalseText;
}

void TBooleanField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // A typed prefix of either text will do; the false text is tried first.
  const auto prefixOf = [&](const std::string& text) {
    // The typed text must be a case-insensitive prefix of a display text. An empty display text
    // never matches, because the value here is never empty.
    return value.size() <= text.size() && AnsiSameText(value, text.substr(0, value.size()));
  };
  // False is tried first, so a prefix of both texts means false. Example: with display values
  // On;Off, O sets false.
  if (prefixOf(FFalseText))
    SetAsBoolean(false);
  else if (prefixOf(FTrueText))
    SetAsBoolean(true);
  else
    ConvertError(value, "boolean");
}

bool TBooleanField::AsBoolean() const {
  bool value = false;
  // A null field reads as false.
  return GetValue(value) && value;
}

void TBooleanField::SetAsBoolean(bool value) {
  const std::int16_t data = value ? 1 : 0;
  SetData(&data);
}

Variant TBooleanField::AsVariant() const {
  bool value = false;
  return GetValue(value) ? Variant(value) : Variant::Null();
}

void TBooleanField::SetVarValue(const Variant& value) { SetAsBoolean(value.AsBoolean()); }

void TBooleanField::GetText(std::string& text, bool) const { text = AsString(); }

// --- Dates and times ------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* owner) : TDateTimeField(owner, ftDateTime) {}

TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner) { SetDataType(type); }

void TDateTimeField::SetDisplayFormat(const std::string& format) {
  if (format == FDisplayFormat) return;
  FDisplayFormat = format;
  PropertyChanged(false);
}

// Three layouts depend on the data type. A date is a 32-bit day number in TTimeStamp numbering. A
// time is 32-bit milliseconds into the day. Anything else is a double millisecond count as
// produced by ToMSecs.
bool TDateTimeField::GetValue(TDateTime& value) const {
  switch (DataType()) {
    case ftDate: {
      std::int32_t days = 0;
      if (!GetData(&days)) return false;
      TTimeStamp stamp;
      stamp.Date = days;
      value = FromTimeStamp(stamp);
      return true;
    }
    case ftTime: {
      std::int32_t msecs = 0;
      if (!GetData(&msecs)) return false;
      value = static_cast<double>(msecs) / MSecsPerDay;
      return true;
    }
    default: {
      double msecs = 0;
      if (!GetData(&msecs)) return false;
      value = FromTimeStamp(FromMSecs(msecs));
      return true;
    }
  }
}

TDateTime TDateTimeField::AsDateTime() const {
  TDateTime value = 0;
  // A null field reads as 0.
  return GetValue(value) ? value : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime value) {
  const TTimeStamp stamp = ToTimeStamp(value);
  // Each layout keeps only its part. A date drops the time, and a time drops the day. Example: 1.5
  // written to a time field reads back as 0.5.
  switch (DataType()) {
    case ftDate: {
      const std::int32_t days = stamp.Date;
      SetData(&days);
      break;
    }
    case ftTime: {
      const std::int32_t msecs = stamp.Time;
      SetData(&msecs);
      break;
    }
    default: {
      const double msecs = ToMSecs(stamp);
      SetData(&msecs);
      break;
    }
  }
}

double TDateTimeField::AsFloat() const { return AsDateTime(); }
void TDateTimeField::SetAsFloat(double value) { SetAsDateTime(value); }

std::string TDateTimeField::AsString() const {
  std::string text;
  // AsString uses the edit text, so DisplayFormat never applies to it.
  GetText(text, false);
  return text;
}

void TDateTimeField::SetAsString(const std::string& value) {
  // Empty text clears the field. Otherwise the parser matching the data type is used.
  if (value.empty()) {
    Clear();
    return;
  }
  switch (DataType()) {
    case ftDate:
      SetAsDateTime(StrToDate(value));
      break;
    case ftTime:
      SetAsDateTime(StrToTime(value));
      break;
    default:
      SetAsDateTime(StrToDateTime(value));
      break;
  }
}

Variant TDateTimeField::AsVariant() const {
  TDateTime value = 0;
  return GetValue(value) ? Variant::FromDate(value) : Variant::Null();
}

void TDateTimeField::SetVarValue(const Variant& value) { SetAsDateTime(value.AsDateTime()); }

void TDateTimeField::GetText(std::string& text, bool displayText) const {
  TDateTime value = 0;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  // DisplayFormat applies only to display text. Edit text and AsString always use the type's
  // default conversion.
  if (displayText && !FDisplayFormat.empty()) {
    text = FormatDateTime(FDisplayFormat, value);
    return;
  }
  switch (DataType()) {
    case ftDate:
      text = DateToStr(value);
      break;
    case ftTime:
      text = TimeToStr(value);
      break;
    default:
      text = DateTimeToStr(value);
      break;
  }
}

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}

TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}

// --- Bytes and blobs ------------------------------------------------------

TBinaryField::TBinaryField(TComponent* owner, TFieldType type, int defaultSize) : TField(owner) {
  SetDataType(type);
  SetSize(defaultSize);
}

void TBinaryField::CheckTypeSize(int size) const {
  // Sizes from 0 to 65535 are accepted. The varbytes length prefix is 16 bits, so the size always
  // fits it.
  if (size < 0 || size > 65535) throw EDatabaseError("Invalid field size");
}

std::string TBinaryField::AsString() const {
  std::string bytes;
  return GetBytes(bytes) ? bytes : std::string();
}

void TBinaryField::SetAsString(const std::string& value) {
  std::string buffer(static_cast<std::size_t>(DataSize()), '\0');
  // Input longer than the buffer is cut off, and shorter input is padded with zero bytes.
  std::memcpy(buffer.data(), value.data(), std::min(value.size(), buffer.size()));
  SetData(buffer.data());
}

Variant TBinaryField::AsVariant() const {
  std::string bytes;
  return GetBytes(bytes) ? Variant(bytes) : Variant::Null();
}

void TBinaryField::SetVarValue(const Variant& value) { SetAsString(value.AsString()); }

void TBinaryField::GetText(std::string& text, bool) const {
  const std::string name = FieldTypeName(DataType());
  // The text is the type name in parentheses, upper-cased when the field holds a value and left as
  // it is when null.
  text = "(" + (IsNull() ? name : UpperCase(name)) + ")";
}

TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner, ftBytes, 16) {}

bool TBytesField::GetBytes(std::string& bytes) const {
  // Fixed length: the whole DataSize buffer is returned, padding included.
  std::string buffer(static_cast<std::size_t>(DataSize()), '\0');
  if (!GetData(buffer.data())) return false;
  bytes = std::move(buffer);
  return true;
}

TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner, ftVarBytes, 16) {}

bool TVarBytesField::GetBytes(std::string& bytes) const {
  std::string buffer(static_cast<std::size_t>(DataSize()), '\0');
  if (!GetData(buffer.data())) return false;
  std::uint16_t length = 0;
  // The first two bytes, in host byte order, give the length. It is capped at Size and the bytes
  // follow it. Example: a prefix of 5 returns buffer bytes 2 to 6.
  std::memcpy(&length, buffer.data(), 2);
  length = std::min<std::uint16_t>(length, static_cast<std::uint16_t>(Size()));
  bytes = buffer.substr(2, length);
  return true;
}

void TVarBytesField::SetAsString(const std::string& value) {
  std::string buffer(static_cast<std::size_t>(DataSize()), '\0');
  // At most Size bytes are written, and their count goes into the two-byte prefix that GetBytes
  // reads.
  const auto length =
      static_cast<std::uint16_t>(std::min<std::size_t>(value.size(), static_cast<std::size_t>(Size())));
  std::memcpy(buffer.data(), &length, 2);
  std::memcpy(buffer.data() + 2, value.data(), length);
  SetData(buffer.data());
}

TBlobField::TBlobField(TComponent* owner) : TBlobField(owner, ftBlob) {}

TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner) {
  SetDataType(type);
  // TDataSet::FreeFieldBuffers finds blob fields by this mark and resets their modified flag after
  // a post or cancel.
  SetIsBlob();
}

void TBlobField::CheckTypeSize(int size) const {
  if (size < 0) throw EDatabaseError("Invalid field size");
}

void TBlobField::SetBlobType(TFieldType type) {
  // Only blob types are accepted, so a blob field never takes a scalar type this way.
  if (!IsBlobFieldType(type)) throw EDatabaseError("Invalid blob type for field '" + DisplayName() + "'");
  SetDataType(type);
}

std::string TBlobField::AsString() const {
  TDataSet& dataSet = CheckDataSet();
  // Content is read through a stream that the dataset creates for this field. Without a stream the
  // result is empty text.
  std::unique_ptr<TStream> stream = dataSet.CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  return stream ? stream->ReadRest() : std::string();
}

void TBlobField::SetAsString(const std::string& value) {
  TDataSet& dataSet = CheckDataSet();
  std::unique_ptr<TStream> stream = dataSet.CreateBlobStream(this, bmWrite);
  // Writing needs a stream. When the dataset gives none, AccessError is called.
  if (!stream) AccessError("String");
  stream->WriteString(value);
}

std::int64_t TBlobField::BlobSize() const {
  std::unique_ptr<TStream> stream = CheckDataSet().CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  return stream ? stream->Size() : 0;
}

// A non-null field is read in full through AsString.
Variant TBlobField::AsVariant() const { return IsNull() ? Variant::Null() : Variant(AsString()); }

void TBlobField::SetVarValue(const Variant& value) { SetAsString(value.AsString()); }

void TBlobField::LoadFromStream(TStream& stream) {
  // The source is rewound first, so the whole stream is loaded whatever its position was.
  stream.SetPosition(0);
  SetAsString(stream.ReadRest());
}

void TBlobField::SaveToStream(TStream& stream) const { stream.WriteString(AsString()); }

void TBlobField::GetText(std::string& text, bool) const {
  const std::string name = FieldTypeName(DataType());
  text = "(" + (IsNull() ? name : UpperCase(name)) + ")";
}

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner, ftMemo) {}

TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner, ftGraphic) {}
