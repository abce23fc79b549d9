/*
 * Tests a filter-expression compiler and evaluator against TPeople, an in-memory source of six
 * people rows. Most cases pair a filter text and case options with either the comma-joined ids of
 * the rows it accepts or the EDatabaseError message raised when the text is compiled. Compiling
 * happens in the TFilterExpression constructor and asks the source for each field by name. Each
 * later Accepts or Evaluate reads fields of whatever row TPeople::Current points at, and Passing
 * moves that cursor. Other tests cover errors raised row by row, number reading under different
 * format settings, the field cache, the value type and a nesting-depth limit.
 */
#include "dbaccess/filter/filter_expression.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dbaccess/util/helpers.h"
#include "framework/core/text/datetime.h"
#include "framework/core/base/exceptions.h"
#include "framework/core/text/format_settings.h"
#include "framework/core/text/text.h"
#include "framework/core/base/variant.h"
#include "tests/support/raised.h"

namespace {

// A small table of people with one current row: the record source the
// expressions read. Field names are found without regard to ASCII case; a
// blob column cannot be filtered.
class TPeople : public TFilterRecordSource {
 public:
  // AddRow writes cells by position, so the order of Columns must match the argument order of
  // AddRow. Passing relies on column 0 holding the integer id. The rows are added with ids 1 to 6
  // in order.
  TPeople() {
    Columns = {"ID", "NAME", "CITY", "AGE", "PRICE", "RATE", "BORN", "ACTIVE", "PHONE", "NOTE", "PHOTO"};
    // Row 1 is the only row whose BORN has a time of day, and the date tests rely on that. The
    // tests read PRICE 125000 as 12.5 and 72500 as 7.25.
    AddRow(1, "Иванов", "Тулво", 30, 125000, 1.5, Stamp(1950, 3, 15, 10, 30), true, "2", "100%");
    // Row 2 has a Null AGE and a lower-case name, which the Null-ordering and case tests use.
    AddRow(2, "иванова", "Кельворск", Null(), 0, 0.25, Stamp(1985, 12, 1), false, "1", "a_b");
    AddRow(3, "Ёлкин", Null(), 45, 1000000, -2, Null(), Null(), Null(), "50% off*");
    // Row 4's PHONE "12-34" cannot be read as a number, which the evaluation-error and AND
    // short-circuit cases depend on.
    AddRow(4, "O'Brien", "Тулво", 18, 72500, 1e3, Stamp(2001, 7, 4), true, "12-34", "*");
    // Row 5 has a Null NAME but an empty CITY, so CITY = '' matches here while CITY IS NULL
    // matches only row 3.
    AddRow(5, Null(), "", 70, 0, 0, Stamp(1930, 1, 1), false, "5", Null());
    AddRow(6, "Smith", "London", 30, 0, 0, Stamp(1999, 2, 28), false, "6", "axb");
  }

  // Does a linear search that ignores ASCII case and returns the column index, or -1 when no
  // column matches. Every call counts in Lookups, so tests can check how often the expression asks
  // for a name.
  int FindField(std::string_view name) override {
    ++Lookups;
    for (std::size_t i = 0; i < Columns.size(); ++i)
      if (SameText(Columns[i], name)) return static_cast<int>(i);
    return -1;
  }
  // Refuses only the column named PHOTO. The index must be one that FindField returned.
  bool IsFilterable(int field) override { return Columns[static_cast<std::size_t>(field)] != "PHOTO"; }
  // Decides the type from the column's name, not from the stored values. ID, AGE, PRICE and RATE
  // fall through to Number.
  TFilterType FieldType(int field) override {
    const std::string& name = Columns[static_cast<std::size_t>(field)];
    if (name == "NAME" || name == "CITY" || name == "PHONE" || name == "NOTE") return TFilterType::Text;
    if (name == "BORN") return TFilterType::Date;
    if (name == "ACTIVE") return TFilterType::Boolean;
    if (name == "PHOTO") return TFilterType::Unknown;
    return TFilterType::Number;
  }
  // Copies the cell of row Current into the caller's value. Current must be below Rows.size().
  void ReadField(int field, TFilterValue& value) override {
    value = Rows[Current][static_cast<std::size_t>(field)];
  }

  // The ids of the rows the expression accepts, e.g. "1,4".
  std::string Passing(TFilterExpression& expression) {
    std::string ids;
    // Runs Current over every row and leaves it equal to Rows.size(), so a later direct Accepts or
    // Evaluate needs Current set back first.
    for (Current = 0; Current < Rows.size(); ++Current) {
      if (!expression.Accepts()) continue;
      if (!ids.empty()) ids += ',';
      ids += std::to_string(Rows[Current][0].Integer());
    }
    return ids;
  }

  // Kept public so tests can rename or reorder columns, move the cursor and read the lookup count.
  std::vector<std::string> Columns;
  std::vector<std::vector<TFilterValue>> Rows;
  std::size_t Current = 0;
  int Lookups = 0;

 private:
  // Tag type for a Null cell. Passing Null() to AddRow makes the matching Set overload call
  // SetNull.
  struct TNull {};
  static TNull Null() { return {}; }
  // Adds the encoded time of day to the encoded date. With the default hour and minute the value
  // is midnight of that day.
  static TDateTime Stamp(int y, int m, int d, int h = 0, int n = 0) {
    return EncodeDate(y, m, d) + EncodeTime(h, n, 0, 0);
  }

