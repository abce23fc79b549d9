// Every column type the dataset stores, read through the dataset's typed
// fields, null and not null; the fields' texts and writers on an edited
// record.

#include "dbaccess/dataset/fib_fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "dbaccess/client/errors.h"
#include "dbaccess/connection/transaction.h"
#include "dbaccess/dataset/fib_dataset.h"
#include "dbaccess/statement/query.h"
#include "dbaccess/util/number_text.h"
#include "framework/core/base/variant_array.h"
#include "framework/core/data/memory_dataset.h"
#include "framework/core/text/datetime.h"
#include "framework/core/text/float_text.h"
#include "framework/core/text/format_settings.h"
#include "framework/core/text/text.h"
#include "tests/dbaccess/fib_dataset_fixture.h"
#include "tests/support/raised.h"

namespace {

// Each test gets a TYPES table with two rows. Row 1 sets every column and row 2 sets only ID, so
// after Open a test reads the filled values and after Next it reads nulls.
class FieldsTest : public DataSetTest {
 protected:
  // The base fixture's SetUp runs before any statement here, because ExecuteSQL works on what it
  // prepares.
  void SetUp() override {
    DataSetTest::SetUp();
    ExecuteSQL(
        "create table TYPES (ID integer not null, S smallint, I integer, B bigint, N42 numeric(4,2),"
        " N92 numeric(9,2), N182 numeric(18,2), N186 numeric(18,6), N184 numeric(18,4), F float,"
        " D double precision, DT date, TM time, TS timestamp, C4 char(4), C8 char(8), V8 varchar(8),"
        " NEXTINT integer, C20 char(20), V20 varchar(20), BL blob sub_type 1, BB blob, BO boolean)");
    // Row 1 covers these cases: 'ab' is shorter than CHAR(4), 'ABCDEFGH' fills CHAR(8) exactly,
    // the date is a leap day, the time has half a second, and BB stays null while its neighbours
    // are set.
    ExecuteSQL(RU(
        "insert into TYPES values (1, -5, -70000, 123456789012, -1.25, 1234567.89, 12345678901234567.89,"
        " 1.123456, 900000000000000.1234, 1.5, 2.25, '2024-02-29', '13:45:30.5', '2024-02-29 13:45:30',"
        " 'ab', 'ABCDEFGH', 'IJKL', 1094795585, 'Привет', 'Ёлка', 'текст', null, true)"));
    // Row 2 is the null row: every column but ID is left unset.
    ExecuteSQL("insert into TYPES (ID) values (2)");
  }

