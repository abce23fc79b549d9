/*
 * Tests for the SQL text helpers. They cover finding the table a statement writes, reading FROM
 * items and aliases, reading ORDER BY fields, finding the column compared with a parameter, and
 * renaming question-mark parameters. Most groups are table- or parameter-driven, and each case
 * prints only its name or text when it fails. The last suite checks that a query's blank and "No
 * Action" answers follow every kind of edit to its SQL lines, including edits inside an update
 * bracket.
 */
#include "dbaccess/sql/sql_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "dbaccess/statement/query.h"
#include "framework/core/component/strings.h"

namespace {

using Names = std::vector<std::string>;

// ---- The written table ------------------------------------------------------------

TEST(ModifyTableName, IsTheTableTheStatementWrites) {
  // Table is the expected written table. It is empty for statements that write none: a select, a
  // procedure call, or an empty text.
  struct {
    const char* Text;
    const char* Table;
  } cases[] = {
      {"insert into phones (a) values (1)", "PHONES"},
      {"INSERT INTO \"My Table\"(a) values (1)", "My Table"},
      {"insert into \"Say \"\"hi\"\"\" values (1)", "Say \"hi\""},
      {"update phones set a = 1", "PHONES"},
      {"delete from phones where a = 1", "PHONES"},
      {"/* note */ delete\r\nfrom\r\nphones", "PHONES"},
      {"update or insert into phones (a) values (1) matching (a)", "PHONES"},
      {"select * from t where note = ' update x '", ""},
      {"select a from t where x in (select b from u) /* insert into */", ""},
      {"execute procedure delete_all", ""},
      {"", ""},
  };
  // Streaming the text names the failing case. The cases expect unquoted names upper-cased and
  // quoted names without quotes, with doubled quotes collapsed ("Say ""hi""" gives Say "hi").
  // Keywords inside literals, comments or subqueries do not count.
  for (const auto& c : cases) EXPECT_EQ(ModifyTableName(c.Text, false), c.Table) << c.Text;
  // With the flag true, a leading blank and an upper-case update still give T.
  EXPECT_EQ(ModifyTableName(" UPDATE T SET A = 1", true), "T");
}

// Unlike ModifyTableName, a quoted name keeps its quotes here ("My T" stays quoted), while
// unquoted names are upper-cased and aliases dropped.
TEST(StatementTables, AreTheWrittenTableOrTheFromTables) {
  // For a writing statement the result is just the written table.
  EXPECT_EQ(StatementTables("update t set a = 1"), Names{"T"});
  EXPECT_EQ(StatementTables("select * from a x, b where x.k = b.k"), (Names{"A", "B"}));
  EXPECT_EQ(StatementTables("select * from \"My T\" m join u on u.k = m.k"), (Names{"\"My T\"", "U"}));
  // The $ is part of the name, so the whole word is read as one table.
  EXPECT_EQ(StatementTables("select 1 from rdb$database"), Names{"RDB$DATABASE"});
}

// ---- FROM items and aliases ---------------------------------------------------------------

struct ItemsCase {
  // Name doubles as the generated test name through the lambda below, so it holds only letters,
  // digits and underscores.
  const char* Name;
  std::string Text;
  Names Items;
};

// gtest uses this to print just the case name when a parameter fails, instead of dumping the
// struct's bytes.
void PrintTo(const ItemsCase& c, std::ostream* os) { *os << c.Name; }

class FromItemsOf : public testing::TestWithParam<ItemsCase> {};

// Each item is the upper-cased table followed by its alias, with AS dropped and ON or USING
// conditions cut off.
TEST_P(FromItemsOf, Text) { EXPECT_EQ(FromItems(GetParam().Text), GetParam().Items); }

// A derived table in parentheses is left out entirely, while the plain tables around it remain.
// Commas inside comments do not split the list, and blank text or a statement without FROM gives
// no items.
INSTANTIATE_TEST_SUITE_P(
    Texts, FromItemsOf,
    testing::Values(
        ItemsCase{"Blank", " \r\n", {}}, ItemsCase{"NoFrom", "update t set a = 1", {}},
        ItemsCase{
            "CommaList", "select * from phones p, streets s where p.s = s.id", {"PHONES P", "STREETS S"}},
        ItemsCase{"AsRemoved", "select * from phones as p", {"PHONES P"}},
        ItemsCase{"Joins", "select * from phones as p left outer join streets s on s.id = p.street_id "
                  "inner join houses h on (h.id = p.house_id and h.x = 1), towns",
                  {"PHONES P", "STREETS S", "HOUSES H", "TOWNS"}},
        ItemsCase{"JoinUsing", "select * from a join b using (k, l) join c on c.k = a.k", {"A", "B", "C"}},
        ItemsCase{"DerivedTableLeftOut", "select * from t, (select * from u, v) d, w order by 1", {"T", "W"}},
        ItemsCase{"QuotedNames", "select * from \"My Table\" \"m\", \"Other\"",
                  {"\"My Table\" \"m\"", "\"Other\""}},
        ItemsCase{"CommentsIgnored", "select * from t /* , x */ -- , y\r\n, u", {"T", "U"}}),
    [](const testing::TestParamInfo<ItemsCase>& info) { return info.param.Name; });

// The whole alias word is compared, so "h" does not match "ph". A word that is no alias comes back
// unchanged.
TEST(TableOfAlias, ComparesTheWholeAliasWord) {
  const std::string sql = "select * from phones ph, persons p where p.id = ph.person_id";
  EXPECT_EQ(TableOfAlias(sql, "p"), "PERSONS");
  EXPECT_EQ(TableOfAlias(sql, "PH"), "PHONES");
  EXPECT_EQ(TableOfAlias(sql, "h"), "h");
  // A table listed without alias is returned as the given text, not upper-cased.
  EXPECT_EQ(TableOfAlias(sql, "phones"), "phones");  // a table without alias names itself
  EXPECT_EQ(TableOfAlias("select * from phones, persons p", "phones"), "phones");
}

// A quoted alias matches only when quoted the same way. Unquoted "o" reads as O and so misses "o",
// while unquoted d reads as D and so finds the quoted "D".
TEST(TableOfAlias, QuotedAliasesCompareExactly) {
  const std::string sql = "select * from \"Orgs\" \"o\", divs \"D\"";
  EXPECT_EQ(TableOfAlias(sql, "\"o\""), "\"Orgs\"");
  EXPECT_EQ(TableOfAlias(sql, "o"), "o");  // unquoted o is O
  EXPECT_EQ(TableOfAlias(sql, "d"), "DIVS");
}

// Only the part before the point is looked up. A point inside a quoted column name stays as is,
// and text with no point or an unknown alias is returned unchanged.
TEST(QualifyByTable, ReplacesTheAliasBeforeThePoint) {
  const std::string sql = "select * from phones ph join streets s on s.id = ph.street_id";
  EXPECT_EQ(QualifyByTable(sql, "ph.NAME"), "PHONES.NAME");
  EXPECT_EQ(QualifyByTable(sql, "s.\"Name.X\""), "STREETS.\"Name.X\"");
  EXPECT_EQ(QualifyByTable(sql, "NAME"), "NAME");
  EXPECT_EQ(QualifyByTable(sql, "x.NAME"), "x.NAME");
}

// ---- ORDER BY -------------------------------------------------------------------------

struct OrderCase {
  const char* Name;
  std::string Text;
  // Each pair is the field text and whether it sorts ascending.
  std::vector<std::pair<std::string, bool>> Fields;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.Name; }

class OrderByOf : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderByOf, Text) {
  std::vector<std::pair<std::string, bool>> got;
  // Flattening to pairs lets EXPECT_EQ compare and print the whole list at once.
  for (const TOrderByField& f : OrderByFields(GetParam().Text)) got.emplace_back(f.Name, f.Ascending);
  EXPECT_EQ(got, GetParam().Fields);
}