  // Set overloads are picked by the argument's static type. A string literal goes through RU into
  // SetString, and bool goes to SetBoolean.
  static void Set(TFilterValue& v, TNull) { v.SetNull(); }
  static void Set(TFilterValue& v, int i) { v.SetInteger(i); }
  static void Set(TFilterValue& v, double d) { v.SetFloat(d); }
  static void Set(TFilterValue& v, bool b) { v.SetBoolean(b); }
  static void Set(TFilterValue& v, const char* utf8) { v.SetString(RU(utf8)); }

  // Columns that can hold Null take template parameters so each argument can be a value or Null().
  // PRICE and RATE have fixed types and are never Null.
  template <class Name, class City, class Age, class Born, class Active, class Phone, class Note>
  void AddRow(int id, Name name, City city, Age age, std::int64_t price, double rate, Born born,
              Active active, Phone phone, Note note) {
    // Sized to Columns so every index up to PHOTO exists before the cells are set.
    std::vector<TFilterValue> row(Columns.size());
    row[0].SetInteger(id);
    Set(row[1], name);
    Set(row[2], city);
    Set(row[3], age);
    row[4].SetCurrency(TCurrency{price});
    row[5].SetFloat(rate);
    // A stamp goes through SetDate so BORN keeps the Date kind. Null() is caught at compile time
    // because no Set overload takes a TDateTime.
    if constexpr (std::is_same_v<Born, TNull>)
      row[6].SetNull();
    else
      row[6].SetDate(born);
    Set(row[7], active);
    Set(row[8], phone);
    Set(row[9], note);
    // Every row gets the same PHOTO bytes. Expressions never read them because IsFilterable
    // refuses the column.
    row[10].SetString("\x01\x02");
    Rows.push_back(std::move(row));
  }
};

// Bit flags. Exact is zero, which keeps the defaults of OptionsFor: case-sensitive with partial
// compare on.
enum TCaseOptions : unsigned { Exact = 0, IgnoreCase = 1, NoPartial = 2 };

// Maps the flags onto the options and also supplies the LIKE matcher and the text-to-date
// converter. The FilterEvaluation tests show that options without these still compile but fail
// when a record is tested.
TFilterExpressionOptions OptionsFor(unsigned options) {
  TFilterExpressionOptions result;
  result.CaseInsensitive = (options & IgnoreCase) != 0;
  result.PartialCompare = (options & NoPartial) == 0;
  result.Like = MatchesPercent;
  result.DateFromText = StrToDateWithFormat;
  return result;
}

// ---- Which records pass ------------------------------------------------------

struct TPassCase {
  const char* Text;  // UTF-8
  // A combination of TCaseOptions bits.
  unsigned Options;
  const char* Expected;  // ids of the passing rows
};

// Google Test prints each parameter with this, so a failing case shows its text and flags.
void PrintTo(const TPassCase& c, std::ostream* os) {
  *os << c.Text << (c.Options & IgnoreCase ? " [ignore case]" : "")
      << (c.Options & NoPartial ? " [no partial]" : "");
}

class FilterPasses : public testing::TestWithParam<TPassCase> {
 protected:
  // Russian format settings stay active for each case. The expected ids show that date texts such
  // as '04.07.2001' are read day first (row 4 is 4 July 2001).
  TFormatSettingsScope FSettings{TFormatSettings::Russian()};
};

TEST_P(FilterPasses, ExactlyTheExpectedRecords) {
  const TPassCase& c = GetParam();
  TPeople people;
  // The constructor compiles the text, so a compile error would surface here rather than in
  // Passing.
  TFilterExpression expression(people, RU(c.Text), OptionsFor(c.Options));
  EXPECT_EQ(people.Passing(expression), c.Expected);
}

// Constants may stand on either side. A text constant beside a number is read as a number, so ID =
// '3' matches row 3. Decimals are read with '.', and 12.5 matches row 1's PRICE.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, FilterPasses,
    testing::Values(TPassCase{"ID = 3", Exact, "3"}, TPassCase{"id = 3", Exact, "3"},
                    TPassCase{"[ID] = 3", Exact, "3"}, TPassCase{"3 = ID", Exact, "3"},
                    TPassCase{"ID <> 3", Exact, "1,2,4,5,6"}, TPassCase{"ID = '3'", Exact, "3"},
                    TPassCase{"PRICE = 12.5", Exact, "1"}, TPassCase{"PRICE > 7.25", Exact, "1,3"},
                    TPassCase{"RATE = 1.5", Exact, "1"}, TPassCase{"RATE > 1E2", Exact, "4"},
                    TPassCase{"RATE = -2", Exact, "3"}, TPassCase{"RATE < .5", Exact, "2,3,5,6"},
                    TPassCase{"ACTIVE", Exact, "1,4"}, TPassCase{"ACTIVE = True", Exact, "1,4"},
                    TPassCase{"ACTIVE = FALSE", Exact, "2,5,6"}, TPassCase{"NAME = 'O''Brien'", Exact, "4"},
                    TPassCase{"NAME = 'Smith' AND ID = 6", Exact, "6"}));

