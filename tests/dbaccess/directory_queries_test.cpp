// The directory program's two SELECT texts, run as the program runs them:
// the search condition is the one value given by position, which goes to
// the "where" macro at the end of the text.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dbaccess/client/errors.h"
#include "dbaccess/statement/query.h"
#include "framework/core/text/text.h"
#include "tests/dbaccess/connection_fixture.h"
#include "tests/support/raised.h"

namespace {

// The last line carries the search macro. When no value is given, the text after % (0=1) stands,
// so the query returns no rows.
const char* const HomeSelect[] = {"SELECT",          "    HOME_ID,", "    NAME,",       "    STREET_ID,",
                                  "    BUILD,",      "    CORP,",    "    APARTAMENT,", "    PHONE,",
                                  "    STREET_NAME", "FROM",         "    HOME_PHONES", "where",
                                  "   @@where%0=1@"};
// Same layout as HomeSelect, with the macro written in upper case; the test reads its parameter
// name back as "WHERE".
const char* const OrgSelect[] = {"SELECT",      "     ORG_ID,",        "     DIV_ID,", "     NAME,",
                                 "     SHORT,", "     DIVISION_NAME,", "     PHONE,",  "     STREET_NAME,",
                                 "     BUILD,", "     CORP",           "FROM",         "    ORG_PHONES  ",
                                 "where",       "  @@WHERE%0=1@"};

// One comparison of the search panel, as the program builds it: the box's
// text upper-cased between quotes, after "UPPER(column)" and the operator.
std::string Compare(std::string_view column, std::string_view op, std::string_view utf8Text) {
  // For example, Compare("PHONE", "=", "12345") gives "UPPER(PHONE) = '12345'". The text is
  // converted with RU and upper-cased, and quotes inside it are copied as they are, so one in the
  // search text ends the literal early.
  return "UPPER(" + std::string(column) + ") " + std::string(op) + " '" + AnsiUpperCase(RU(utf8Text)) + "'";
}
// Joins two comparisons with AND and a line break inside the SQL text.
std::string And(const std::string& a, const std::string& b) { return a + " AND \n\r" + b; }

// One search: a name for the trace, the macro's value, and the expected keys sorted and
// comma-joined.
struct SearchCase {
  const char* Name;
  std::string Condition;
  std::string Expected;
};

class DirectoryQueries : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    // Tables and rows are written through the fixture's own statements before the connection under
    // test is made; the queries then read under a read-only, read-committed transaction.
    CreateListingTables();
    // Homes 1 and 2 share the phone prefix 123, the street Ленина and house 7, so prefix searches
    // there find both, and Ленина with house 15 finds nothing. Organisation 1 has two divisions,
    // keyed 1/1 and 1/2.
    const char* homes[] = {
        "insert into HOME_PHONES values (1, 'Иванов Иван Иванович', 10, 7, 'а', 12, 12345, 'Ленина')",
        "insert into HOME_PHONES values (2, 'Иванова Анна', 10, 7, '', 3, 12399, 'Ленина')",
        "insert into HOME_PHONES values (3, 'Петров Пётр', 11, 15, '2', 40, 54321, 'Мира')",
        "insert into HOME_PHONES values (4, 'Сидорова Ёлка', 12, 7, null, 1, 23456, 'Садовая')",
        "insert into ORG_PHONES values (1, 1, 'Аптека \"Здоровье\"', 'ООО', 'Касса', 11111, 'Ленина', 5, '')",
        "insert into ORG_PHONES values (1, 2, 'Аптека \"Здоровье\"', 'ООО', 'Склад', 11112, 'Ленина', 5, '')",
        "insert into ORG_PHONES values (2, 1, 'Школа №5', 'МОУ', 'Директор', 22222, 'Мира', 9, 'б')",
    };
    for (const char* sql : homes) ExecuteSQL(RU(sql));
    MakeConnection(false);
    FTR->TRParams().SetText("read\nnowait\nrec_version\nread_committed");
    FDB->OpenConnection();
    FTR->StartTransaction();
  }

  TFIBQuery& NewQuery(const char* name, std::span<const char* const> lines) {
    // The form owns and frees the query, so the test never deletes it.
    auto* query = new TFIBQuery(&Form());  // owned by the form
    query->SetName(name);
    query->SetDatabase(FDB);
    query->SetTransaction(FTR);
    for (const char* line : lines) query->SQL().Add(line);
    return *query;
  }

  // Opens the query with the condition (or with none) and gives the key
  // columns of its rows, sorted.
  static std::string Keys(TFIBQuery& query, const std::string* condition, int keyColumns) {
    // Without a condition no value is set, and the macro's default text applies.
    if (condition != nullptr) query.SetParamValues({Variant(*condition)});
    query.ExecQuery();
    std::vector<std::string> keys;
    // An empty result leaves Eof set right after ExecQuery. Otherwise Fields is the first row, and
    // FetchNext gives each next row until it returns null.
    for (TFIBXSQLDA* row = query.Eof() ? nullptr : &query.Fields(); row != nullptr; row = query.FetchNext()) {
      std::string key = (*row)[0].AsString();
      // With two key columns a key reads ORG_ID/DIV_ID, for example "1/2".
      if (keyColumns == 2) key += "/" + (*row)[1].AsString();
      keys.push_back(key);
    }
    // Closing the cursor lets the same query run again with the next condition.
    query.CloseCursor();
    // The keys are sorted so the expectations don't depend on the order in which the server
    // returns rows.
    std::sort(keys.begin(), keys.end());
    std::string text;
    for (const std::string& key : keys) text += (text.empty() ? "" : ",") + key;
    return text;
  }
};