  // The ORDER BY ID puts the filled row first. Tests that open two datasets over TYPES in one test
  // pass a second name, such as "fdsBcd".
  TFIBDataSet& Types(const std::string& columns = "*", const char* name = "fdsTypes") {
    return NewDataSet({"select " + columns + " from TYPES order by ID"}, name);
  }
};

// Dec replaces every '.' with the current decimal separator, so expected texts match what the
// fields format. With a comma separator, Dec("-1.25") gives "-1,25".
std::string Dec(const char* text) {
  std::string s = text;
  for (char& c : s)
    if (c == '.') c = FormatSettings().DecimalSeparator;
  return s;
}

// One column to read, the field type the dataset must choose for it, and its expected text.
struct ColumnCase {
  const char* Column;
  TFieldType Type;
  // The text of the value; for dates and times the "yyyy-mm-dd hh:nn:ss.zzz"
  // form of AsDateTime.
  std::string Text;
};

class ColumnValues : public FieldsTest, public ::testing::WithParamInterface<ColumnCase> {};

// SMALLINT is sign-extended, scaled integers and FLOAT become doubles, and
// a CHAR that fills its column stops at the column.
TEST_P(ColumnValues, ColumnValuesAreConvertedOnFetch) {
  const ColumnCase& c = GetParam();
  TFIBDataSet& data = Types();
  data.Open();
  TField* field = data.FieldByName(c.Column);
  EXPECT_EQ(field->DataType(), c.Type);
  // Dates and times are compared through AsDateTime in one fixed format rather than through
  // AsString. For TM the date part is the scale's day zero, as in "1899-12-30 13:45:30.500".
  const bool dated = c.Type == ftDate || c.Type == ftTime || c.Type == ftDateTime;
  EXPECT_FALSE(field->IsNull());
  EXPECT_EQ(dated ? FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", field->AsDateTime()) : field->AsString(), c.Text);
  // The same field pointer now reads row ID 2, where this column is null, so both the field and
  // its variant must report null.
  data.Next();
  EXPECT_TRUE(field->IsNull());
  EXPECT_TRUE(field->Value().IsNull());
  // The empty-text check is skipped for blob and memo types.
  if (c.Type != ftBlob && c.Type != ftMemo) {
    EXPECT_EQ(field->AsString(), "");
  }
}

// Each case is named after its column. BIGINT and NUMERIC(18,2) and (18,4) become BCD fields,
// while NUMERIC(4,2), (9,2) and (18,6) become floats. With the default options C4 reads "ab"
// without the padding that CharTrimming sees when trimming is off.
INSTANTIATE_TEST_SUITE_P(
    Types, ColumnValues,
    ::testing::Values(ColumnCase{"S", ftSmallint, "-5"}, ColumnCase{"I", ftInteger, "-70000"},
                      ColumnCase{"B", ftBCD, "123456789012"}, ColumnCase{"N42", ftFloat, Dec("-1.25")},
                      ColumnCase{"N92", ftFloat, Dec("1234567.89")},
                      ColumnCase{"N182", ftBCD, Dec("12345678901234567.89")},
                      ColumnCase{"N186", ftFloat, Dec("1.123456")},
                      ColumnCase{"N184", ftBCD, Dec("900000000000000.1234")}, ColumnCase{"F", ftFloat, Dec("1.5")},
                      ColumnCase{"D", ftFloat, Dec("2.25")},
                      ColumnCase{"DT", ftDate, "2024-02-29 00:00:00.000"},
                      ColumnCase{"TM", ftTime, "1899-12-30 13:45:30.500"},
                      ColumnCase{"TS", ftDateTime, "2024-02-29 13:45:30.000"}, ColumnCase{"C4", ftString, "ab"},
                      ColumnCase{"C8", ftString, "ABCDEFGH"}, ColumnCase{"V8", ftString, "IJKL"},
                      ColumnCase{"NEXTINT", ftInteger, "1094795585"}, ColumnCase{"C20", ftString, RU("Привет")},
                      ColumnCase{"V20", ftString, RU("Ёлка")}, ColumnCase{"BO", ftBoolean, "True"}),
    [](const auto& info) { return std::string(info.param.Column); });

// The column is the last of the record buffer: nothing behind it stops a
// read that looks for a zero byte.
TEST_F(FieldsTest, CharFillingItsColumnStopsAtTheColumn) {
  // Selecting only ID and C8 makes C8 the last column of the buffer. Both the field's text and its
  // variant's text must stop at the eighth character.
  TFIBDataSet& data = Types("ID, C8");
  data.Open();
  EXPECT_EQ(data.FieldByName("C8")->AsString(), "ABCDEFGH");
  EXPECT_EQ(data.FieldByName("C8")->Value().AsString(), "ABCDEFGH");
}

// BL, a text blob, gets a memo field and BB, a binary blob, gets the blob field. Every other
// column gets the dataset's own class for its type.
TEST_F(FieldsTest, DefaultFieldsAreTheDatasetsOwnClasses) {
  TFIBDataSet& data = Types();
  data.Open();
  EXPECT_NE(dynamic_cast<TFIBSmallIntField*>(data.FieldByName("S")), nullptr);
  EXPECT_NE(dynamic_cast<TFIBIntegerField*>(data.FieldByName("I")), nullptr);
  EXPECT_NE(dynamic_cast<TFIBBCDField*>(data.FieldByName("N182")), nullptr);
  EXPECT_NE(dynamic_cast<TFIBFloatField*>(data.FieldByName("N92")), nullptr);
  EXPECT_NE(dynamic_cast<TFIBStringField*>(data.FieldByName("C20")), nullptr);
  EXPECT_NE(dynamic_cast<TFIBBooleanField*>(data.FieldByName("BO")), nullptr);
  EXPECT_NE(dynamic_cast<TFIBDateTimeField*>(data.FieldByName("TS")), nullptr);
  EXPECT_NE(dynamic_cast<TMemoField*>(data.FieldByName("BL")), nullptr);
  EXPECT_NE(dynamic_cast<TFIBBlobField*>(data.FieldByName("BB")), nullptr);
  // A BCD field's Size is its scale (2 for NUMERIC(18,2), 0 for BIGINT), while a CHAR field's Size
  // is its length.
  EXPECT_EQ(data.FieldByName("N182")->Size(), 2);
  EXPECT_EQ(data.FieldByName("B")->Size(), 0);
  EXPECT_EQ(data.FieldByName("C20")->Size(), 20);
}

// A persistent integer field bound to a SMALLINT column turns the column's field def into
// ftInteger, and the value -5 keeps its sign.
TEST_F(FieldsTest, SmallintBecomesIntegerUnderAnIntegerField) {
  TFIBDataSet& data = Types("ID, S");
  // The form owns the field and frees it. The test creates one for ID too, so both selected
  // columns have a persistent field.
  auto* persistent = new TFIBIntegerField(&Form());  // owned by the form
  persistent->SetFieldName("S");
  persistent->SetDataSet(&data);
  auto* id = new TFIBIntegerField(&Form());  // owned by the form
  id->SetFieldName("ID");
  id->SetDataSet(&data);
  data.Open();
  EXPECT_EQ(data.FieldDefs().Find("S")->DataType(), ftInteger);
  EXPECT_EQ(persistent->AsInteger(), -5);
}

// Name becomes the test's name; Trim says whether poTrimCharFields is included.
struct TrimCase {
  const char* Name;
  bool Trim;
  const char* Column;
  std::string Text;
};

class CharTrimming : public FieldsTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(CharTrimming, CharValuesAreTrimmedOnlyWhenAsked) {
  const TrimCase& c = GetParam();
  TFIBDataSet& data = Types();
  // The options are copied, changed and set back before Open, so the choice is in force when the
  // values are fetched.
  TpFIBDsOptions options = data.Options();
  if (c.Trim)
    options.Include(poTrimCharFields);
  else
    options.Exclude(poTrimCharFields);
  data.SetOptions(options);
  data.Open();
  EXPECT_EQ(data.FieldByName(c.Column)->AsString(), c.Text);
}

// Trimming only removes padding. C4 keeps two blanks when untrimmed ("ab  "), C8 fills its column
// either way, and V20, a varchar, has no padding to keep.
INSTANTIATE_TEST_SUITE_P(Options, CharTrimming,
                         ::testing::Values(TrimCase{"ShortTrimmed", true, "C4", "ab"},
                                           TrimCase{"ShortKept", false, "C4", "ab  "},
                                           TrimCase{"FullTrimmed", true, "C8", "ABCDEFGH"},
                                           TrimCase{"FullKept", false, "C8", "ABCDEFGH"},
                                           TrimCase{"LongTrimmed", true, "C20", RU("Привет")},
                                           TrimCase{"VaryingKept", false, "V20", RU("Ёлка")}),
                         [](const auto& info) { return std::string(info.param.Name); });

// By default NUMERIC(18,6) becomes a float field. Adding psSQLINT64ToBCD to the prepare options
// makes it a BCD field whose Size is its scale, 6.
TEST_F(FieldsTest, Numeric18x6IsFloatUnlessAskedForBcd) {
  TFIBDataSet& plain = Types("ID, N186");
  plain.Open();
  EXPECT_EQ(plain.FieldByName("N186")->DataType(), ftFloat);
  EXPECT_DOUBLE_EQ(plain.FieldByName("N186")->AsFloat(), 1.123456);

  // A second dataset over the same table needs its own name.
  TFIBDataSet& bcd = Types("ID, N186", "fdsBcd");
  bcd.SetPrepareOptions(bcd.PrepareOptions() + psSQLINT64ToBCD);
  bcd.Open();
  TField* field = bcd.FieldByName("N186");
  EXPECT_EQ(field->DataType(), ftBCD);
  EXPECT_EQ(field->Size(), 6);
  EXPECT_EQ(field->AsString(), Dec("1.123456"));
  // BcdToTextDot always writes a dot, so it is compared with the plain literal rather than through
  // Dec.
  EXPECT_EQ(BcdToTextDot(field->AsBCD()), "1.123456");
}

// A persistent BCD field made by a program keeps the size it was given
// until it meets its column: the dataset gives it the column's scale, a
// BIGINT's none, so that it reads and writes the server's values.
TEST_F(FieldsTest, PersistentBcdFieldTakesItsColumnsScale) {
  // Each case gives a column, the scale its field must end with, and the value's text.
  const struct {
    const char* Column;
    int Size;
    const char* Text;
  } cases[] = {{"B", 0, "123456789012"}, {"N182", 2, "12345678901234567.89"}, {"N184", 4, "900000000000000.1234"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Column);
    // Each dataset name is made from the column, for example "fdsB" or "fdsN182".
    TFIBDataSet& data = Types(std::string("ID, ") + c.Column, (std::string("fds") + c.Column).c_str());
    auto* field = new TFIBBCDField(&Form());  // owned by the form
    field->SetFieldName(c.Column);
    const int given = field->Size();
    field->SetDataSet(&data);
    data.Open();
    EXPECT_NE(given, c.Size);
    EXPECT_EQ(field->Size(), c.Size);
    EXPECT_EQ(field->AsString(), Dec(c.Text));
    // The dataset is closed before the next case builds another one.
    data.Close();
  }
}

// N182's value has 19 significant digits, more than a double keeps, so each reader below must take
// its value from the exact integer.
TEST_F(FieldsTest, LargeNumericValuesNeverPassThroughADouble) {
  TFIBDataSet& data = Types();
  data.Open();
  TField* n182 = data.FieldByName("N182");
  EXPECT_EQ(n182->AsString(), Dec("12345678901234567.89"));
  EXPECT_EQ(BcdToTextDot(n182->AsBCD()), "12345678901234567.89");
  // Both values of the second flag must give the same exact text.
  EXPECT_EQ(FieldBcdAsVariant(n182, false, true).AsString(), "12345678901234567.89");
  EXPECT_EQ(FieldBcdAsVariant(n182, true, true).AsString(), "12345678901234567.89");
  TField* n184 = data.FieldByName("N184");
  // Currency counts ten-thousandths: 900000000000000.1234 × 10000 = 9000000000000001234.
  EXPECT_EQ(n184->AsCurrency().Value, 9000000000000001234LL);
  EXPECT_EQ(data.FieldByName("B")->AsLargeInt(), 123456789012LL);
  data.Next();
  // On the null row the BCD variant is empty.
  EXPECT_TRUE(FieldBcdAsVariant(n182, false, true).IsEmpty());
}

// NUMERIC(18,5..8) makes a float field, but the record holds the exact
// 64-bit integer: a post that leaves it alone, or writes back what any of
// its texts or values gave, sends every digit. So do the BCD fields of
// NUMERIC(18,1..3), whose variants beyond the currency range are doubles.
TEST_F(FieldsTest, ScaledNumbersKeepEveryDigitWhateverWritesThemBack) {
  // V5 to V8 are NUMERIC(18,5..8) columns, which become float fields. B1 and B3 are NUMERIC(18,1)
  // and (18,3) columns, which become BCD fields.
  const std::vector<std::pair<std::string, int>> columns = {{"V5", 5}, {"V6", 6}, {"V7", 7},
                                                            {"V8", 8}, {"B1", 1}, {"B3", 3}};
  // The loop appends one column per entry, for example ", V5 numeric(18,5)".
  std::string create = "create table EXACT (ID integer not null primary key, NAME varchar(10)";
  for (const auto& [name, scale] : columns)
    create += ", " + name + " numeric(18," + std::to_string(scale) + ")";
  ExecuteSQL(create + ")");
  // The largest, the smallest, and two beyond a double's 53 bits.
  const std::vector<std::int64_t> raws = {INT64_MAX, INT64_MIN, 123456789012345678, -9007199254740993};
  // text renders a raw integer at a scale as an exact decimal literal. It pads with zeros so that
  // at least one digit precedes the point, then puts the point scale digits from the end: raw 5 at
  // scale 3 gives "5", then "0005", then "0.005". Raw -9007199254740993 at scale 8 gives
  // "-90071992.54740993".
  const auto text = [](std::int64_t raw, int scale) {
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN's magnitude,
    // 9223372036854775808, does not overflow.
    std::string digits = std::to_string(raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : raw);
    digits.insert(0, static_cast<std::size_t>(std::max(0, scale + 1 - static_cast<int>(digits.size()))), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(scale), ".");
    return (raw < 0 ? "-" : "") + digits;
  };
  using TRoad = std::function<void(TField*)>;
  // The roads in order: untouched, AsString, Text, Text with currency display on, variant, and
  // AsFloat.
  const std::vector<TRoad> roads = {[](TField*) {},
                                    [](TField* f) { f->SetAsString(f->AsString()); },
                                    [](TField* f) { f->SetText(f->Text()); },
                                    [](TField* f) {
                                      if (auto* number = dynamic_cast<TFloatField*>(f))
                                        number->SetCurrency(true);
                                      if (auto* number = dynamic_cast<TBCDField*>(f))
                                        number->SetCurrency(true);
                                      f->SetText(f->Text());
                                    },
                                    [](TField* f) { f->SetAsVariant(f->AsVariant()); },
                                    [](TField* f) { f->SetAsFloat(f->AsFloat()); }};
  // Each row's ID is road × 10 + value index, so ID 23 is road 2 with raws[3]. This works only
  // while there are fewer than ten raws.
  for (std::size_t road = 0; road < roads.size(); ++road) {
    for (std::size_t value = 0; value < raws.size(); ++value) {
      std::string insert = "insert into EXACT values (" + std::to_string(road * 10 + value) + ", 'a'";
      for (const auto& [name, scale] : columns) {
        const std::int64_t raw = raws[value];
        // INT64_MIN is written as the difference of two in-range literals. At scale 5 that is
        // "(-92233720368547.75807 - 0.00001)", so no literal's magnitude exceeds INT64_MAX.
        insert += raw == INT64_MIN ? ", (" + text(raw + 1, scale) + " - " + text(1, scale) + ")"
                                   : ", " + text(raw, scale);
      }
      ExecuteSQL(insert + ")");
    }
  }
  // Posts go through a write transaction, and auto-commit ends each post with a commit.
  TFIBTransaction& write = NewTransaction("WriteTR", &DB());
  write.TRParams().SetText("write\nread_committed\nrec_version\nnowait");
  TFIBDataSet& data = NewDataSet({"select * from EXACT order by ID"});
  data.SetTransaction(&write);
  std::string update = "update EXACT set NAME = :NAME";
  for (const auto& [name, scale] : columns) update += ", " + name + " = :" + name;
  // The update sets NAME and every scaled column from parameters, matching the row by its old ID.
  data.UpdateSQL().SetText(update + " where ID = :OLD_ID");
  data.SetAutoCommit(true);
  data.Open();
  EXPECT_EQ(data.FieldByName("V5")->DataType(), ftFloat);
  EXPECT_EQ(data.FieldByName("B1")->DataType(), ftBCD);
  // NAME is changed on every record, so even road 0, which leaves the numbers alone, posts an
  // update that sends them.
  for (; !data.Eof(); data.Next()) {
    const int id = data.FieldByName("ID")->AsInteger();
    data.Edit();
    data.FieldByName("NAME")->SetAsString("b");
    for (const auto& column : columns)
      roads[static_cast<std::size_t>(id / 10)](data.FieldByName(column.first));
    data.Post();
  }
  // The rows are read back by a separate query. Column 0 is ID, 1 is NAME, and the scaled columns
  // follow in creation order from index 2. Each must equal the literal it was inserted with.
  for (const auto& row : QueryRows("select * from EXACT order by ID")) {
    const int id = std::stoi(row[0]);
    EXPECT_EQ(row[1], "b");
    for (std::size_t c = 0; c < columns.size(); ++c)
      EXPECT_EQ(row[2 + c], text(raws[static_cast<std::size_t>(id % 10)], columns[c].second))
          << "road " << id / 10 << ", " << columns[c].first;
  }
}

// BIGINT and NUMERIC(18,x) values beyond 2^53 stay exact as variants, from
// the field and the column, and go back to the server as they came.
struct ExactCase {
  // Column names the TYPES column, Literal is its SQL text, and Kind is the variant type both
  // readers must give.
  const char* Column;
  const char* Literal;
  TVarType Kind;
  std::int64_t Exact;  // currencies in ten-thousandths
};

class ExactVariant : public FieldsTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExactVariant, KeepsEveryDigitThereAndBack) {
  const ExactCase& c = GetParam();
  const std::string column = c.Column;
  // Row 3 holds only this case's column, so the dataset below reads just that value.
  ExecuteSQL("insert into TYPES (ID, " + column + ") values (3, " + c.Literal + ")");
  TFIBTransaction& write = NewTransaction("WriteTR", &DB());
  write.TRParams().SetText("write\nread_committed\nrec_version\nnowait");
  TFIBDataSet& data = NewDataSet({"select ID, " + column + " from TYPES where ID = 3"});
  data.SetTransaction(&write);
  data.UpdateSQL().SetText("update TYPES set " + column + " = :" + column + " where ID = :OLD_ID");
  data.SetAutoCommit(true);
  data.Open();
  // The variant read from the field is kept to write back after the server's value has been
  // changed.
  const Variant read = data.FieldByName(column)->AsVariant();
  // Both the dataset's field and the select statement's column 1, the column after ID, must give
  // the exact value.
  for (const Variant& value : {read, data.SelectQuery().Fields(1).AsVariant()}) {
    EXPECT_EQ(value.VarType(), c.Kind);
    EXPECT_EQ(c.Kind == TVarType::Currency ? value.AsCurrency().Value : value.AsInt64(), c.Exact);
  }
  // The server value is set to 0 behind the dataset, so the value after the post can only come
  // from what the post sent.
  ExecuteSQL("update TYPES set " + column + " = 0 where ID = 3");
  data.Edit();
  data.FieldByName(column)->SetAsVariant(read);
  data.Post();
  // The server compares the stored value with the original literal in SQL, so no client conversion
  // touches the check.
  EXPECT_EQ(QueryRows("select iif(" + column + " = (" + c.Literal + "), 'same', 'diff') from TYPES where ID = 3")[0][0],
            "same");
}

// 9007199254740993 is 2^53 + 1, which no double holds. -92233720368547.75 as currency is
// -922337203685477500 ten-thousandths.
INSTANTIATE_TEST_SUITE_P(
    Columns, ExactVariant,
    ::testing::Values(ExactCase{"B", "9007199254740993", TVarType::Int64, 9007199254740993LL},
                      ExactCase{"B", "9223372036854775807", TVarType::Int64, 9223372036854775807LL},
                      ExactCase{"N184", "900000000000000.1234", TVarType::Currency, 9000000000000001234LL},
                      ExactCase{"N182", "-92233720368547.75", TVarType::Currency, -922337203685477500LL}));

TEST_F(FieldsTest, DbKeyReadsAsGroupsOfEightHexDigits) {
  // RDB$DB_KEY comes first, so Fields()[0] is the key field.
  TFIBDataSet& data = Types("RDB$DB_KEY, ID");
  data.Open();
  auto* key = dynamic_cast<TFIBStringField*>(data.Fields()[0]);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->IsDbKey());
  EXPECT_TRUE(std::regex_match(key->AsString(), std::regex("[0-9a-f]{16}"))) << key->AsString();
  // The text starts non-empty, so the check shows that ReadDisplay replaces it rather than
  // appending to it.
  std::string text = "left over";
  key->ReadDisplay(text, nullptr);
  EXPECT_EQ(text, key->AsString());
  // Only the key is read as a string field; the integer ID is not.
  EXPECT_FALSE(dynamic_cast<TFIBStringField*>(data.FieldByName("ID")) != nullptr);
}

