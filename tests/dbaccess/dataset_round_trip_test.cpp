// Every column type the dataset maps, written back through every road a
// program has (left untouched, its variant, its text, its edit text, its
// currency edit text, its typed accessor), in every way a dataset posts
// (directly, under cached updates with an apply, with auto-commit into its
// own or a separate transaction, with auto-commit under cached updates, the
// application dataset with generated texts, and NUMERIC(18,x) as BCD), each
// record posted twice. After every post the server holds exactly what was
// read (or, for a text that cannot carry it, what the text says), seen
// through the text query apart from the layer, and the dataset shows the
// same; reopened, the dataset reads back what it read first.
//
// One table per family of types; each table holds one row per value for
// every (mode, road) pair, so one database serves a family.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dbaccess/connection/transaction.h"
#include "dbaccess/dataset/fib_dataset.h"
#include "dbaccess/dataset/fib_fields.h"
#include "dbaccess/dataset/pfib_dataset.h"
#include "dbaccess/statement/query.h"
#include "dbaccess/util/number_text.h"
#include "framework/core/base/variant_array.h"
#include "framework/core/text/datetime.h"
#include "framework/core/text/sysutils.h"
#include "framework/core/text/text.h"
#include "tests/dbaccess/connection_fixture.h"
#include "tests/support/text_query.h"