// A Null orders before every value. For AGE > 29, row 2's Null AGE fails, leaving rows 1, 3, 5 and
// 6 (ages 30, 45, 70 and 30). For -AGE < -40, the Null stays Null after negation and so passes,
// giving rows 2, 3 and 5.
INSTANTIATE_TEST_SUITE_P(
    Nulls, FilterPasses,
    testing::Values(TPassCase{"NAME IS NULL", Exact, "5"}, TPassCase{"NAME is not null", Exact, "1,2,3,4,6"},
                    TPassCase{"NAME = NULL", Exact, "5"}, TPassCase{"NULL = NAME", Exact, "5"},
                    TPassCase{"NAME <> NULL", Exact, "1,2,3,4,6"},
                    TPassCase{"(NAME Is Null)", Exact, "5"},  // as the grid writes it
                    TPassCase{"NOT (NAME Is Null)", Exact, "1,2,3,4,6"},
                    // a Null differs from every value and orders before it, as
                    // the grid's criteria order it
                    TPassCase{"NAME <> 'Smith'", Exact, "1,2,3,4,5"}, TPassCase{"AGE > 29", Exact, "1,3,5,6"},
                    TPassCase{"AGE < 31", Exact, "1,2,4,6"},
                    TPassCase{"AGE <= 30 OR AGE >= 30", Exact, "1,2,3,4,5,6"},
                    TPassCase{"AGE >= 18", Exact, "1,3,4,5,6"}, TPassCase{"NOT (AGE < 31)", Exact, "3,5"},
                    TPassCase{"-AGE < -40", Exact, "2,3,5"}, TPassCase{"NAME < 'Ж'", Exact, "3,4,5,6"},
                    // two Nulls are equal
                    TPassCase{"PHONE = CITY", Exact, "3"}, TPassCase{"PHONE >= CITY", Exact, "3,5"},
                    TPassCase{"PHONE > CITY", Exact, "5"}, TPassCase{"NAME LIKE NOTE", Exact, "5"},
                    TPassCase{"((PHONE >= '1') OR (PHONE Is Null))", Exact, "1,2,3,4,5,6"},
                    TPassCase{"CITY = ''", Exact, "5"},
                    // functions and arithmetic of a Null give Null instead of failing
                    TPassCase{"UPPER(NAME) <> 'X'", Exact, "1,2,3,4,5,6"},
                    TPassCase{"YEAR(BORN) > 0", Exact, "1,2,4,5,6"},
                    TPassCase{"AGE + 1 > 0", Exact, "1,3,4,5,6"}, TPassCase{"TRIM(CITY) IS NULL", Exact, "3"},
                    // a Null truth value counts as false
                    TPassCase{"NOT ACTIVE", Exact, "2,3,5,6"},
                    TPassCase{"ACTIVE OR ID = 3", Exact, "1,3,4"}));

// AND binds tighter than OR and NOT tighter than AND. AGE = 18 OR AGE = 30 AND CITY = 'London'
// groups as 18, or (30 and London), giving rows 4 and 6. Division chains from the left: 18 / 2 / 3
// = 3 holds, but 30 / 2 / 3 = 5 does not.
INSTANTIATE_TEST_SUITE_P(
    Precedence, FilterPasses,
    testing::Values(TPassCase{"AGE = 18 OR AGE = 30 AND CITY = 'London'", Exact, "4,6"},
                    TPassCase{"(AGE = 18 OR AGE = 30) AND CITY = 'London'", Exact, "6"},
                    TPassCase{"NOT AGE = 30", Exact, "2,3,4,5"},
                    TPassCase{"NOT AGE = 30 AND ID < 4", Exact, "2,3"},
                    TPassCase{"NOT NOT ACTIVE", Exact, "1,4"}, TPassCase{"AGE + 5 * 2 = 40", Exact, "1,6"},
                    TPassCase{"(AGE + 5) * 2 = 70", Exact, "1,6"},
                    TPassCase{"AGE - 10 - 5 = 15", Exact, "1,6"}, TPassCase{"AGE / 2 / 3 = 3", Exact, "4"},
                    TPassCase{"-AGE > -40", Exact, "1,4,6"}, TPassCase{"-AGE * 2 = -60", Exact, "1,6"},
                    TPassCase{"ID*2=ID+ID", Exact, "1,2,3,4,5,6"},
                    // AND tests its right side only after a true left side:
                    // PHONE = 2 cannot read "12-34" as a number
                    TPassCase{"ID <> 4 AND PHONE = 2", Exact, "1"}));

// IgnoreCase folds Cyrillic as well as Latin letters, yet Ё and Е stay different. CITY IN with
// lower-case constants matches rows 1, 4 and 6 only when case is ignored.
INSTANTIATE_TEST_SUITE_P(
    TextAndCase, FilterPasses,
    testing::Values(
        TPassCase{"NAME = 'Иванов'", Exact, "1"}, TPassCase{"NAME = 'ИВАНОВ'", Exact, ""},
        TPassCase{"NAME = 'ИВАНОВ'", IgnoreCase, "1"}, TPassCase{"NAME = 'иванов'", IgnoreCase, "1"},
        TPassCase{"NAME = 'ёлкин'", IgnoreCase, "3"}, TPassCase{"NAME = 'ёлкин'", Exact, ""},
        TPassCase{"NAME = 'Елкин'", IgnoreCase, ""},  // Ё is its own letter for equality
        TPassCase{"CITY IN ('тулво', 'london')", IgnoreCase, "1,4,6"},
        TPassCase{"CITY IN ('тулво', 'london')", Exact, ""}, TPassCase{"NAME > 'иванов'", IgnoreCase, "2"},
        TPassCase{"NAME > 'Ж'", Exact, "1,2"}, TPassCase{"UPPER(NAME) = 'ИВАНОВА'", Exact, "2"},
        TPassCase{"LOWER(CITY) = 'тулво'", Exact, "1,4"}, TPassCase{"CITY + '!' = 'London!'", Exact, "6"}));