TEST_F(FieldsTest, ArrayFieldShowsWhetherItHoldsAnArray) {
  ExecuteSQL("create table ARR (ID integer, A integer[3])");
  ExecuteSQL("insert into ARR values (1, null)");
  TFIBDataSet& data = NewDataSet({"select ID, A from ARR"});
  data.Open();
  auto* array = dynamic_cast<TFIBArrayField*>(data.FieldByName("A"));
  ASSERT_NE(array, nullptr);
  // A null array shows "(Array)"; once it holds elements, it shows "(ARRAY)", as the round-trip
  // test checks.
  EXPECT_EQ(array->DisplayText(), "(Array)");
  EXPECT_EQ(array->Size(), 8);
}

// The metadata repository decides two things of a column: a domain whose
// name holds BOOLEAN makes a Boolean field, and a column that defaults to
// the empty text keeps an empty text when it may not be null.
TEST_F(FieldsTest, ColumnMetadataShapesFieldsAndEmptyTexts) {
  // Its name holds BOOLEAN, so FLAG, a smallint in this domain, gets a Boolean field, while PLAIN,
  // a smallint of no domain, does not.
  ExecuteSQL("create domain D_BOOLEAN_FLAG smallint");
  ExecuteSQL("create table META (ID integer, FLAG D_BOOLEAN_FLAG, PLAIN smallint,"
             " KEEP varchar(10) default '' not null, LOOSE varchar(10) default '')");
  ExecuteSQL("insert into META values (1, 1, 1, 'a', 'b')");
  TFIBDataSet& data = NewDataSet({"select ID, FLAG, PLAIN, KEEP, LOOSE from META"});
  // An update statement lets the dataset enter Edit; the test only sets values and never posts.
  data.UpdateSQL().Add("update META set ID = ?ID where ID = ?OLD_ID");
  data.Open();
  EXPECT_NE(dynamic_cast<TFIBBooleanField*>(data.FieldByName("FLAG")), nullptr);
  EXPECT_NE(dynamic_cast<TFIBSmallIntField*>(data.FieldByName("PLAIN")), nullptr);
  data.Edit();
  // Both columns default to the empty text. KEEP is NOT NULL and keeps "", while LOOSE turns the
  // empty text into null.
  data.FieldByName("KEEP")->SetAsString("");
  data.FieldByName("LOOSE")->SetAsString("");
  EXPECT_FALSE(data.FieldByName("KEEP")->IsNull());
  EXPECT_TRUE(data.FieldByName("LOOSE")->IsNull());
  data.Cancel();
  TFIBDataSet& plain = NewDataSet({"select FLAG from META"}, "fdsPlain");
  // Without psUseBooleanField the domain is ignored and FLAG becomes a smallint field.
  plain.SetPrepareOptions(plain.PrepareOptions() - psUseBooleanField);
  plain.Open();
  EXPECT_NE(dynamic_cast<TFIBSmallIntField*>(plain.FieldByName("FLAG")), nullptr);
}