namespace {

enum class TKind {
  Exact,     // integers, NUMERIC, DECIMAL, DATE: every road keeps the value
  Floating,  // FLOAT, DOUBLE PRECISION: no currency text
  Timed,     // TIME, TIMESTAMP: their texts show whole seconds
  Text,      // CHAR, VARCHAR
  Blob,      // no edit texts
  Array,     // only its variant
};

enum TRoad { Untouched, AsVariant, AsText, EditText, CurrencyText, Typed, RoadCount };
const char* const RoadNames[] = {"untouched", "variant", "text", "edit text", "currency edit text", "typed"};

enum TMode {
  Direct,
  Cached,
  CachedCommitted,
  AutoCommit,
  AutoCommitApart,
  AutoCommitCached,
  Generated,
  AsBcd,
  ModeCount
};
const char* const ModeNames[] = {"direct",
                                 "cached updates applied",
                                 "cached updates applied and committed",
                                 "auto-commit",
                                 "auto-commit in its own update transaction",
                                 "auto-commit under cached updates",
                                 "generated texts",
                                 "NUMERIC as BCD"};

struct TColumn {
  std::string Name;
  std::string Type;
  TKind Kind = TKind::Exact;
  // One SQL expression per value ("null" for null); arrays take theirs
  // from Arrays.
  std::vector<std::string> Values;
  std::vector<Variant> Arrays;
  // What the server is asked for the column (blobs: length and hash;
  // arrays: each element).
  std::vector<std::string> Selected;
  // A VARCHAR whose field reads it without its trailing blanks
  // (poTrimCharFields): a road through the field's text writes it so.
  bool LosesTrailingBlanks = false;
};

struct TFamily {
  const char* Name;
  std::vector<TColumn> Columns;
  int ValueCount = 0;
  // The modes that apply (NUMERIC as BCD only changes numbers).
  std::vector<TMode> Modes;
};

void PrintTo(const TFamily& family, std::ostream* os) { *os << family.Name; }

std::vector<TMode> AllModes(bool bcd) {
  std::vector<TMode> modes{Direct,          Cached,           CachedCommitted, AutoCommit,
                           AutoCommitApart, AutoCommitCached, Generated};
  if (bcd) modes.push_back(AsBcd);
  return modes;
}

TColumn Scalar(std::string name, std::string type, TKind kind, std::vector<std::string> values) {
  TColumn column{name, std::move(type), kind, std::move(values), {}, {name}};
  column.Values.push_back("null");
  return column;
}

// ---- Numbers: every storage width, every scale, at both ends and one unit
// either side of zero.

std::string ScaledLiteral(std::int64_t raw, int places) {
  // The smallest 64-bit value has no literal of its own.
  if (raw == std::numeric_limits<std::int64_t>::min())
    return "(" + ScaledInt64ToText(places, '.', raw + 1) + " - " + ScaledInt64ToText(places, '.', 1) + ")";
  return ScaledInt64ToText(places, '.', raw);
}

TColumn Number(const std::string& name, const std::string& type, int bits, int places) {
  const std::int64_t max = bits == 16   ? 32767
                           : bits == 32 ? 2147483647
                                        : std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = -max - 1;
  // And two with more digits than a double keeps (2^53 + 1 among them).
  const std::int64_t many = bits == 16 ? 12345 : bits == 32 ? 123456789 : 123456789012345678;
  const std::int64_t odd = bits == 16 ? -2345 : bits == 32 ? -98765433 : -9007199254740993;
  std::vector<std::string> values;
  for (std::int64_t raw : {min, min + 1, std::int64_t{-1}, std::int64_t{1}, many, odd, max - 1, max})
    values.push_back(ScaledLiteral(raw, places));
  return Scalar(name, type, TKind::Exact, values);
}

TFamily Numbers() {
  TFamily family{"NUMS", {}, 9, AllModes(true)};
  family.Columns.push_back(Number("SI", "smallint", 16, 0));
  family.Columns.push_back(Number("II", "integer", 32, 0));
  family.Columns.push_back(Number("BI", "bigint", 64, 0));
  // NUMERIC up to 4 digits is held in 16 bits, DECIMAL up to 9 and NUMERIC
  // from 5 to 9 in 32, both from 10 to 18 in 64.
  struct TWidth {
    const char* Kind;
    int Precision;
    int Bits;
  };
  for (const TWidth& width : {TWidth{"numeric", 4, 16}, TWidth{"decimal", 4, 32}, TWidth{"numeric", 9, 32},
                              TWidth{"decimal", 9, 32}, TWidth{"numeric", 18, 64}, TWidth{"decimal", 18, 64}})
    for (int scale = 0; scale <= width.Precision; ++scale)
      family.Columns.push_back(Number(
          std::string(1, AsciiUpper(width.Kind)[0]) + std::to_string(width.Precision) + "_" +
              std::to_string(scale),
          std::string(width.Kind) + "(" + std::to_string(width.Precision) + "," + std::to_string(scale) + ")",
          width.Bits, scale));
  return family;
}

TFamily Floats() {
  TFamily family{"FLOATS", {}, 7, AllModes(false)};
  family.Columns.push_back(Scalar("F", "float", TKind::Floating,
                                  {"3.4028234e38", "-3.4028234e38", "0.1", "0.33333334",
                                   "1.1754943508222875e-38", "1.401298464324817e-45"}));
  family.Columns.push_back(Scalar("D", "double precision", TKind::Floating,
                                  {"1.7976931348623157e308", "-1.7976931348623157e308", "0.1",
                                   "0.3333333333333333", "(1e-300 * 1e-23)", "-123456789.12345679"}));
  return family;
}

TFamily Dates() {
  TFamily family{"DATES", {}, 7, AllModes(false)};
  family.Columns.push_back(Scalar(
      "DT", "date", TKind::Exact,
      {"'0001-01-01'", "'0001-01-02'", "'1858-11-16'", "'1858-11-17'", "'9999-12-30'", "'9999-12-31'"}));
  family.Columns.push_back(Scalar("TM", "time", TKind::Timed,
                                  {"'00:00:00.0000'", "'00:00:00.0001'", "'12:34:56.7891'", "'13:00:00.0000'",
                                   "'23:59:59.9998'", "'23:59:59.9999'"}));
  family.Columns.push_back(
      Scalar("TS", "timestamp", TKind::Timed,
             {"'0001-01-01 00:00:00.0000'", "'0001-01-01 00:00:00.0001'", "'1858-11-16 23:59:59.9999'",
              "'1899-12-29 12:00:00.5005'", "'9999-12-31 23:59:59.9998'", "'9999-12-31 23:59:59.9999'"}));
  return family;
}

// Texts cut to the column's length: one character, Cyrillic, every letter,
// a quote, the whole length.
TFamily Texts() {
  TFamily family{"TEXTS", {}, 6, AllModes(false)};
  const std::vector<std::string> bases = {
      "a", RU("Ёжик и ёлка"), RU("ЯЮЭЬЫЪЩШЧЦХФУТСРПОНМЛКЙИЗЖЁЕДГВБАабвгдеёжзийклмнопрстуфхцчшщъыьэюя"),
      RU("O'Нил №5 §"), std::string(40, 'W')};
  for (const char* charset : {"WIN1251", "UTF8", "NONE"}) {
    for (int length : {4, 40}) {
      for (const char* type : {"char", "varchar"}) {
        const std::string name = std::string(1, AsciiUpper(type)[0]) + charset[0] + std::to_string(length);
        std::vector<std::string> values;
        for (const std::string& base : bases)
          values.push_back("'" + ReplaceAll(base.substr(0, static_cast<std::size_t>(length)), "'", "''") +
                           "'");
        family.Columns.push_back(
            Scalar(name, std::string(type) + "(" + std::to_string(length) + ") character set " + charset,
                   TKind::Text, values));
      }
    }
  }
  return family;
}

TColumn Blob(const std::string& name, const std::string& type, std::vector<std::string> values) {
  TColumn column = Scalar(name, type, TKind::Blob, std::move(values));
  column.Selected = {"octet_length(" + name + ")", "hash(" + name + ")"};
  return column;
}

TFamily Blobs() {
  TFamily family{"BLOBS", {}, 5, AllModes(false)};
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    static const char* hex = "0123456789ABCDEF";
    bytes += hex[i / 16];
    bytes += hex[i % 16];
  }
  // Past the 64 kB of one segment.
  const std::string bigText =
      "rpad(cast('" + RU("Начало") + "' as blob sub_type 1), 70000, '" + RU("абвгд ") + "')";
  family.Columns.push_back(Blob("BT", "blob sub_type 1",
                                {"'x'", "'" + RU("Текст с ёлкой") + "'", bigText, "'" + RU("Ещё") + "'"}));
  family.Columns.push_back(Blob("BU", "blob sub_type 1 character set UTF8",
                                {"'x'", "'" + RU("Текст с ёлкой") + "'", bigText, "'" + RU("Ещё") + "'"}));
  family.Columns.push_back(
      Blob("BB", "blob sub_type 0",
           {"x'00'", "x'" + bytes + "'", "rpad(cast(x'" + bytes + "' as blob sub_type 0), 70000, x'00FF')",
            "x'FF00'"}));
  return family;
}

// ---- Character sets: every one the engine ships, from its own list.
// Bytes (OCTETS, NONE) with zero bytes first, inside and last, bytes at and
// above 0x80, a last byte below a blank, trailing blanks and a value that
// fills the column, inline (4) and string-stored (40, the longest VARCHAR
// there is); texts of every other set with what the connection's WIN1251
// carries into it.

// The sets whose texts hold the Cyrillic letters WIN1251 has.
bool HoldsCyrillic(const std::string& charset) {
  for (const char* name : {"WIN1251", "UTF8", "UNICODE_FSS", "KOI8R", "KOI8U", "ISO8859_5", "DOS866", "CYRL"})
    if (charset == name) return true;
  return false;
}

