/*
 * Tests for identifier quoting and the SQL word list. NeedsQuotes decides from the name's
 * characters and reserved words, and FormatIdentifier applies that decision per dialect: dialect 1
 * upper-cases and trims, while dialect 3 quotes what needs it. FormatIdentifierUpper upper-cases
 * plain names first, and IsSqlWord does the word lookup itself.
 */
#include "dbaccess/sql/sql_words.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "framework/core/text/text.h"
#include "tests/dbaccess/printable.h"

namespace {

struct TQuoteCase {
  const char* Name;
  bool AllowLower;
  bool Needs;
};

// Printable shows non-printing bytes readably. The "lower" suffix tells apart the two Name cases
// that differ only in the flag.
void PrintTo(const TQuoteCase& c, std::ostream* os) {
  *os << '"' << Printable(c.Name) << '"' << (c.AllowLower ? " lower" : "");
}

class NeedsQuotesTest : public ::testing::TestWithParam<TQuoteCase> {};

TEST_P(NeedsQuotesTest, Decides) {
  const TQuoteCase& c = GetParam();
  EXPECT_EQ(NeedsQuotes(c.Name, c.AllowLower), c.Needs) << c.Name << " allowLower=" << c.AllowLower;
}

// A reserved word needs quotes in any case; adding a letter ("ORDERS") makes it plain. A leading
// digit, lower case (unless allowed), a blank or a quote character needs quotes, while $, #, % and
// _ do not. An empty name needs none. The words from the function and type lists count as reserved
// too.
INSTANTIATE_TEST_SUITE_P(Names, NeedsQuotesTest,
                         ::testing::Values(TQuoteCase{"ORDER", false, true},  // reserved word
                                           TQuoteCase{"ORDERS", false, false},
                                           TQuoteCase{"1ABC", false, true},  // begins with a digit
                                           TQuoteCase{"A1", false, false},   // second character a digit
                                           TQuoteCase{"Name", false, true},  // lower case
                                           TQuoteCase{"Name", true, false},
                                           TQuoteCase{"order", true, true},  // a word in any case
                                           TQuoteCase{"", false, false}, TQuoteCase{"\"X\"", false, true},
                                           TQuoteCase{"MY FIELD", false, true},
                                           TQuoteCase{"CITY$#%_", false, false},
                                           TQuoteCase{"\xC8\xCC\xDF", false, true},  // Cyrillic letters
                                           TQuoteCase{"GEN_ID", false, true},        // from the function list
                                           TQuoteCase{"BIGINT", false, true},        // from the type list
                                           TQuoteCase{"FREE_IT", false, true},       // the last keyword
                                           TQuoteCase{"ACTIVE", false, true}));      // the first keyword

struct TFormatCase {
  int Dialect;
  const char* Name;
  const char* Formatted;
};

void PrintTo(const TFormatCase& c, std::ostream* os) {
  *os << "dialect " << c.Dialect << " \"" << c.Name << '"';
}

class FormatIdentifierTest : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(FormatIdentifierTest, QuotesWhatNeedsQuotes) {
  const TFormatCase& c = GetParam();
  EXPECT_EQ(FormatIdentifier(c.Dialect, c.Name), c.Formatted);
}

// In dialect 1 the name is trimmed and upper-cased and never quoted, even a reserved word. In
// dialect 3, mixed case and reserved words are quoted with inner quotes doubled. An already quoted
// name is kept, and an empty one stays empty.
INSTANTIATE_TEST_SUITE_P(Names, FormatIdentifierTest,
                         ::testing::Values(TFormatCase{1, " name ", "NAME"}, TFormatCase{1, "order", "ORDER"},
                                           TFormatCase{3, "NAME", "NAME"}, TFormatCase{3, "Name", "\"Name\""},
                                           TFormatCase{3, "ORDER", "\"ORDER\""}, TFormatCase{3, "", ""},
                                           TFormatCase{3, "My\"Field",
                                                       "\"My\"\"Field\""},  // inner quotes doubled
                                           TFormatCase{3, "\"Quoted\"", "\"Quoted\""}));  // already quoted

class FormatIdentifierUpperTest : public ::testing::TestWithParam<TFormatCase> {};

// With lower case allowed, a plain lower name is simply upper-cased. A name that would still need
// quotes keeps its own case inside quotes, and dialect 1 upper-cases a reserved word without
// quoting.
TEST_P(FormatIdentifierUpperTest, UpperCasesPlainNames) {
  const TFormatCase& c = GetParam();
  EXPECT_EQ(FormatIdentifierUpper(c.Dialect, c.Name, true), c.Formatted);
}

INSTANTIATE_TEST_SUITE_P(Names, FormatIdentifierUpperTest,
                         ::testing::Values(TFormatCase{3, "name", "NAME"},
                                           TFormatCase{3, "order", "\"order\""},
                                           TFormatCase{1, "order", "ORDER"},
                                           TFormatCase{3, "my field", "\"my field\""},
                                           TFormatCase{3, "\"x\"", "\"x\""}, TFormatCase{3, "", ""}));

// Without lower case allowed, a mixed-case name is quoted as is rather than upper-cased.
TEST(FormatIdentifierUpper, WithoutLowerCaseAllowedMixedCaseIsQuoted) {
  EXPECT_EQ(FormatIdentifierUpper(3, "Name", false), "\"Name\"");
  EXPECT_EQ(FormatIdentifierUpper(3, "NAME", false), "NAME");
}

// The lookup is of whole words regardless of case, so a longer word such as SELECTED and the empty
// string are not found.
TEST(SqlWords, LookupIgnoresCase) {
  EXPECT_TRUE(IsSqlWord("select"));
  EXPECT_TRUE(IsSqlWord("CSTRING"));
  EXPECT_FALSE(IsSqlWord("SELECTED"));
  EXPECT_FALSE(IsSqlWord(""));
}

}  // namespace