// The cases expect several rules. Unquoted names are upper-cased and quotes removed; blanks around
// a point close up. Expression tokens are joined with single blanks. COLLATE and NULLS clauses and
// anything from ROWS on are dropped. Position numbers are kept as text. Only the outermost ORDER
// BY counts, and direction words must be whole words, so DESCRIPTION stays a field.
INSTANTIATE_TEST_SUITE_P(
    Texts, OrderByOf,
    testing::Values(
        OrderCase{"None", "select a from t", {}},
        OrderCase{"Plain", "select a from t order by a, b desc", {{"A", true}, {"B", false}}},
        OrderCase{"Qualified", "select a from t order by p.name asc, p . street",
                  {{"P.NAME", true}, {"P.STREET", true}}},
        OrderCase{"QuotesRemoved", "select a from t order by \"My Col\" descending, p.\"x\"",
                  {{"My Col", false}, {"P.x", true}}},
        OrderCase{"DirectionWordsAreWholeWords", "select a from t order by description, ascii_code, collated",
                  {{"DESCRIPTION", true}, {"ASCII_CODE", true}, {"COLLATED", true}}},
        OrderCase{"Collate", "select a from t order by name collate pxw_cyrl desc, b",
                  {{"NAME", false}, {"B", true}}},
        OrderCase{"Nulls", "select a from t order by a nulls last", {{"A", true}}},
        OrderCase{"Expression", "select a from t order by upper(name) desc", {{"UPPER ( NAME )", false}}},
        OrderCase{"Positions", "select a, b from t union select c, d from u order by 2, 1 desc",
                  {{"2", true}, {"1", false}}},
        OrderCase{"SubqueryOrderIgnored", "select a from (select b from u order by b) x", {}},
        OrderCase{"OuterOrderAfterSubquery", "select a from (select b from u order by b) x order by a",
                  {{"A", true}}},
        OrderCase{"OrderInLiteral", "select a from t where s = 'order by x'", {}},
        OrderCase{"OrderInComment", "select a from t -- order by x\n", {}},
        OrderCase{"RowsEndTheList", "select a from t order by a rows 5", {{"A", true}}},
        OrderCase{
            "LineBreaks", "select a\r\nfrom t\r\norder by\r\n  a,\r\n  b\r\n", {{"A", true}, {"B", true}}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.Name; });

// ---- Parameters and their columns -----------------------------------------------------------

TEST(ColumnBeforeParam, IsTheColumnComparedWithTheParameter) {
  // Column is the expected text as written in the statement, not upper-cased; it is empty when the
  // parameter is not found.
  struct {
    const char* Text;
    const char* Param;
    const char* Column;
  } cases[] = {
      {"select * from t where id = :id", "ID", "id"},
      {"select * from t where t.id=:ID and name = :name", "NAME", "name"},
      {"select * from t where t.id=:ID and name = :name", "id", "t.id"},
      {"select * from t where id = ?id", "ID", "id"},
      {"select * from t where p.\"My Id\" >= :x", "X", "p.\"My Id\""},
      {"select * from t where s = ':id' /* :id */ and id = :id", "ID", "id"},
      {"select * from t where id = :id2", "ID", ""},
      {"select * from t where id = :\"my id\"", "my id", "id"},
      {"select * from t where a in (select b from u where u.k = :k)", "K", "u.k"},
      {"select * from t", "ID", ""},
      {"select * from t where x = 1", "", ""},
  };
  // A parameter matches only as a whole name, so :id2 is not ID. Unquoted names compare regardless
  // of case, and a quoted parameter is given without its quotes. The ? prefix works like the
  // colon. Occurrences in literals and comments are skipped, so the third :id in its case is the
  // one found.
  for (const auto& c : cases) EXPECT_EQ(ColumnBeforeParam(c.Text, c.Param), c.Column) << c.Text;
}

// ---- Question marks as named parameters ---------------------------------------------------

struct MarksCase {
  const char* Text;
  const char* Named;
};

class QuestionMarksOf : public ::testing::TestWithParam<MarksCase> {};

// Marks are named with the given prefix and numbered from 0 in order. Marks inside string literals
// (including doubled quotes), quoted identifiers and comments are not counted and stay as they
// are.
TEST_P(QuestionMarksOf, OnlyThoseOfTheCodeAreNamed) {
  EXPECT_EQ(NameQuestionMarks(GetParam().Text, "Param"), GetParam().Named);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuestionMarksOf,
    ::testing::Values(
        MarksCase{"select * from t where a = ? and b = ?", "select * from t where a = :Param0 and b = :Param1"},
        MarksCase{"insert into t (a, s) values (?, 'what?')", "insert into t (a, s) values (:Param0, 'what?')"},
        MarksCase{"select \"Why?\" from t where x=?", "select \"Why?\" from t where x=:Param0"},
        MarksCase{"update t set a=? /* or ? */ where b=? -- and ?\nand c=?",
                  "update t set a=:Param0 /* or ? */ where b=:Param1 -- and ?\nand c=:Param2"},
        MarksCase{"select 'it''s ?' from t where a=?", "select 'it''s ?' from t where a=:Param0"},
        MarksCase{"select 1 from t", "select 1 from t"}));


// A statement keeps whether its text is blank or "No Action" between
// questions (a dataset asks on every edit and post); every way of changing
// the text must be seen by the next question.
struct TTextKindCase {
  // Title is also the generated test name.
  const char* Title;
  std::function<void(TFIBQuery&)> Change;
  bool Blank;
  bool NoAction;
};

std::ostream& operator<<(std::ostream& os, const TTextKindCase& c) { return os << c.Title; }

class StatementTextKind : public ::testing::TestWithParam<TTextKindCase> {};

TEST_P(StatementTextKind, FollowsEveryChangeOfTheText) {
  const TTextKindCase& c = GetParam();
  // The three starting texts give each possible earlier answer (neither, blank, no action), so an
  // answer kept from before the change would fail in at least one of them.
  for (const char* before : {"update T set A = 1", "  ", " no action"}) {
    TFIBQuery query(nullptr);
    query.SQL().SetText(before);
    // Asked once, so that a kept answer would be the old text's.
    (void)query.SQLIsBlank();
    (void)query.SQLIsNoAction();
    // Queries are made before the change so that any cached answer belongs to the old text.
    c.Change(query);
    EXPECT_EQ(query.SQLIsBlank(), c.Blank) << before;
    EXPECT_EQ(query.SQLIsNoAction(), c.NoAction) << before;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StatementTextKind,
    ::testing::Values(
        TTextKindCase{"SetText", [](TFIBQuery& q) { q.SQL().SetText("delete from T"); }, false, false},
        TTextKindCase{"SetTextBlank", [](TFIBQuery& q) { q.SQL().SetText(" \r\n\t"); }, true, false},
        TTextKindCase{"SetTextNoAction", [](TFIBQuery& q) { q.SQL().SetText("No Action"); }, false, true},
        TTextKindCase{"Clear", [](TFIBQuery& q) { q.SQL().Clear(); }, true, false},
        TTextKindCase{"ClearThenAdd",
                      [](TFIBQuery& q) {
                        TStrings& sql = q.SQL();
                        sql.Clear();
                        // Case and trailing blanks do not matter for the no-action check.
                        sql.Add("NO ACTION  ");
                      },
                      false, true},
        TTextKindCase{"FirstLineReplaced",
                      [](TFIBQuery& q) {
                        TStrings& sql = q.SQL();
                        sql.SetText("x");
                        // Replacing a line in place must also drop a kept answer, not only SetText
                        // and Clear.
                        sql.SetStrings(0, "   ");
                      },
                      true, false},
        TTextKindCase{"InsideAnUpdateBracket",
                      [](TFIBQuery& q) {
                        TStrings& sql = q.SQL();
                        // Inside BeginUpdate/EndUpdate the answer must still be right once the
                        // bracket closes.
                        sql.BeginUpdate();
                        sql.Clear();
                        sql.Add("select 1 from RDB$DATABASE");
                        sql.EndUpdate();
                      },
                      false, false},
        TTextKindCase{"AskedWithinTheBracket",
                      [](TFIBQuery& q) {
                        // A question asked mid-bracket sees the cleared text, and the answer must
                        // not stick after the later Add and EndUpdate.
                        TStrings& sql = q.SQL();
                        sql.BeginUpdate();
                        sql.Clear();
                        // A question here sees the text half made.
                        EXPECT_TRUE(q.SQLIsBlank());
                        sql.Add("no action");
                        sql.EndUpdate();
                      },
                      false, true}),
    [](const auto& info) { return std::string(info.param.Title); });

}  // namespace