const std::vector<std::string>& EngineCharsets() {
  static const std::vector<std::string> names = {
      "NONE",      "OCTETS",    "ASCII",     "UNICODE_FSS", "UTF8",      "SJIS_0208", "EUCJ_0208", "DOS437",
      "DOS850",    "DOS865",    "DOS860",    "DOS863",      "DOS737",    "DOS775",    "DOS858",    "DOS862",
      "DOS864",    "DOS866",    "DOS869",    "DOS852",      "DOS857",    "DOS861",    "NEXT",      "ISO8859_1",
      "ISO8859_2", "ISO8859_3", "ISO8859_4", "ISO8859_5",   "ISO8859_6", "ISO8859_7", "ISO8859_8", "ISO8859_9",
      "ISO8859_13", "WIN1250",  "WIN1251",   "WIN1252",     "WIN1253",   "WIN1254",   "WIN1255",   "WIN1256",
      "WIN1257",   "WIN1258",   "CYRL",      "KSC_5601",    "BIG_5",     "GB_2312",   "KOI8R",     "KOI8U",
      "TIS620",    "GBK",       "CP943C",    "GB18030"};
  return names;
}

std::string HexPattern(std::size_t length) {
  static const char* hex = "0123456789ABCDEF";
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) {
    const int b = static_cast<int>((i * 37 + 5) % 256);
    bytes += hex[b / 16];
    bytes += hex[b % 16];
  }
  return bytes;
}

TFamily Charsets() {
  TFamily family{"CHARSETS", {}, 9, AllModes(false)};
  const std::vector<std::string> bytes = {"00",       "00000001", "41004200", "41424300",
                                          "41424301", "80FF0041", "41202020", ""};
  for (const char* charset : {"OCTETS", "NONE"}) {
    for (int length : {4, 40, 32765}) {
      for (const char* type : {"char", "varchar"}) {
        // One column of the longest length: a row holds no more.
        if (length == 32765 && (std::string(type) == "char" || std::string(charset) == "NONE")) continue;
        const std::string sqlType =
            std::string(type) + "(" + std::to_string(length) + ") character set " + charset;
        std::vector<std::string> values;
        for (const std::string& hex : bytes) {
          // The last value fills the column.
          const std::string value = hex.empty() ? HexPattern(static_cast<std::size_t>(length)) : hex;
          values.push_back(value.size() <= 64 ? "cast(x'" + value + "' as " + sqlType + ")"
                                              : "cast(rpad(x'" + HexPattern(64) + "', " +
                                                    std::to_string(length) + ", x'" + HexPattern(64) + "') as " +
                                                    sqlType + ")");
        }
        TColumn column = Scalar(std::string("B") + charset[0] + static_cast<char>(AsciiUpper(type)[0]) +
                                    (length == 32765 ? std::string("MAX") : std::to_string(length)),
                                sqlType, TKind::Text, values);
        column.LosesTrailingBlanks = std::string(charset) == "NONE" && std::string(type) == "varchar";
        family.Columns.push_back(column);
      }
    }
  }
  bool asChar = true;
  for (const std::string& charset : EngineCharsets()) {
    if (charset == "OCTETS" || charset == "NONE") continue;
    const char* type = asChar ? "char" : "varchar";
    asChar = !asChar;
    const bool cyrillic = HoldsCyrillic(charset);
    const std::vector<std::string> texts = {"a",      "ab  ", "abcdef", "O''N", " x", "Z-!",
                                            cyrillic ? RU("Ёжик") : "q", cyrillic ? RU("яЯёЁ") : "w"};
    std::vector<std::string> values;
    for (const std::string& text : texts) values.push_back("'" + text + "'");
    TColumn column = Scalar("T_" + charset, std::string(type) + "(6) character set " + charset, TKind::Text, values);
    column.LosesTrailingBlanks = std::string(type) == "varchar";
    family.Columns.push_back(column);
  }
  return family;
}

Variant List(int low, std::vector<Variant> values) {
  Variant array = VarArrayCreate(low, low + static_cast<int>(values.size()) - 1);
  for (std::size_t i = 0; i < values.size(); ++i) VarArrayPut(array, values[i], {low + static_cast<int>(i)});
  return array;
}

TColumn ArrayColumn(const std::string& name, const std::string& type, int low, std::vector<Variant> values) {
  TColumn column{name, type, TKind::Array, {}, std::move(values), {}};
  column.Arrays.push_back(Variant::Null());
  const int count = VarArrayHighBound(column.Arrays[0], 1) - VarArrayLowBound(column.Arrays[0], 1) + 1;
  for (int i = 0; i < count; ++i) column.Selected.push_back(name + "[" + std::to_string(low + i) + "]");
  return column;
}

Variant DateOf(int y, int m, int d) { return Variant::FromDate(EncodeDate(y, m, d)); }

Variant Stamp(int y, int m, int d, int h, int n, int s, int ms) {
  const TDateTime date = EncodeDate(y, m, d), time = EncodeTime(h, n, s, ms);
  return Variant::FromDate(date < 0 ? date - time : date + time);
}