// A trailing '*' on a text constant turns = and <> into a prefix compare on either side, unless
// NoPartial is set. NOTE = '50% off*' still matches row 3 under NoPartial because the stored text
// is equal to the constant.
INSTANTIATE_TEST_SUITE_P(
    PartialCompare, FilterPasses,
    testing::Values(TPassCase{"NAME = 'Ив*'", Exact, "1"}, TPassCase{"NAME = 'ив*'", IgnoreCase, "1,2"},
                    TPassCase{"NAME <> 'Ив*'", Exact, "2,3,4,5,6"}, TPassCase{"'Ив*' = NAME", Exact, "1"},
                    TPassCase{"NAME = 'Ив*'", NoPartial, ""}, TPassCase{"NOTE = '50% off*'", NoPartial, "3"},
                    TPassCase{"NOTE = '50% off*'", Exact, "3"}, TPassCase{"NOTE = '50%*'", Exact, "3"},
                    TPassCase{"NOTE = '*'", Exact, "4"},        // a lone "*" is itself
                    TPassCase{"NAME LIKE 'Ив*'", Exact, ""}));  // not for LIKE

// LIKE uses the MatchesPercent matcher from OptionsFor, where '%' is the wildcard. A Null never
// matches, so NAME LIKE '%' leaves out row 5. AGE LIKE '4%' reads row 3's 45 as text.
INSTANTIATE_TEST_SUITE_P(
    Like, FilterPasses,
    testing::Values(
        TPassCase{"NAME LIKE 'Иван%'", Exact, "1"}, TPassCase{"NAME LIKE 'иван%'", IgnoreCase, "1,2"},
        TPassCase{"NAME LIKE '%И%'", IgnoreCase, "1,2,3"}, TPassCase{"NAME LIKE 'Smith%'", Exact, "6"},
        TPassCase{"NAME LIKE '%'", Exact, "1,2,3,4,6"},
        // the data's own "%", "_", "*" and "?" are plain characters
        TPassCase{"NOTE LIKE '100%'", Exact, "1"}, TPassCase{"NOTE LIKE 'a_b'", Exact, "2"},
        TPassCase{"NOTE LIKE 'a?b'", Exact, ""}, TPassCase{"NOTE LIKE '%*'", Exact, "3,4"},
        TPassCase{"NOTE LIKE '%\\%'", Exact, ""}, TPassCase{"NOTE LIKE '50%off%'", Exact, "3"},
        TPassCase{"AGE LIKE '4%'", Exact, "3"}, TPassCase{"NOT (NOTE LIKE 'a%')", Exact, "1,3,4,5"}));

// List items may be expressions worked out per row. AGE IN (ID * 15, ID + 14) matches row 3 (3 *
// 15 = 45) and row 4 (4 + 14 = 18).
INSTANTIATE_TEST_SUITE_P(In, FilterPasses,
                         testing::Values(TPassCase{"ID IN (1, 3, 5)", Exact, "1,3,5"},
                                         TPassCase{"ID IN (2)", Exact, "2"},
                                         TPassCase{"PHONE IN ('1', '2')", Exact, "1,2"},
                                         TPassCase{"ID IN ('4', 6)", Exact, "4,6"},
                                         TPassCase{"AGE IN (18, 70)", Exact, "4,5"},
                                         TPassCase{"AGE IN (ID * 15, ID + 14)", Exact, "3,4"},
                                         TPassCase{"NOT (ID IN (1,2,3))", Exact, "4,5,6"}));

// A date text means midnight, so BORN = '15.03.1950' misses row 1's 10:30 until DATE strips the
// time. DATE with a format first reads '07.04.2001' as 4 July. SUBSTRING starts at 1, treats 0
// like 1 and gives '' past the end. Its start and length may also come as one text '2,3'.
INSTANTIATE_TEST_SUITE_P(
    DatesAndFunctions, FilterPasses,
    testing::Values(
        TPassCase{"BORN < '01.01.1960'", Exact, "1,3,5"}, TPassCase{"BORN = '04.07.2001'", Exact, "4"},
        TPassCase{"BORN = '15.03.1950'", Exact, ""},  // it has a time of day
        TPassCase{"BORN = '15.03.1950 10:30'", Exact, "1"},
        TPassCase{"DATE(BORN) = '15.03.1950'", Exact, "1"},
        TPassCase{"BORN = DATE('mm/dd/yyyy', '07.04.2001')", Exact, "4"},
        TPassCase{"YEAR(BORN) = 1985", Exact, "2"}, TPassCase{"MONTH(BORN) = 7", Exact, "4"},
        TPassCase{"DAY(BORN) = 28", Exact, "6"}, TPassCase{"HOUR(BORN) = 10", Exact, "1"},
        TPassCase{"MINUTE(BORN) = 30", Exact, "1"}, TPassCase{"SECOND(BORN) = 0", Exact, "1,2,4,5,6"},
        TPassCase{"YEAR('01.02.2003') = 2003", Exact, "1,2,3,4,5,6"},
        TPassCase{"BORN > '01.01.1960'", Exact, "2,4,6"}, TPassCase{"BORN < GETDATE()", Exact, "1,2,3,4,5,6"},
        TPassCase{"SUBSTRING(NAME, 2, 3) = 'mit'", Exact, "6"},
        TPassCase{"SUBSTRING(NAME, '2,3') = 'mit'", Exact, "6"},
        TPassCase{"SUBSTRING(NAME, 4) = 'th'", Exact, "6"},
        TPassCase{"SUBSTRING(NAME, 0, 2) = 'Sm'", Exact, "6"},
        TPassCase{"SUBSTRING(NAME, 9, 2) = ''", Exact, "1,2,3,4,6"},
        TPassCase{"TRIM('  x ') + TRIMLEFT(' y ') + TRIMRIGHT(' z ') = 'xy  z'", Exact, "1,2,3,4,5,6"},
        TPassCase{"upper(substring(city, 1, 1)) = 'Т'", Exact, "1,4"}));