// An array column's elements written through the field's variant come back
// through it; a null array reads as elements without values.
TEST_F(FieldsTest, ArrayFieldRoundTripsItsElements) {
  // The array's bounds are 1 to 3, and the variant array built below uses the same bounds.
  ExecuteSQL("create table ARR2 (ID integer, A integer[1:3])");
  ExecuteSQL("insert into ARR2 values (1, null)");
  TFIBDataSet& data = NewDataSet({"select ID, A from ARR2"});
  data.UpdateSQL().Add("update ARR2 set A = ?A where ID = ?OLD_ID");
  data.Open();
  auto* field = dynamic_cast<TFIBArrayField*>(data.FieldByName("A"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->ArraySize(), 12);
  // Even a null array reads as a variant array whose elements are null.
  const Variant empty = field->AsVariant();
  ASSERT_TRUE(empty.IsArray());
  const int first[] = {1};
  EXPECT_TRUE(GetVarArrayElement(empty, first).IsNull());
  const TVarArrayBound bounds[] = {{1, 3}};
  Variant values = CreateVarArray(bounds, varVariant);
  for (int i = 1; i <= 3; ++i) {
    const int at[] = {i};
    // The elements become 10, 20 and 30.
    PutVarArrayElement(values, Variant(i * 10), at);
  }
  // Outside an edit nothing is written, not even a slice on the server.
  EXPECT_EQ(ClientErrorOf([&] { field->SetAsVariant(values); }), ceNotInEditMode);
  // A cancelled edit gives the record its array id back.
  data.Edit();
  field->SetAsVariant(values);
  EXPECT_FALSE(field->IsNull());
  // Cancel brings the null back, so the array written during the edit leaves no trace in the
  // record.
  data.Cancel();
  EXPECT_TRUE(field->IsNull());
  data.Edit();
  field->SetAsVariant(values);
  EXPECT_EQ(field->DisplayText(), "(ARRAY)");
  const Variant back = field->AsVariant();
  for (int i = 1; i <= 3; ++i) {
    const int at[] = {i};
    EXPECT_EQ(GetVarArrayElement(back, at).AsInteger(), i * 10) << i;
  }
  // Writing a null variant clears the array again.
  field->SetAsVariant(Variant::Null());
  EXPECT_TRUE(field->IsNull());
}

// An edited record: the writers store into the active buffer, a cancel
// brings the cached record back.
class EditedFields : public FieldsTest {
 protected:
  // Edited opens TYPES on row ID 1 in edit state. Its update statement lets writes through; it
  // only changes ID.
  TFIBDataSet& Edited() {
    TFIBDataSet& data = Types();
    data.UpdateSQL().Add("update TYPES set ID = ?ID where ID = ?OLD_ID");
    data.Open();
    data.Edit();
    return data;
  }
};

TEST_F(EditedFields, IntegerFieldHoldsSecondsShownAsTime) {
  TFIBDataSet& data = Edited();
  auto* field = dynamic_cast<TFIBIntegerField*>(data.FieldByName("I"));
  ASSERT_NE(field, nullptr);
  // As a time field, the integer counts seconds: 3725 is 1 h 2 min 5 s, shown as hours and
  // minutes, "01:02".
  field->SetIsTimeField(true);
  field->SetAsInteger(3725);
  const char sep = FormatSettings().TimeSeparator;
  EXPECT_EQ(field->DisplayText(), std::string("01") + sep + "02");
  EXPECT_EQ(field->Text(), std::string("01") + sep + "02");
  std::string text;
  Variant value;
  field->ReadDisplay(text, &value);
  EXPECT_EQ(text, std::string("01") + sep + "02");
  EXPECT_EQ(value.AsInteger(), 3725);
  // The edit text "1:2:5" is read as hours, minutes and seconds: 3600 + 120 + 5 = 3725.
  field->SetText(std::string("1") + sep + "2" + sep + "5");
  EXPECT_EQ(field->AsInteger(), 3725);
  EXPECT_TRUE(field->IsValidChar(sep));
  // A non-zero value reads as true, and writing false stores 0.
  EXPECT_TRUE(field->AsBoolean());
  field->SetAsBoolean(false);
  EXPECT_EQ(field->AsInteger(), 0);
}

TEST_F(EditedFields, BooleanFieldReadsItsTexts) {
  TFIBDataSet& data = Edited();
  auto* field = dynamic_cast<TFIBBooleanField*>(data.FieldByName("BO"));
  ASSERT_NE(field, nullptr);
  // "0" is false and "TRUE" is true: the texts are matched without regard to case.
  field->SetAsString("0");
  EXPECT_FALSE(field->AsBoolean());
  EXPECT_EQ(field->AsString(), "False");
  field->SetAsString("TRUE");
  EXPECT_TRUE(field->AsBoolean());
  EXPECT_EQ(field->AsInteger(), 1);
  // A custom true text replaces "True". Only the true text is marked as stored, since the false
  // text was left at its default.
  field->SetStringTrue(RU("Да"));
  EXPECT_EQ(field->AsString(), RU("Да"));
  EXPECT_TRUE(field->IsStringTrueStored());
  EXPECT_FALSE(field->IsStringFalseStored());
  // The custom text also matches in another case.
  field->SetAsString(RU("да"));
  EXPECT_TRUE(field->AsBoolean());
  // A text that is neither the true nor the false text raises.
  EXPECT_TRUE(RaisedBy<EDatabaseError>([&] { field->SetAsString("yes"); }).Caught);
  // Any non-zero integer is true, and the variant is a Boolean.
  field->SetAsInteger(7);
  EXPECT_EQ(field->AsVariant().VarType(), TVarType::Boolean);
  EXPECT_TRUE(field->AsVariant().AsBoolean());
}

TEST_F(EditedFields, BcdFieldWritesItsRawValue) {
  TFIBDataSet& data = Edited();
  auto* field = dynamic_cast<TFIBBCDField*>(data.FieldByName("N182"));
  ASSERT_NE(field, nullptr);
  // N182 has scale 2, so raw 12345 is 123.45. That is 1234500 ten-thousandths, and AsLargeInt
  // drops the fraction to give 123.
  field->SetRawValue(12345);
  EXPECT_EQ(field->AsString(), Dec("123.45"));
  EXPECT_EQ(field->AsCurrency().Value, 1234500);
  EXPECT_EQ(field->AsLargeInt(), 123);
  // -92233720368547758.07 at scale 2 is raw -9223372036854775807, one above INT64_MIN.
  field->SetAsString(Dec("-92233720368547758.07"));
  std::int64_t raw = 0;
  ASSERT_TRUE(field->GetRawValue(raw));
  EXPECT_EQ(raw, -9223372036854775807LL);
  field->SetAsCurrency(TCurrency{12345678});  // 1234.5678 rounds to two places
  field->GetRawValue(raw);
  // 1234.5678 rounded to two places is 1234.57, raw 123457.
  EXPECT_EQ(raw, 123457);
  TBcd bcd;
  Int64ToBcd(3, bcd, 1005);  // 1.005
  field->SetAsBCD(bcd);
  field->GetRawValue(raw);
  // 1.005 rounded to two places is 1.01, raw 101: the half rounds up.
  EXPECT_EQ(raw, 101);
  // The limits are in ten-thousandths: 0 to 100. 100.00 is accepted, 100.01 raises, and the field
  // keeps 100.
  field->SetMinValue(TCurrency{0});
  field->SetMaxValue(TCurrency{1000000});
  field->SetAsCurrency(TCurrency{1000000});
  EXPECT_TRUE(RaisedBy<EDatabaseError>([&] { field->SetAsCurrency(TCurrency{1000100}); }).Caught);
  EXPECT_EQ(field->AsString(), Dec("100"));
  // An empty text makes the BCD field null.
  field->SetAsString("");
  EXPECT_TRUE(field->IsNull());
}

// A currency field shows its exact value in the currency format, rounded to
// the currency decimals; its edit text is the exact value, so that an edit
// left as it is writes back what was there.
struct CurrencyTextCase {
  // The column to edit, an optional value written first, and the expected display and edit texts.
  const char* Column;
  const char* Set;  // a value written first, or nullptr for the stored one
  const char* Display;
  const char* Edit;
};

class CurrencyTexts : public EditedFields, public ::testing::WithParamInterface<CurrencyTextCase> {};

TEST_P(CurrencyTexts, ShowTheExactValueAndReadBackTheEditText) {
  // The format settings hold for this scope only. With NegCurrFormat 1 a negative value shows as
  // "-$1.25".
  TFormatSettings settings;
  settings.CurrencyString = "$";
  settings.NegCurrFormat = 1;
  const TFormatSettingsScope scope(settings);
  const CurrencyTextCase& c = GetParam();
  auto* field = dynamic_cast<TFIBBCDField*>(Edited().FieldByName(c.Column));
  ASSERT_NE(field, nullptr);
  field->SetCurrency(true);
  if (c.Set != nullptr) field->SetAsString(c.Set);
  std::int64_t before = 0, after = 0;
  ASSERT_TRUE(field->GetRawValue(before));
  EXPECT_EQ(field->DisplayText(), c.Display);
  EXPECT_EQ(field->Text(), c.Edit);
  // Writing the edit text back must leave the raw value as it was.
  field->SetText(field->Text());
  ASSERT_TRUE(field->GetRawValue(after));
  EXPECT_EQ(after, before);
}

// N184's display rounds to two decimals (".1234" shows ".12"), while its edit text keeps all four.
// -0.005 shows as -$0.01 but edits as "-0.005", and "3" edits as "3.00" at N182's scale.
INSTANTIATE_TEST_SUITE_P(
    Values, CurrencyTexts,
    ::testing::Values(CurrencyTextCase{"N182", nullptr, "$12,345,678,901,234,567.89", "12345678901234567.89"},
                      CurrencyTextCase{"N184", nullptr, "$900,000,000,000,000.12", "900000000000000.1234"},
                      CurrencyTextCase{"N184", "-0.005", "-$0.01", "-0.005"},
                      CurrencyTextCase{"N182", "-1.25", "-$1.25", "-1.25"},
                      CurrencyTextCase{"N182", "3", "$3.00", "3.00"}));

// N92 has scale 2, so writes are rounded to two decimals: 2.345678 becomes 2.35.
TEST_F(EditedFields, FloatFieldRoundsToItsColumnScale) {
  TFIBDataSet& data = Edited();
  auto* field = dynamic_cast<TFIBFloatField*>(data.FieldByName("N92"));
  ASSERT_NE(field, nullptr);
  field->SetAsFloat(2.345678);
  EXPECT_DOUBLE_EQ(field->AsFloat(), 2.35);
  field->SetAsFloat(1.005);
  // The expectation for 1.005 comes from the same RoundFraction helper rather than from a literal.
  EXPECT_DOUBLE_EQ(field->AsFloat(), RoundFraction(1.005, 2));
  // With rounding turned off, the written double is stored as it is.
  field->SetRoundByScale(false);
  field->SetAsFloat(2.345678);
  EXPECT_DOUBLE_EQ(field->AsFloat(), 2.345678);
  // D is DOUBLE PRECISION, which has no scale, so nothing rounds it.
  auto* plain = dynamic_cast<TFIBFloatField*>(data.FieldByName("D"));
  plain->SetAsFloat(2.345678);
  EXPECT_DOUBLE_EQ(plain->AsFloat(), 2.345678);
}

TEST_F(EditedFields, EmptyTextIsStoredAsNullWhenAsked) {
  TFIBDataSet& data = Edited();
  auto* field = dynamic_cast<TFIBStringField*>(data.FieldByName("V20"));
  ASSERT_NE(field, nullptr);
  // V20 stores an empty text as null unless EmptyStrToNull is turned off.
  EXPECT_TRUE(field->EmptyStrToNull());
  field->SetAsString("");
  EXPECT_TRUE(field->IsNull());
  field->SetEmptyStrToNull(false);
  field->SetAsString("");
  EXPECT_FALSE(field->IsNull());
  EXPECT_EQ(field->AsString(), "");
  // A text longer than V20's column is cut short.
  field->SetAsString(RU("очень длинный текст больше двадцати"));
  EXPECT_EQ(field->AsString(), RU("очень длинный текст"));
  // While the edit is open, the record counts as one pending, modified update.
  EXPECT_EQ(data.PendingUpdateCount(), 1);
  EXPECT_EQ(data.UpdateStatus(), usModified);
  // Cancel restores the cached record: V20 gets its old text back, and N182, never written, keeps
  // its value.
  data.Cancel();
  EXPECT_EQ(field->AsString(), RU("Ёлка"));
  EXPECT_EQ(data.FieldByName("N182")->AsString(), Dec("12345678901234567.89"));
}

// Writes go through check-edit-state: browsing (42), an edit that lost its
// update text (46), an insert that lost its insert text (44).
TEST_F(EditedFields, WritesOutsideAnAllowedEditAreRefused) {
  // Both statements are set so that Edit and Insert succeed. Each is cleared only after its state
  // has been entered.
  TFIBDataSet& data = Types();
  data.UpdateSQL().SetText("update TYPES set I = ?I where ID = ?OLD_ID");
  data.InsertSQL().SetText("insert into TYPES (ID) values (?ID)");
  data.Open();
  // write returns the client error code raised by an integer write to I.
  const auto write = [&] { return ClientErrorOf([&] { data.FieldByName("I")->SetAsInteger(1); }); };
  EXPECT_EQ(write(), ceNotInEditMode);
  data.Edit();
  data.UpdateSQL().Clear();
  EXPECT_EQ(write(), ceCannotUpdate);
  data.Cancel();
  data.Insert();
  data.InsertSQL().Clear();
  EXPECT_EQ(write(), ceCannotInsert);
  data.Cancel();
}

// A float field over a plain memory dataset has no column behind it.
TEST(FloatFieldOutsideTheDataset, FloatWithUnknownScaleIsNotRounded) {
  TMemoryDataSet data(nullptr);
  data.FieldDefs().Add("X", ftFloat);
  // The field has no owner; it is detached at the end, after the dataset is closed.
  TFIBFloatField field(nullptr);
  field.SetFieldName("X");
  field.SetDataSet(&data);
  data.Open();
  data.Append();
  field.SetAsFloat(1.2345);
  EXPECT_DOUBLE_EQ(field.AsFloat(), 1.2345);
  // FieldColumnScale reports 100 here, yet SetAsFloat above stored 1.2345 unrounded.
  EXPECT_EQ(FieldColumnScale(&field), 100);
  data.Cancel();
  data.Close();
  field.SetDataSet(nullptr);
}

}  // namespace