TFamily Arrays() {
  TFamily family{"ARRAYS", {}, 4, AllModes(false)};
  family.Columns.push_back(ArrayColumn(
      "AI", "integer[1:3]", 1,
      {List(1, {INT32_MIN, -1, INT32_MAX}), List(1, {0, 1, 2}), List(1, {INT32_MAX, INT32_MIN + 1, 7})}));
  family.Columns.push_back(ArrayColumn(
      "ASM", "smallint[0:1]", 0,
      {List(0, {std::int16_t{-32768}, std::int16_t{32767}}), List(0, {std::int16_t{1}, std::int16_t{-1}}),
       List(0, {std::int16_t{0}, std::int16_t{5}})}));
  family.Columns.push_back(
      ArrayColumn("AN", "numeric(9,2)[1:2]", 1,
                  {List(1, {21474836.47, -21474836.48}), List(1, {0.01, -0.01}), List(1, {1.25, 0.5})}));
  family.Columns.push_back(
      ArrayColumn("AB", "bigint[1:2]", 1,
                  {List(1, {INT64_MAX, INT64_MIN}), List(1, {std::int64_t{1}, std::int64_t{-1}}),
                   List(1, {std::int64_t{9007199254740993}, std::int64_t{0}})}));
  family.Columns.push_back(ArrayColumn(
      "AD", "double precision[1:2]", 1,
      {List(1, {1.7976931348623157e308, -0.1}), List(1, {1.0 / 3, 5e-300}), List(1, {-2.5, 0.0})}));
  family.Columns.push_back(
      ArrayColumn("AV", "varchar(6)[1:2]", 1,
                  {List(1, {RU("Ёжик"), "a"}), List(1, {"abcdef", RU("яяяяяя")}), List(1, {"x", "O'N"})}));
  family.Columns.push_back(ArrayColumn(
      "AC", "char(4)[1:2]", 1, {List(1, {RU("Ёлка"), "b"}), List(1, {"wxyz", "z"}), List(1, {"1", "22"})}));
  family.Columns.push_back(ArrayColumn("ADT", "date[1:2]", 1,
                                       {List(1, {DateOf(1, 1, 1), DateOf(9999, 12, 31)}),
                                        List(1, {DateOf(1858, 11, 17), DateOf(1899, 12, 30)}),
                                        List(1, {DateOf(2024, 2, 29), DateOf(1858, 11, 16)})}));
  family.Columns.push_back(ArrayColumn(
      "ATM", "time[1:2]", 1,
      {List(1, {Variant::FromDate(EncodeTime(0, 0, 0, 0)), Variant::FromDate(EncodeTime(23, 59, 59, 999))}),
       List(1, {Variant::FromDate(EncodeTime(12, 0, 0, 1)), Variant::FromDate(EncodeTime(0, 0, 0, 1))}),
       List(1,
            {Variant::FromDate(EncodeTime(13, 45, 30, 500)), Variant::FromDate(EncodeTime(1, 2, 3, 4))})}));
  family.Columns.push_back(
      ArrayColumn("ATS", "timestamp[1:2]", 1,
                  {List(1, {Stamp(1, 1, 1, 0, 0, 0, 0), Stamp(9999, 12, 31, 23, 59, 59, 999)}),
                   List(1, {Stamp(1858, 11, 16, 23, 59, 59, 999), Stamp(1899, 12, 29, 12, 0, 0, 1)}),
                   List(1, {Stamp(2024, 2, 29, 13, 45, 30, 500), Stamp(1900, 1, 1, 0, 0, 0, 0)})}));
  return family;
}

TFamily Booleans() {
  TFamily family{"BOOLS", {}, 3, AllModes(false)};
  family.Columns.push_back(Scalar("BO", "boolean", TKind::Exact, {"true", "false"}));
  return family;
}

Variant Money(std::int64_t tenThousandths) { return Variant(TCurrency{tenThousandths}); }

// The element types the arrays above leave out: FLOAT, the scaled integers
// of every width (a 64-bit one holds more digits than a double: written as
// text or currency, read as currency, double or text, whichever is exact),
// and BOOLEAN. Only the variant carries an array, and every mode sends it
// through the same slice code: the modes that change how a record is
// posted (direct, cached, generated texts) cover them.
TFamily MoreArrays() {
  TFamily family{"ARRAYS2", {}, 4, {Direct, Cached, Generated}};
  family.Columns.push_back(ArrayColumn("AF", "float[1:2]", 1,
                                       {List(1, {3.4028234663852886e38, -1.401298464324817e-45}),
                                        List(1, {0.5, -0.25}), List(1, {0.3333333432674408, 0.0})}));
  family.Columns.push_back(ArrayColumn(
      "AS2", "numeric(4,2)[1:2]", 1, {List(1, {327.67, -327.68}), List(1, {0.01, -0.01}), List(1, {1.5, 0.0})}));
  family.Columns.push_back(ArrayColumn("AS4", "numeric(4,4)[0:1]", 0,
                                       {List(0, {"3,2767", "-3,2768"}), List(0, {0.0001, -0.0001}),
                                        List(0, {0.5, 0.0})}));
  family.Columns.push_back(ArrayColumn("AL9", "decimal(9,9)[1:2]", 1,
                                       {List(1, {"2,147483647", "-2,147483648"}), List(1, {1e-9, -1e-9}),
                                        List(1, {0.5, 0.0})}));
  family.Columns.push_back(ArrayColumn("AL5", "numeric(9,5)[1:2]", 1,
                                       {List(1, {"21474,83647", "-21474,83648"}), List(1, {1e-5, -1e-5}),
                                        List(1, {12345.6789, 0.0})}));
  family.Columns.push_back(
      ArrayColumn("AQ2", "numeric(18,2)[1:2]", 1,
                  {List(1, {"92233720368547758,07", "-92233720368547758,08"}), List(1, {"0,01", Money(-100)}),
                   List(1, {"12345678901234567,89", 0})}));
  family.Columns.push_back(
      ArrayColumn("AQ4", "numeric(18,4)[1:2]", 1,
                  {List(1, {Money(std::numeric_limits<std::int64_t>::max()),
                            Money(std::numeric_limits<std::int64_t>::min())}),
                   List(1, {Money(1), Money(-1)}), List(1, {"123456789012345,6789", "-98765432109876,5432"})}));
  family.Columns.push_back(ArrayColumn("AQ8", "decimal(18,8)[1:2]", 1,
                                       {List(1, {"92233720368,54775807", "-92233720368,54775808"}),
                                        List(1, {"0,00000001", 1.5}), List(1, {"-12345678901,23456789", 0})}));
  family.Columns.push_back(ArrayColumn("AQ18", "numeric(18,18)[1:2]", 1,
                                       {List(1, {"9,223372036854775807", "-9,223372036854775808"}),
                                        List(1, {"0,000000000000000001", 0}),
                                        List(1, {0.5, "-0,999999999999999999"})}));
  // Elements of a binary character set are bytes: zeros first, inside and
  // last, bytes at and above 0x80, a last byte below a blank, trailing
  // blanks (which only a fixed NONE element loses); a varying element
  // cannot carry a zero.
  const auto bytes = [](std::initializer_list<int> values) {
    std::string text;
    for (int b : values) text += static_cast<char>(b);
    return Variant(text);
  };
  family.Columns.push_back(
      ArrayColumn("AOC", "char(4)[1:2] character set octets", 1,
                  {List(1, {bytes({0x00, 0x41, 0x42, 0x00}), bytes({0x80, 0xFF, 0x43, 0x01})}),
                   List(1, {bytes({0xFF, 0x20, 0x20, 0x00}), bytes({0x00, 0x00, 0x00, 0x00})}),
                   List(1, {bytes({0x41, 0x20, 0x20, 0x20}), bytes({0x00, 0x00, 0x00, 0x01})})}));
  family.Columns.push_back(
      ArrayColumn("ANC", "char(4)[1:2] character set none", 1,
                  {List(1, {bytes({0x00, 0x41, 0x00, 0x42}), bytes({0x80, 0xFF, 0x00, 0x01})}),
                   List(1, {bytes({0x41, 0x42, 0x20, 0x20}), bytes({0x00, 0x00, 0x00, 0x00})}),
                   List(1, {bytes({0x41, 0x42, 0x43, 0x01}), bytes({0x20, 0x41, 0x00, 0x20})})}));
  family.Columns.push_back(ArrayColumn(
      "AOV", "varchar(4)[1:2] character set octets", 1,
      {List(1, {bytes({0x80, 0xFF, 0x01}), bytes({0x41, 0x20, 0x20})}), List(1, {bytes({0x01}), bytes({})}),
       List(1, {bytes({0xFF, 0xFE, 0xFD, 0xFC}), bytes({0x20})})}));
  family.Columns.push_back(ArrayColumn(
      "ANV", "varchar(4)[1:2] character set none", 1,
      {List(1, {bytes({0x80, 0xFF, 0x01}), bytes({0x41, 0x20, 0x20})}), List(1, {bytes({0x1F}), bytes({})}),
       List(1, {bytes({0xFF, 0xFE, 0xFD, 0xFC}), bytes({0x20})})}));
  family.Columns.push_back(ArrayColumn("ABO", "boolean[1:2]", 1,
                                       {List(1, {true, false}), List(1, {false, true}), List(1, {true, true})}));
  return family;
}