// Text constants beside other kinds, read as those kinds when compiled.
INSTANTIATE_TEST_SUITE_P(
    Types, FilterPasses,
    testing::Values(TPassCase{"AGE IN ('18', 70)", Exact, "4,5"}, TPassCase{"'45' = AGE", Exact, "3"},
                    TPassCase{"ACTIVE = 'true'", Exact, "1,4"},
                    TPassCase{"NOT 'False' AND ID = 2", Exact, "2"}, TPassCase{"AGE + '1' = 19", Exact, "4"},
                    TPassCase{"-'45' = -AGE", Exact, "3"}, TPassCase{"BORN + 1 > '04.07.2001'", Exact, "4"},
                    TPassCase{"BORN - 1 < '01.01.1930'", Exact, "3,5"},
                    TPassCase{"BORN - BORN = 0", Exact, "1,2,4,5,6"},
                    TPassCase{"GETDATE() - BORN > 365 * 70", Exact, "1,5"},
                    TPassCase{"SUBSTRING(NAME, '2', 3) = 'mit'", Exact, "6"},
                    // a text from a record meets a number record by record
                    TPassCase{"ID < 3 AND PHONE = 3 - ID", Exact, "1,2"}));

// ---- IN lists have no fixed length --------------------------------------------

TEST(FilterInList, TakesMoreThanFiftyOneValues) {
  // Builds 100 unmatched ids plus 6 and 2, so the list holds 102 items and only rows 2 and 6 pass.
  std::string text = "ID IN (";
  for (int i = 100; i < 200; ++i) text += std::to_string(i) + ", ";
  text += "6, 2)";
  TPeople people;
  TFilterExpression expression(people, text, OptionsFor(Exact));
  EXPECT_EQ(people.Passing(expression), "2,6");
}

// ---- Mistakes in the text -------------------------------------------------------

struct TErrorCase {
  const char* Text;
  const char* Message;
};

// Prints only the text, which names the failing case.
void PrintTo(const TErrorCase& c, std::ostream* os) { *os << c.Text; }

class FilterRejects : public testing::TestWithParam<TErrorCase> {};

TEST_P(FilterRejects, WithTheMessageWhenCompiled) {
  const TErrorCase& c = GetParam();
  TPeople people;
  // The expression is built inside the lambda, so the expected error must come from compiling
  // alone, before any record is read.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] {
              TFilterExpression expression(people, c.Text, OptionsFor(Exact));
            }),
            c.Message);
}

// A comparison does not chain, so ID = ID = ID is refused after its first comparison. Inside
// brackets a doubled ']' is part of the name, which leaves '[NAME]] = 1' unclosed. NULL may appear
// only as an operand of '=' or '<>', never inside arithmetic or an IN list.
INSTANTIATE_TEST_SUITE_P(
    Syntax, FilterRejects,
    testing::Values(TErrorCase{"", "Expression expected but nothing found"},
                    TErrorCase{"ID = ", "Expression expected but nothing found"},
                    TErrorCase{"ID = )", "Expression expected but ')' found"},
                    TErrorCase{"NAME = 'abc", "Unterminated string constant"},
                    TErrorCase{"NAME = 'a''", "Unterminated string constant"},
                    TErrorCase{"[NAME = 1", "Unterminated field name"},
                    TErrorCase{"[NAME]] = 1", "Unterminated field name"},
                    TErrorCase{"NAME # 1", "Invalid filter expression character: '#'"},
                    TErrorCase{"ID = 1 2", "Filter expression incorrectly terminated"},
                    TErrorCase{"ID = ID = ID", "Filter expression incorrectly terminated"},
                    // "," never separates decimals, whatever the format settings
                    TErrorCase{"RATE = 1,5", "Filter expression incorrectly terminated"},
                    TErrorCase{"(ID = 1", "')' expected but nothing found"},
                    TErrorCase{"ID IN ()", "IN predicate list may not be empty"},
                    TErrorCase{"ID IN 1", "'(' expected but '1' found"},
                    TErrorCase{"ID IN (1, 2", "')' or ',' expected but nothing found"},
                    TErrorCase{"ID IN (1 2)", "')' or ',' expected but '2' found"},
                    TErrorCase{"ID IS 5", "'NULL' expected but '5' found"},
                    TErrorCase{"ID > NULL", "NULL only allowed with '=' and '<>'"},
                    TErrorCase{"NULL", "NULL only allowed with '=' and '<>'"},
                    TErrorCase{"ID + NULL = 1", "NULL only allowed with '=' and '<>'"},
                    TErrorCase{"ID IN (NULL)", "NULL only allowed with '=' and '<>'"},
                    TErrorCase{"ID = 1E999", "Constant out of range"},
                    TErrorCase{"SUM(ID) > 1", "Aggregate expressions not allowed in filters"},
                    TErrorCase{"count(ID) > 1", "Aggregate expressions not allowed in filters"},
                    TErrorCase{"FOO(ID) = 1", "Expression expected but 'FOO' found"},
                    TErrorCase{"YEAR() = 1", "Expression expected but ')' found"},
                    TErrorCase{"YEAR(BORN, 1) = 1", "')' expected but ',' found"},
                    TErrorCase{"SUBSTRING(NAME) = 'a'", "Expression expected but ')' found"},
                    TErrorCase{"SUBSTRING(NAME, 1 2) = 'a'", "')' or ',' expected but '2' found"},
                    TErrorCase{"GETDATE(1) > 0", "')' expected but '1' found"}));