TEST_F(DirectoryQueries, ApartmentsBySearchCondition) {
  TFIBQuery& homes = NewQuery("fdsHomeSelect", HomeSelect);
  ASSERT_EQ(homes.Params().Count(), 1);
  // The macro is the query's only parameter.
  EXPECT_TRUE(homes.Params()[0].IsMacro());
  EXPECT_EQ(Keys(homes, nullptr, 1), "") << "the default condition 0=1 selects nothing";

  // "лен" is upper-cased before it is compared with UPPER(STREET_NAME), so it matches Ленина for
  // homes 1 and 2.
  const std::string street = Compare("STREET_NAME", "STARTING WITH", "лен");
  // Worked traces: "иванов" upper-cased is a prefix of both Иванов and Иванова, giving 1,2. The
  // five digits 12345 compared with = find home 1 only, while three digits with STARTING WITH find
  // homes 1 and 2.
  const SearchCase cases[] = {
      {"FivePhoneDigitsCompareEqual", Compare("PHONE", "=", "12345"), "1"},
      {"FewerPhoneDigitsArePrefix", Compare("PHONE", "STARTING WITH", "123"), "1,2"},
      {"StreetByCyrillicPrefix", street, "1,2"},
      {"StreetAndHouse", And(street, Compare("BUILD", "=", "7")), "1,2"},
      {"NameTypedInLowerCase", Compare("NAME", "STARTING WITH", "иванов"), "1,2"},
      {"NameWithYo", Compare("NAME", "STARTING WITH", "сидорова ёл"), "4"},
      {"ApartmentAlone", Compare("APARTAMENT", "=", "12"), "1"},
      {"PhoneAndApartment", And(Compare("PHONE", "=", "12399"), Compare("APARTAMENT", "=", "3")), "2"},
      {"NothingMatches", And(street, Compare("BUILD", "=", "15")), ""},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Keys(homes, &c.Condition, 1), c.Expected);
  }
  // The columns the grid binds, in the order of the text.
  const char* columns[] = {"HOME_ID", "NAME",       "STREET_ID", "BUILD",
                           "CORP",    "APARTAMENT", "PHONE",     "STREET_NAME"};
  ASSERT_EQ(homes.FieldCount(), 8);
  // The field names come back in the order of the select list.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(homes.Fields(i).Name(), columns[i]);
}

TEST_F(DirectoryQueries, OrganisationsBySearchCondition) {
  TFIBQuery& orgs = NewQuery("fdsOrgSelect", OrgSelect);
  ASSERT_EQ(orgs.Params().Count(), 1);
  EXPECT_EQ(orgs.Params()[0].Name(), "WHERE");
  EXPECT_EQ(Keys(orgs, nullptr, 2), "");

  const SearchCase cases[] = {
      {"NameContains", Compare("NAME", "CONTAINING", "здоров"), "1/1,1/2"},
      {"PhonePrefix", Compare("PHONE", "STARTING WITH", "1111"), "1/1,1/2"},
      {"StreetAndHouse", And(Compare("STREET_NAME", "STARTING WITH", "мира"), Compare("BUILD", "=", "9")),
       "2/1"},
      {"NameWithNumberSign", Compare("NAME", "CONTAINING", "№5"), "2/1"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Keys(orgs, &c.Condition, 2), c.Expected);
  }
  // Field indexes count from zero, so the fifth column of OrgSelect has index 4.
  EXPECT_EQ(orgs.FieldByName("DIVISION_NAME").Index(), 4);
}

TEST_F(DirectoryQueries, QuoteInTheSearchTextFailsTheSearchOnly) {
  TFIBQuery& orgs = NewQuery("fdsOrgSelect", OrgSelect);
  // The quote leaves a literal open in the text: it never reaches the server.
  const std::string condition = Compare("NAME", "CONTAINING", "o'brien");
  // The error is raised on the client as a parse error. The query is left closed, and a good
  // condition still runs afterwards.
  EXPECT_EQ(RaisedBy<EFIBClientError>([&] { Keys(orgs, &condition, 2); }).Code, ceSQLParseError);
  EXPECT_FALSE(orgs.Open());
  // The next search works again.
  const std::string good = Compare("PHONE", "=", "22222");
  EXPECT_EQ(Keys(orgs, &good, 2), "2/1");
}

}  // namespace