std::vector<TFamily> AllFamilies() {
  return {Numbers(), Floats(), Dates(), Texts(), Charsets(), Blobs(), Arrays(), MoreArrays(), Booleans()};
}

// ---- What a road writes ----------------------------------------------------------------

bool Applies(TRoad road, const TColumn& column, const TField* field) {
  switch (road) {
    case AsText:
      return column.Kind != TKind::Array;
    case EditText:
      return column.Kind != TKind::Array && column.Kind != TKind::Blob;
    case CurrencyText:
      // A money text belongs to numbers with decimals of their own.
      return column.Kind == TKind::Exact && (dynamic_cast<const TFloatField*>(field) != nullptr ||
                                             dynamic_cast<const TBCDField*>(field) != nullptr);
    default:
      return true;
  }
}

std::string StreamContent(TDataSet& data, TField* field) {
  const std::unique_ptr<TStream> stream = data.CreateBlobStream(field, bmRead);
  return stream->ReadRest();
}

// Reads the field's value by the road and writes it back.
void WriteBack(TDataSet& data, TField* field, TRoad road) {
  switch (road) {
    case Untouched:
      break;
    case AsVariant:
      field->SetAsVariant(field->AsVariant());
      break;
    case AsText:
      field->SetAsString(field->AsString());
      break;
    case EditText:
      field->SetText(field->Text());
      break;
    case CurrencyText:
      if (auto* number = dynamic_cast<TFloatField*>(field)) number->SetCurrency(true);
      if (auto* number = dynamic_cast<TBCDField*>(field)) number->SetCurrency(true);
      field->SetText(field->Text());
      if (auto* number = dynamic_cast<TFloatField*>(field)) number->SetCurrency(false);
      if (auto* number = dynamic_cast<TBCDField*>(field)) number->SetCurrency(false);
      break;
    case Typed:
      if (auto* bcd = dynamic_cast<TBCDField*>(field)) {
        if (!field->IsNull()) bcd->SetAsBCD(bcd->AsBCD());
      } else if (dynamic_cast<TFloatField*>(field) != nullptr) {
        if (!field->IsNull()) field->SetAsFloat(field->AsFloat());
      } else if (dynamic_cast<TIntegerField*>(field) != nullptr) {
        if (!field->IsNull()) field->SetAsInteger(field->AsInteger());
      } else if (dynamic_cast<TDateTimeField*>(field) != nullptr) {
        if (!field->IsNull()) field->SetAsDateTime(field->AsDateTime());
      } else if (dynamic_cast<TBlobField*>(field) != nullptr) {
        const std::string content = StreamContent(data, field);
        const std::unique_ptr<TStream> stream = data.CreateBlobStream(field, bmWrite);
        stream->WriteBuffer(content.data(), static_cast<std::int64_t>(content.size()));
      } else if (dynamic_cast<TStringField*>(field) != nullptr) {
        field->SetAsString(field->AsString());
      } else {
        field->SetAsVariant(field->AsVariant());
      }
      break;
    default:
      break;
  }
}