// Kinds that can never meet are refused when the text is compiled, not
// found out record by record (or never, when no record reaches the test).
INSTANTIATE_TEST_SUITE_P(
    Types, FilterRejects,
    testing::Values(TErrorCase{"AGE = 'old'", "Type mismatch in expression"},
                    TErrorCase{"ID = 5 OR AGE > 'old'", "Type mismatch in expression"},
                    TErrorCase{"'old' <> AGE", "Type mismatch in expression"},
                    TErrorCase{"BORN < 'yesterday'", "Type mismatch in expression"},
                    TErrorCase{"BORN = '31.02.2000'", "Type mismatch in expression"},
                    TErrorCase{"ACTIVE = 'maybe'", "Type mismatch in expression"},
                    TErrorCase{"ACTIVE = 1", "Type mismatch in expression"},
                    TErrorCase{"ACTIVE < BORN", "Type mismatch in expression"},
                    TErrorCase{"ID IN (1, 'two')", "Type mismatch in expression"},
                    TErrorCase{"ACTIVE IN (True, 0)", "Type mismatch in expression"},
                    TErrorCase{"AGE + 'x' > 1", "Type mismatch in expression"},
                    TErrorCase{"ACTIVE + 1 = 2", "Type mismatch in expression"},
                    TErrorCase{"BORN + BORN > 0", "Type mismatch in expression"},
                    TErrorCase{"1 - BORN > 0", "Type mismatch in expression"},
                    TErrorCase{"BORN * 2 > 0", "Type mismatch in expression"},
                    TErrorCase{"-ACTIVE = 1", "Type mismatch in expression"},
                    TErrorCase{"-BORN < 0", "Type mismatch in expression"},
                    TErrorCase{"-'x' < 0", "Type mismatch in expression"},
                    TErrorCase{"NOT AGE", "Type mismatch in expression"},
                    TErrorCase{"AGE AND ACTIVE", "Type mismatch in expression"},
                    TErrorCase{"ACTIVE OR BORN", "Type mismatch in expression"},
                    TErrorCase{"ACTIVE OR 'perhaps'", "Type mismatch in expression"},
                    TErrorCase{"YEAR(ACTIVE) = 1", "Type mismatch in expression"},
                    TErrorCase{"MONTH('soon') = 1", "Type mismatch in expression"},
                    TErrorCase{"DATE('later') = 1", "Type mismatch in expression"},
                    TErrorCase{"SUBSTRING(NAME, 'a,2') = 'x'", "Type mismatch in expression"},
                    TErrorCase{"SUBSTRING(NAME, '1,b') = 'x'", "Type mismatch in expression"},
                    TErrorCase{"SUBSTRING(NAME, BORN, 2) = 'x'", "Type mismatch in expression"},
                    TErrorCase{"SUBSTRING(NAME, 1, 'two') = 'x'", "Type mismatch in expression"}));

// Bracketed names report their text with each doubled ']' reduced to one, as in 'a]b]'. PHOTO is
// refused while compiling even behind ID = 1 OR.
INSTANTIATE_TEST_SUITE_P(Fields, FilterRejects,
                         testing::Values(TErrorCase{"UNKNOWN = 1", "Field 'UNKNOWN' not found"},
                                         TErrorCase{"[Home phone] = 1", "Field 'Home phone' not found"},
                                         TErrorCase{"[a]]b]]] = 1", "Field 'a]b]' not found"},
                                         TErrorCase{"ID = 1 OR PHOTO IS NULL",
                                                    "Field 'PHOTO' cannot be used in a filter expression"}));

// ---- Errors while a record is tested ------------------------------------------------

TEST(FilterEvaluation, TimeCompilesButFailsOnTheFirstRecord) {
  TPeople people;
  // TIME compiles without error, but the test expects every evaluation to raise, starting with row
  // 1.
  TFilterExpression expression(people, "TIME(BORN) > 0", OptionsFor(Exact));
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { expression.Accepts(); }), "Expression expected but TIME found");
}

TEST(FilterEvaluation, LikeAndDateTextNeedTheCreatorsRoutines) {
  TPeople people;
  // Default options carry no LIKE matcher and no date converter. Both texts still compile, and the
  // failure comes only from Accepts.
  TFilterExpressionOptions options;  // no matcher, no date converter
  TFilterExpression like(people, "NAME LIKE 'a%'", options);
  TFilterExpression date(people, "BORN = DATE('dd.mm.yyyy', '01.01.2000')", options);
  for (TFilterExpression* expression : {&like, &date}) {
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { expression->Accepts(); }),
              "Incorrectly formed filter expression") << expression->Text();
  }
}