// A field's value as the dataset shows it: its text and, where the text
// does not show all, the value itself.
std::string Shown(TDataSet& data, TField* field, bool precise) {
  if (field->IsNull()) return "<null>";
  if (dynamic_cast<TBlobField*>(field) != nullptr) return StreamContent(data, field);
  if (dynamic_cast<TFIBArrayField*>(field) != nullptr) {
    std::string text;
    ForEachVarArrayElement(field->AsVariant(), [&](const Variant& element, std::span<const int>, bool&) {
      text += VarTypeAsText(element.VarType()) + ":" + VarToStr(element) + "|";
    });
    return text;
  }
  std::string text = field->AsString();
  if (precise && dynamic_cast<TDateTimeField*>(field) != nullptr)
    text += Format(" @%.17g", static_cast<double>(field->AsDateTime()));
  if (precise && dynamic_cast<TFloatField*>(field) != nullptr) text += Format(" @%.17g", field->AsFloat());
  return text;
}

// What the server holds after a road: the value read, or for a text that
// shows whole seconds only, the value at its second (a value the field
// sees unchanged stays as it was, to the tenth of a millisecond).
std::string Expected(const std::string& original, const TColumn& column, TRoad road) {
  if (column.LosesTrailingBlanks && road != Untouched && road != CurrencyText && original != "<null>")
    return original.substr(0, original.find_last_not_of(' ') + 1);
  if (column.Kind != TKind::Timed || (road != AsText && road != EditText) || original == "<null>")
    return original;
  const std::size_t point = original.rfind('.');
  if (original.compare(point + 1, 3, "000") == 0) return original;
  return original.substr(0, point) + ".0000";
}

bool Lossless(const TColumn& column, TRoad road) {
  return column.Kind != TKind::Timed || (road != AsText && road != EditText);
}

// ---- The test --------------------------------------------------------------------------