// After a record raises, the next record must still be tested from a clean state.
TEST(FilterEvaluation, TextThatIsNoNumberRaisesAndTheNextRecordStartsAfresh) {
  TFormatSettingsScope settings(TFormatSettings::Russian());
  TPeople people;
  TFilterExpression expression(people, "PHONE = 2", OptionsFor(Exact));
  // Indexes 3 and 0 are rows 4 and 1. Row 4's "12-34" raises a cast error, while row 1's "2"
  // equals 2.
  people.Current = 3;  // "12-34"
  EXPECT_THROW(expression.Accepts(), EVariantTypeCastError);
  people.Current = 0;  // "2"
  EXPECT_TRUE(expression.Accepts());
}

// DATE(x) is the whole day number; compared with a date text it still
// means that day, whatever the time of day.
TEST(FilterEvaluation, DateGivesTheWholeDayNumber) {
  TFormatSettingsScope settings(TFormatSettings::Russian());
  TPeople people;
  TFilterExpression expression(people, "DATE(BORN)", OptionsFor(Exact));
  // Evaluate returns the value for the row at Current, here 0, so it is row 1's 15.03.1950 10:30.
  const TFilterValue& day = expression.Evaluate();
  ASSERT_EQ(day.Kind(), TFilterValueKind::Integer);
  // The Integer kind holds exactly the day number EncodeDate gives, without the 10:30 part.
  EXPECT_EQ(day.Integer(), static_cast<std::int64_t>(EncodeDate(1950, 3, 15)));
  // DATE(BORN) < BORN holds only when BORN has a time of day, so only row 1 passes both parts.
  TFilterExpression sameDay(people, "DATE(BORN) = '15.03.1950' AND DATE(BORN) < BORN", OptionsFor(Exact));
  EXPECT_EQ(people.Passing(sameDay), "1");
}

TEST(FilterEvaluation, DivisionByZeroRaises) {
  TPeople people;
  // Row 1 has ID - 1 = 0, so the very first Accepts divides AGE by zero.
  TFilterExpression expression(people, "AGE / (ID - 1) > 0", OptionsFor(Exact));
  EXPECT_THROW(expression.Accepts(), EZeroDivide);
}

TEST(FilterEvaluation, ValueOfANonBooleanExpression) {
  TPeople people;
  // Row 1's AGE is 30, and 30 * 2 + 0.5 = 60.5. The 0.5 makes the result a Float.
  TFilterExpression expression(people, "AGE * 2 + 0.5", OptionsFor(Exact));
  const TFilterValue& value = expression.Evaluate();
  ASSERT_EQ(value.Kind(), TFilterValueKind::Float);
  EXPECT_EQ(value.Float(), 60.5);
  EXPECT_EQ(value.ToVariant().AsDouble(), 60.5);
}

// ---- Numbers read the same under any format settings --------------------------------

TEST(FilterNumbers, DecimalPointWhateverTheFormatSettings) {
  // The same text must pass rows 1 (RATE 1.5) and 4 (PRICE 7.25) whether the settings use ',' or
  // '.' as their decimal separator.
  for (const char separator : {',', '.'}) {
    TFormatSettings settings = TFormatSettings::Russian();
    settings.DecimalSeparator = separator;
    TFormatSettingsScope scope(settings);
    TPeople people;
    TFilterExpression expression(people, "RATE = 1.5 OR PRICE = 7.25", OptionsFor(Exact));
    EXPECT_EQ(people.Passing(expression), "1,4") << separator;
  }
}

// ---- Field lookups ---------------------------------------------------------------------

TEST(FilterFields, EachNameIsLookedUpOnceWhenCompiled) {
  TPeople people;
  // AGE appears twice and NAME once (once in brackets), yet there are only two lookups: one per
  // distinct name.
  TFilterExpression expression(people, "AGE > 1 AND AGE < 100 AND [NAME] IS NOT NULL", OptionsFor(Exact));
  EXPECT_EQ(people.Lookups, 2);
  EXPECT_EQ(people.Passing(expression), "1,3,4,6");
  // Testing all six rows adds no lookups, so fields are read by their cached index.
  EXPECT_EQ(people.Lookups, 2);
}

TEST(FilterFields, ClearedCacheLooksFieldsUpAgainByName) {
  TPeople people;
  TFilterExpression expression(people, "CITY = 'London'", OptionsFor(Exact));
  // The source's fields are rebuilt in another order.
  std::swap(people.Columns[2], people.Columns[3]);
  for (auto& row : people.Rows) std::swap(row[2], row[3]);
  expression.ClearFieldCache();
  EXPECT_EQ(people.Passing(expression), "6");
  // One lookup while compiling plus one after clearing gives 2.
  EXPECT_EQ(people.Lookups, 2);
}

TEST(FilterFields, FieldGoneAfterTheCacheWasClearedIsReported) {
  TPeople people;
  TFilterExpression expression(people, "CITY = 'London'", OptionsFor(Exact));
  // Renaming makes FindField return -1 for CITY. The error appears on the next Accepts, not when
  // the cache is cleared.
  people.Columns[2] = "TOWN";
  expression.ClearFieldCache();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { expression.Accepts(); }), "Field 'CITY' not found");
}