class RoundTrip : public ConnectionTest, public ::testing::WithParamInterface<TFamily> {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    const TFamily& family = GetParam();
    std::string create =
        std::string("create table ") + family.Name + " (ID integer not null primary key, N integer";
    for (const TColumn& column : family.Columns) create += ", " + column.Name + " " + column.Type;
    ExecuteSQL(create + ")");
    MakeConnection();
    FWrite = &NewTransaction("WriteTR", FDB);
    FWrite->TRParams().SetText("write\nread_committed\nrec_version\nnowait");
    InsertValues();
    // Every (mode, road) pair gets the values as rows of its own.
    for (TMode mode : family.Modes)
      for (int road = 0; road < RoadCount; ++road)
        ExecuteSQL(std::string("insert into ") + family.Name + " select ID + " +
                   std::to_string(RowBase(mode, road)) + ", N" + ColumnList() + " from " + family.Name +
                   " where ID < 100");
    ExecuteSQL(std::string("delete from ") + family.Name + " where ID < 100");
    for (const auto& row : QueryRows(SelectText("ID < 100000"))) FOriginal[row[0]] = row;
  }

  static int RowBase(TMode mode, int road) { return 1000 * (mode + 1) + 100 * road; }

  std::string ColumnList() const {
    std::string list;
    for (const TColumn& column : GetParam().Columns) list += ", " + column.Name;
    return list;
  }

  // ID, N and what each column is asked for, of the rows the condition picks.
  std::string SelectText(const std::string& condition) const {
    std::string select = "select ID, N";
    for (const TColumn& column : GetParam().Columns)
      for (const std::string& part : column.Selected) select += ", " + part;
    return select + " from " + GetParam().Name + " where " + condition + " order by ID";
  }

  void InsertValues() {
    const TFamily& family = GetParam();
    for (int value = 0; value < family.ValueCount; ++value) {
      std::string insert = std::string("insert into ") + family.Name + " (ID, N" + ColumnList() +
                           ") values (" + std::to_string(value) + ", 0";
      for (const TColumn& column : family.Columns)
        insert += ", " + (column.Kind == TKind::Array ? ":" + column.Name : column.Values[value]);
      TFIBQuery& query = NewStatement(FDB, FTR, insert + ")");
      query.Prepare();
      for (const TColumn& column : family.Columns) {
        if (column.Kind != TKind::Array) continue;
        if (column.Arrays[value].IsNull())
          query.ParamByName(column.Name).SetIsNull(true);
        else
          query.ParamByName(column.Name).SetArrayValues(column.Arrays[value]);
      }
      query.ExecQuery();
    }
    FTR->Commit();
  }

  // The dataset of a mode over its rows, open.
  TFIBDataSet& DataSetFor(TMode mode, TFIBTransaction*& update) {
    const TFamily& family = GetParam();
    const bool application = mode == AutoCommitCached || mode == Generated;
    TFIBDataSet* data =
        application ? new TpFIBDataSet(&Form()) : new TFIBDataSet(&Form());  // owned by the form
    data->SetName(std::string("fds") + std::to_string(mode));
    data->SetDatabase(FDB);
    data->SelectSQL().SetText("select ID, N" + ColumnList() + " from " + family.Name +
                              " where ID >= " + std::to_string(RowBase(mode, 0)) + " and ID < " +
                              std::to_string(RowBase(mode, RoadCount)) + " order by ID");
    update = FWrite;
    if (mode == AutoCommitApart) {
      TFIBTransaction& read = NewTransaction("ReadTR" + std::to_string(mode), FDB);
      read.TRParams().SetText("read\nread_committed\nrec_version\nnowait");
      data->SetTransaction(&read);
      update = &NewTransaction("UpdateTR" + std::to_string(mode), FDB);
      update->TRParams().SetText("write\nread_committed\nrec_version\nnowait");
      update->SetTimeoutAction(TACommit);
      data->SetUpdateTransaction(update);
    } else {
      data->SetTransaction(FWrite);
    }
    if (mode == Generated) {
      auto& options = static_cast<TpFIBDataSet*>(data)->AutoUpdateOptions();
      options.SetUpdateTableName(family.Name);
      options.SetKeyFields("ID");
      options.SetAutoReWriteSqls(true);
      options.SetCanChangeSQLs(true);
    } else {
      std::string update = std::string("update ") + family.Name + " set N = :N";
      for (const TColumn& column : family.Columns) update += ", " + column.Name + " = :" + column.Name;
      data->UpdateSQL().SetText(update + " where ID = :OLD_ID");
    }
    if (mode == AsBcd) data->SetPrepareOptions(data->PrepareOptions() + psSQLINT64ToBCD);
    data->SetCachedUpdates(mode == Cached || mode == CachedCommitted || mode == AutoCommitCached);
    data->SetAutoCommit(mode == AutoCommit || mode == AutoCommitApart || mode == AutoCommitCached);
    data->Open();
    return *data;
  }

  // The rows as the server has them: in the transaction when it runs,
  // else as a separate attachment sees them.
  std::vector<std::string> ServerRow(TFIBTransaction* transaction, const std::string& id) {
    const std::string select = SelectText("ID = " + id);
    if (transaction != nullptr && transaction->Active())
      return TTextQuery(FDB->HandleAddress(), transaction->HandleAddress()).Rows(select).at(0);
    return QueryRows(select).at(0);
  }

  // Checks a row against its original after a post of a road.
  void ExpectServerRow(const std::vector<std::string>& row, TRoad road, int post, const std::string& where) {
    const std::vector<std::string>& original = FOriginal.at(row[0]);
    EXPECT_EQ(row[1], std::to_string(post)) << where;
    std::size_t at = 2;
    for (const TColumn& column : GetParam().Columns) {
      for (std::size_t part = 0; part < column.Selected.size(); ++part, ++at)
        EXPECT_EQ(row[at], Expected(original[at], column, road)) << where << ", " << column.Selected[part];
    }
  }

  void RunMode(TMode mode) {
    const TFamily& family = GetParam();
    TFIBTransaction* update = nullptr;
    TFIBDataSet& data = DataSetFor(mode, update);
    std::vector<std::vector<std::string>> first;  // as the dataset showed each record at first
    for (data.First(); !data.Eof(); data.Next()) {
      const std::string id = data.FieldByName("ID")->AsString();
      const int road = (data.FieldByName("ID")->AsInteger() % 1000) / 100;
      std::vector<std::string> shown, texts;
      for (const TColumn& column : family.Columns) {
        shown.push_back(Shown(data, data.FieldByName(column.Name), true));
        texts.push_back(Shown(data, data.FieldByName(column.Name), false));
      }
      first.push_back(shown);
      for (int post = 1; post <= 2; ++post) {
        const std::string where = std::string(family.Name) + " " + id + ", " + ModeNames[mode] + ", " +
                                  RoadNames[road] + ", post " + std::to_string(post);
        try {
          data.Edit();
          data.FieldByName("N")->SetAsInteger(post);
          for (const TColumn& column : family.Columns) {
            TField* field = data.FieldByName(column.Name);
            if (Applies(static_cast<TRoad>(road), column, field))
              WriteBack(data, field, static_cast<TRoad>(road));
          }
          data.Post();
          if (mode == Cached || mode == CachedCommitted) {
            data.ApplyUpdates();
            data.CommitUpdates();
          }
          if (mode == CachedCommitted) {
            // The records outlive the transaction that wrote them.
            FWrite->Commit();
            FWrite->StartTransaction();
          }
        } catch (const Exception& e) {
          ADD_FAILURE() << where << ": " << e.Message();
          if (data.State() == dsEdit) data.Cancel();
          continue;
        }
        ExpectServerRow(ServerRow(update, id), static_cast<TRoad>(road), post, where);
        // A text that shows whole seconds still shows what it showed.
        for (std::size_t i = 0; i < family.Columns.size(); ++i) {
          const TColumn& column = family.Columns[i];
          const bool lossless = Lossless(column, static_cast<TRoad>(road));
          EXPECT_EQ(Shown(data, data.FieldByName(column.Name), lossless), lossless ? shown[i] : texts[i])
              << where << ", " << column.Name << " in the dataset";
        }
      }
    }
    EXPECT_EQ(first.size(), static_cast<std::size_t>(RoadCount * family.ValueCount)) << ModeNames[mode];
    if (update != nullptr && update->Active()) update->Commit();
    if (FWrite->Active()) FWrite->Commit();
    // Read again, the records are what they were.
    data.Close();
    data.Open();
    std::size_t record = 0;
    for (data.First(); !data.Eof(); data.Next(), ++record) {
      const int road = (data.FieldByName("ID")->AsInteger() % 1000) / 100;
      for (std::size_t i = 0; i < family.Columns.size(); ++i) {
        const TColumn& column = family.Columns[i];
        if (!Lossless(column, static_cast<TRoad>(road))) continue;
        EXPECT_EQ(Shown(data, data.FieldByName(column.Name), true), first.at(record)[i])
            << family.Name << " " << data.FieldByName("ID")->AsString() << ", " << ModeNames[mode] << ", "
            << RoadNames[road] << ", " << column.Name << " read again";
      }
    }
    data.Close();
    if (FWrite->Active()) FWrite->Commit();
    // Apart from the layer, once everything is committed.
    for (const auto& row : QueryRows(SelectText("ID >= " + std::to_string(RowBase(mode, 0)) + " and ID < " +
                                                std::to_string(RowBase(mode, RoadCount)))))
      ExpectServerRow(row, static_cast<TRoad>((std::stoi(row[0]) % 1000) / 100), 2,
                      std::string(family.Name) + " " + row[0] + ", " + ModeNames[mode] + ", committed");
  }

  TFIBTransaction* FWrite = nullptr;
  std::map<std::string, std::vector<std::string>> FOriginal;
};

TEST_P(RoundTrip, EveryRoadAndModeKeepsWhatWasRead) {
  for (TMode mode : GetParam().Modes) {
    try {
      RunMode(mode);
    } catch (const Exception& e) {
      ADD_FAILURE() << GetParam().Name << ", " << ModeNames[mode] << ": " << e.Message();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, RoundTrip, ::testing::ValuesIn(AllFamilies()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Every type the server has ------------------------------------------------------------

// The table takes its columns from the server's own list of types: every
// type a column may have is a column of some family, every type an array
// may hold the element of an array column, every scale of every integer
// width a scalar column. A server with a type the families miss fails here.
class RoundTripTypes : public ConnectionTest {
 protected:
  // Whether the server takes a column of the type.
  bool Creates(const std::string& type) {
    try {
      ExecuteSQL("create table PROBE" + std::to_string(++FProbes) + " (C " + type + ")");
      return true;
    } catch (const Exception&) {
      return false;
    }
  }
  int FProbes = 0;
};

TEST_F(RoundTripTypes, TheFamiliesCoverEveryTypeTheServerLists) {
  // How a column of each listed type is spelled; types a column cannot
  // have are listed apart, with the reason.
  const std::map<int, std::string> spelled{
      {7, "smallint"},  {8, "integer"},    {10, "float"},     {12, "date"},    {13, "time"},
      {14, "char(1)"},  {16, "bigint"},    {23, "boolean"},   {24, "decfloat(16)"}, {25, "decfloat(34)"},
      {26, "int128"},   {27, "double precision"},             {28, "time with time zone"},
      {29, "timestamp with time zone"},    {35, "timestamp"}, {37, "varchar(1)"}, {261, "blob"}};
  const std::map<int, const char*> noColumn{{9, "QUAD: the old blob identifier, no column type"},
                                            {11, "D_FLOAT: a VAX format, stored as DOUBLE PRECISION"},
                                            {40, "CSTRING: a procedure parameter form only"},
                                            {45, "BLOB_ID: an internal identifier"}};
  std::set<int> scalarTypes, arrayTypes;
  for (const TFamily& family : AllFamilies()) {
    std::string create = std::string("create table ") + family.Name + " (ID integer";
    for (const TColumn& column : family.Columns) create += ", " + column.Name + " " + column.Type;
    ExecuteSQL(create + ")");
  }
  // (type, places) of the families' scalar columns; the types of their
  // arrays' elements, and the places of the scaled ones.
  std::set<std::pair<int, int>> scalars, arrays;
  for (const auto& row : QueryRows(
           "select F.RDB$FIELD_TYPE, -F.RDB$FIELD_SCALE, coalesce(F.RDB$DIMENSIONS, 0) from RDB$RELATION_FIELDS R"
           " join RDB$FIELDS F on F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
           " where R.RDB$RELATION_NAME not starting 'PROBE' and coalesce(R.RDB$SYSTEM_FLAG, 0) = 0")) {
    const std::pair<int, int> type{std::stoi(row[0]), std::stoi(row[1])};
    (row[2] == "0" ? scalars : arrays).insert(type);
    (row[2] == "0" ? scalarTypes : arrayTypes).insert(type.first);
  }
  const auto rows = QueryRows("select RDB$TYPE, trim(RDB$TYPE_NAME) from RDB$TYPES where RDB$FIELD_NAME = "
                              "'RDB$FIELD_TYPE' order by 1");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const int code = std::stoi(row[0]);
    const std::string& name = row[1];
    const auto spelling = spelled.find(code);
    if (spelling == spelled.end()) {
      EXPECT_TRUE(noColumn.contains(code)) << name << " (" << code << ") is a type this test cannot spell";
      continue;
    }
    if (Creates(spelling->second)) {
      EXPECT_TRUE(scalarTypes.contains(code)) << "no family has a column of " << name;
    }
    if (Creates(spelling->second + "[1:2]")) {
      EXPECT_TRUE(arrayTypes.contains(code)) << "no family has an array of " << name;
    }
  }
  // Every scale of every integer width, scalar; a scaled element of each
  // width, and the 64-bit one at its widest and narrowest scales.
  for (const auto& [code, precision] : {std::pair{7, 4}, std::pair{8, 9}, std::pair{16, 18}}) {
    for (int places = 0; places <= precision; ++places)
      EXPECT_TRUE(scalars.contains({code, places})) << "type " << code << " with " << places << " places";
    EXPECT_TRUE(std::any_of(arrays.begin(), arrays.end(),
                            [code = code](const auto& t) { return t.first == code && t.second > 0; }))
        << "no scaled array of type " << code;
  }
  for (int places : {2, 4, 8, 18}) EXPECT_TRUE(arrays.contains({16, places})) << places << " places in arrays";
}

// Every character set the engine ships is the set of some column, and the
// sets of bytes have both a CHAR and a VARCHAR of each storage (inline and
// in the string store).
TEST_F(RoundTripTypes, TheFamiliesCoverEveryCharacterSetTheServerShips) {
  std::vector<std::string> types;
  for (const TFamily& family : AllFamilies())
    for (const TColumn& column : family.Columns) types.push_back(AsciiUpper(column.Type));
  const auto has = [&](const std::string& wanted) {
    return std::any_of(types.begin(), types.end(), [&](const std::string& type) {
      return type.size() >= wanted.size() && type.compare(type.size() - wanted.size(), wanted.size(), wanted) == 0;
    });
  };
  const auto rows = QueryRows("select trim(RDB$CHARACTER_SET_NAME) from RDB$CHARACTER_SETS");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) EXPECT_TRUE(has(" CHARACTER SET " + row.at(0))) << row.at(0) << " has no column";
  for (const char* charset : {"OCTETS", "NONE"})
    for (const char* type : {"CHAR(4)", "VARCHAR(4)", "CHAR(40)", "VARCHAR(40)"})
      EXPECT_TRUE(has(std::string(type) + " CHARACTER SET " + charset)) << type << " " << charset;
}

}  // namespace