// ---- The value type ------------------------------------------------------------------

TEST(FilterValue, KeepsItsTextBufferAcrossKinds) {
  // Switching to an integer in between must not drop the text storage, and a shorter text reuses
  // the same buffer.
  TFilterValue value;
  value.SetString("a fairly long text that does not fit in place");
  const char* buffer = value.String().data();
  value.SetInteger(5);
  value.SetString("short");
  EXPECT_EQ(value.String().data(), buffer);
}

TEST(FilterValue, RoundTripsThroughVariant) {
  TFilterValue value;
  // Currency, Null and Date variants keep their kinds through Assign. The test expects an array
  // variant to raise a cast error.
  value.Assign(Variant(TCurrency{12345}));
  EXPECT_EQ(value.Kind(), TFilterValueKind::Currency);
  EXPECT_EQ(value.ToVariant().AsCurrency().Value, 12345);
  value.Assign(Variant());
  EXPECT_TRUE(value.IsNull());
  value.Assign(Variant::FromDate(2.5));
  EXPECT_EQ(value.Kind(), TFilterValueKind::Date);
  EXPECT_THROW(value.Assign(VarArrayOf({1, 2})), EVariantTypeCastError);
}

}  // namespace

// ---- Depth -------------------------------------------------------------------------

namespace {

// A count of zero or less gives an empty text.
std::string Repeat(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Texts nesting far beyond anything written by hand, each shaped to drive
// one recursion of the parser or of the compiled tree.
struct TDeepCase {
  const char* Name;
  std::string Text;
};

void PrintTo(const TDeepCase& c, std::ostream* os) { *os << c.Name; }

class FilterDepth : public testing::TestWithParam<TDeepCase> {};

// Each case must fail with the depth error while compiling rather than recurse Deep levels.
TEST_P(FilterDepth, TooDeepTextIsRefusedWhenCompiled) {
  TPeople people;
  EXPECT_EQ(MessageOf<EDatabaseError>([&] {
              TFilterExpression expression(people, GetParam().Text, OptionsFor(Exact));
            }),
            "Filter expression nested too deeply");
}

// Each Repeat in the cases below writes this many copies of its piece.
constexpr int Deep = 100000;

INSTANTIATE_TEST_SUITE_P(
    Filter, FilterDepth,
    testing::Values(TDeepCase{"Brackets", Repeat("(", Deep) + "ID = 1" + Repeat(")", Deep)},
                    TDeepCase{"UnclosedBrackets", Repeat("(", Deep)},
                    TDeepCase{"UnaryMinus", "ID = " + Repeat("-", Deep) + "1"},
                    TDeepCase{"UnaryMinusOfField", Repeat("-", Deep) + "ID = 1"},
                    TDeepCase{"Not", Repeat("NOT ", Deep) + "ACTIVE"},
                    TDeepCase{"Functions", Repeat("UPPER(", Deep) + "NAME" + Repeat(")", Deep) + " = 'A'"},
                    TDeepCase{"InLists", "ID IN (" + Repeat("ID + (", Deep) + "1" + Repeat(")", Deep) + ")"},
                    // No recursion while parsing, but a tree as deep as the chain
                    TDeepCase{"SumChain", "ID" + Repeat(" + 1", Deep) + " = 1"},
                    TDeepCase{"ProductChain", "ID" + Repeat(" * 1", Deep) + " = 1"}),
    [](const testing::TestParamInfo<TDeepCase>& info) { return std::string(info.param.Name); });

TEST(FilterDepthLimit, NestingUpToTheLimitIsEvaluated) {
  // Two levels below FilterExpressionMaxDepth, each text must still compile and evaluate.
  const int depth = FilterExpressionMaxDepth - 2;
  TPeople people;
  TFilterExpression brackets(people, Repeat("(", depth) + "ID = 3" + Repeat(")", depth), OptionsFor(Exact));
  EXPECT_EQ(people.Passing(brackets), "3");
  TFilterExpression nots(people, Repeat("NOT ", depth) + "(ID = 3)", OptionsFor(Exact));
  // An even number of NOTs cancels out and leaves ID = 3, while an odd number negates it.
  EXPECT_EQ(people.Passing(nots), depth % 2 == 0 ? "3" : "1,2,4,5,6");
  // ID plus depth ones equals 3 + depth only when ID is 3.
  TFilterExpression sum(people, "ID" + Repeat(" + 1", depth) + " = " + std::to_string(3 + depth),
                        OptionsFor(Exact));
  EXPECT_EQ(people.Passing(sum), "3");
}

// A long chain of OR (or AND) is one level however many terms it joins.
TEST(FilterDepthLimit, LongChainsOfOrAndAndAreFlat) {
  // Each text joins 20001 terms. Only ID = 6 can hold in the OR chain, and every row but 5 has a
  // NAME, so the AND chain passes only row 2.
  std::string ors = "ID = 6";
  std::string ands = "ID = 2";
  for (int i = 0; i < 20000; ++i) {
    ors += " OR ID = " + std::to_string(100 + i);
    ands += " AND NAME IS NOT NULL";
  }
  TPeople people;
  TFilterExpression anyOf(people, ors, OptionsFor(Exact));
  EXPECT_EQ(people.Passing(anyOf), "6");
  TFilterExpression allOf(people, ands, OptionsFor(Exact));
  EXPECT_EQ(people.Passing(allOf), "2");
}

}  // namespace
