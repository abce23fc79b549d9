/*
 * Checks the text, search, wildcard, string-list, date, component and small numeric helpers by
 * calling each with chosen inputs and comparing the results. Most tests stand alone. The date
 * tests share a fixture that keeps Russian format settings in force while each test runs. The
 * component tests build owner chains whose names and loading state the helpers read. Search
 * helpers return one-based positions, and 0 means nothing was found.
 */
#include "dbaccess/util/helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/core/component/component.h"
#include "framework/core/text/datetime.h"
#include "framework/core/text/format_settings.h"
#include "framework/core/component/strings.h"
#include "framework/core/text/text.h"
#include "tests/dbaccess/printable.h"

namespace {

// ---- Text ------------------------------------------------------------------

TEST(TextHelpers, BlankMeansOnlyControlCharactersAndSpaces) {
  // An empty text counts as blank, and so does one made only of spaces, tabs and line breaks.
  EXPECT_TRUE(IsBlankText(""));
  EXPECT_TRUE(IsBlankText(" \t\r\n"));
  EXPECT_FALSE(IsBlankText(" x "));
  EXPECT_FALSE(IsBlankText(RU("  я")));  // bytes above 127 are letters, not control codes
}

TEST(TextHelpers, TrimKeepsCyrillicLetters) {
  std::string s = RU(" \tЯ ");
  TrimInPlace(s);
  EXPECT_EQ(s, RU("Я"));
  std::string r = " a \r\n";
  TrimRightInPlace(r);
  EXPECT_EQ(r, " a");
  // TrimmedCLength gives the length without the trailing blanks, so "ab  \t" gives 2. A null
  // pointer is accepted and gives 0.
  EXPECT_EQ(TrimmedCLength("ab  \t"), 2u);
  EXPECT_EQ(TrimmedCLength(nullptr), 0u);
}

TEST(TextHelpers, TrimBoundsOfBlankTextIsAnEmptyRange) {
  int first = 0, last = 0;
  // The bounds are one-based and inclusive. In "  ab c " the 'a' is the third character and the
  // 'c' the sixth, so first becomes 3 and last becomes 6.
  TrimBounds("  ab c ", first, last);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 6);
  // For blank text, last ends one below first. The length, last - first + 1, is then 0 whatever
  // first holds.
  TrimBounds("   ", first, last);
  EXPECT_EQ(last - first + 1, 0);
}

TEST(TextHelpers, AsciiCaseFoldingLeavesOtherBytes) {
  // Only ASCII letters change case; the underscore and the Cyrillic byte pass through unchanged.
  EXPECT_EQ(AsciiUpper(RU("abc_я")), RU("ABC_я"));
  std::string s = RU("ABC_Я");
  AsciiLowerInPlace(s);
  EXPECT_EQ(s, RU("abc_Я"));
}

TEST(TextHelpers, NameValueSplitsAtTheFirstEquals) {
  std::string name, value;
  // Only the first '=' splits the line, and later ones stay in the value. A line without '=' is
  // all name, with an empty value.
  SplitNameValue("a=b=c", name, value);
  EXPECT_EQ(name, "a");
  EXPECT_EQ(value, "b=c");
  SplitNameValue("plain", name, value);
  EXPECT_EQ(name, "plain");
  EXPECT_EQ(value, "");
  EXPECT_EQ(ValueAfterEquals("x=1"), "1");
  EXPECT_EQ(ValueAfterEquals("x"), "");
}

TEST(TextHelpers, CopyIntoClampsToTheSource) {
  std::string dst = "old";
  // The start is one-based and the count is cut at the end of the source. From position 5 of
  // "abcdef" only "ef" remains, though 10 characters were asked for.
  CopyInto("abcdef", dst, 5, 10);
  EXPECT_EQ(dst, "ef");
  // A start past the end gives an empty result, and that result replaces what dst held before.
  CopyInto("abc", dst, 4, 1);
  EXPECT_EQ(dst, "");
}

struct TSameCase {
  const char* A;
  const char* B;
  bool Exact;
  bool Same;
};

// Lets gtest name a case in its output; the exact flag is shown only when it is set.
void PrintTo(const TSameCase& c, std::ostream* os) {
  *os << '"' << Printable(c.A) << "\" / \"" << Printable(c.B) << '"' << (c.Exact ? " exact" : "");
}

class SameTextAsciiTest : public ::testing::TestWithParam<TSameCase> {};

TEST_P(SameTextAsciiTest, OnlyLettersDifferingByCaseAreEqual) {
  const TSameCase& c = GetParam();
  // Passing Exact as true makes the comparison case-sensitive, so "Select" and "SELECT" then
  // differ.
  EXPECT_EQ(SameTextAscii(c.A, c.B, c.Exact), c.Same) << c.A << " / " << c.B;
}

// Pairs whose codes differ by 32 but are not both ASCII letters must not compare equal. A text
// does not match its own longer continuation, and two empty texts are equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameTextAsciiTest,
    ::testing::Values(TSameCase{"Select", "SELECT", false, true}, TSameCase{"Select", "SELECT", true, false},
                      TSameCase{"0", "P", false, false},  // 32 apart, not letters
                      TSameCase{"@", "`", false, false}, TSameCase{"[", "{", false, false},
                      TSameCase{"\xC0", "\xE0", false, false},  // Cyrillic А/а
                      TSameCase{"ab", "abc", false, false}, TSameCase{"", "", false, true}));

TEST(TextHelpers, SameWordComparesByLocaleWhenAsked) {
  // With the first argument true the words compare through the locale, so Cyrillic letters of
  // different case match; with false they do not. Texts of different length differ either way.
  EXPECT_TRUE(SameWord(true, RU("Ёлка"), RU("ЁЛКА")));
  EXPECT_FALSE(SameWord(false, RU("Ёлка"), RU("ЁЛКА")));
  EXPECT_FALSE(SameWord(true, "ab", "abc"));
  // IsInWordList compares with case, so "and" is not found among "OR" and "AND".
  EXPECT_TRUE(IsInWordList("AND", {"OR", "AND"}));
  EXPECT_FALSE(IsInWordList("and", {"OR", "AND"}));
}

// ---- Searching ---------------------------------------------------------------

TEST(SearchHelpers, PositionsAreOneBased) {
  // "Select " is seven characters long, so the Cyrillic word, found without regard to case, starts
  // at 8. An empty needle gives 0.
  EXPECT_EQ(PosNoCase(RU("где"), RU("Select ГДЕ")), 8);
  EXPECT_EQ(PosNoCase("", "abc"), 0);
  // PosFrom starts looking at the given position. From 2, the next "a" in "abca" is at 4, and a
  // start past the end gives 0.
  EXPECT_EQ(PosFrom("a", "abca", 2), 4);
  EXPECT_EQ(PosFrom("a", "abca", 5), 0);
  // PosEx also takes a window length. From position 2 with 3 characters it searches "bca" and
  // finds "ca" at 3.
  EXPECT_EQ(PosEx("ca", "abcabca", 2, 3), 3);
  EXPECT_EQ(PosEx("ca", "abcabca", 4, 3), 0);  // the window "abc" holds only half of the next "ca"
  // Gives the position of the first character of the text that belongs to the given set, or 0 if
  // none occurs.
  EXPECT_EQ(FirstPosOfAny(";,", "a,b;c"), 2);
  EXPECT_EQ(FirstPosOfAny(";", "abc"), 0);
}

TEST(SearchHelpers, WholeWordSkipsOccurrencesInsideOtherWords) {
  const char* delimiters = " \r\n(";
  // The "from" inside "fromage" is rejected because an 'a' follows it rather than a delimiter. The
  // next "from" starts at 16, after the 7 characters of "select " and the 8 of "fromage ". Case is
  // ignored, and the start or end of the text counts as a boundary.
  EXPECT_EQ(PosWholeWord("from", "select fromage from t", delimiters, delimiters), 16);
  EXPECT_EQ(PosWholeWord("FROM", "from t", delimiters, delimiters), 1);
  EXPECT_EQ(PosWholeWord("t", "from t", delimiters, delimiters), 6);
  EXPECT_EQ(PosWholeWord("from", "fromage", delimiters, delimiters), 0);
}

TEST(ReplaceHelpers, ReplaceAllKeepsTheTextsOwnCase) {
  EXPECT_EQ(ReplaceAll("a.b.c", ".", "::"), "a::b::c");
  // An empty search text leaves the text unchanged.
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  // The match ignores case, but the replacement is inserted exactly as given.
  EXPECT_EQ(ReplaceAllNoCase("Select x From t FROM", "from", "of"), "Select x of t of");
  EXPECT_EQ(ReplaceAllNoCase(RU("Улица улица"), RU("УЛИЦА"), "st"), "st st");
}

TEST(WordHelpers, WordsAreSeparatedByRunsOfDelimiters) {
  // A run of delimiters separates two words only once, and leading delimiters open no empty word.
  // So ",a,,b" has two words, and the second is "b". Word numbers are one-based; 0, or a number
  // past the count, gives an empty text.
  EXPECT_EQ(WordAt(2, ",a,,b", ","), "b");
  EXPECT_EQ(WordCount(",a,,b", ","), 2);
  EXPECT_EQ(WordAt(1, "whole", ","), "whole");
  EXPECT_EQ(WordAt(3, "a b", " "), "");
  EXPECT_EQ(WordAt(0, "a b", " "), "");
  EXPECT_EQ(WordCount("", ","), 0);
  // Different delimiter characters may be mixed within one run.
  EXPECT_EQ(WordCount(" ;a; b ;", " ;"), 2);
  EXPECT_EQ(WordAt(2, " ;a; b ;", " ;"), "b");
}

// ---- Wildcards -----------------------------------------------------------------

struct TMaskCase {
  // The data to test. A '*' or '?' in it is matched only by the same character in the mask.
  const char* Text;
  const char* Mask;
  bool Matches;
};

void PrintTo(const TMaskCase& c, std::ostream* os) { *os << '"' << c.Text << "\" ~ \"" << c.Mask << '"'; }

class MatchesMaskTest : public ::testing::TestWithParam<TMaskCase> {};

TEST_P(MatchesMaskTest, OnlyTheMasksWildcardsAreWild) {
  const TMaskCase& c = GetParam();
  EXPECT_EQ(MatchesMask(c.Text, c.Mask), c.Matches) << '"' << c.Text << "\" ~ \"" << c.Mask << '"';
}

// '*' matches any run of characters, including none, and '?' matches exactly one; every other mask
// character matches only itself. An empty mask matches only empty text.
INSTANTIATE_TEST_SUITE_P(Cases, MatchesMaskTest,
                         ::testing::Values(TMaskCase{"abc", "abc", true}, TMaskCase{"abc", "a*", true},
                                           TMaskCase{"abc", "a?c", true}, TMaskCase{"abc", "*c", true},
                                           TMaskCase{"abc", "*d", false}, TMaskCase{"abc", "*b*", true},
                                           TMaskCase{"", "*", true}, TMaskCase{"", "", true},
                                           TMaskCase{"a", "", false},
                                           TMaskCase{"mississippi", "m*iss*ppi", true},
                                           TMaskCase{"mississippi", "m*iss*x", false},
                                           // wildcards in the data are ordinary characters
                                           TMaskCase{"a*", "abc", false}, TMaskCase{"x?z", "xyz", false},
                                           TMaskCase{"a*c", "a?c", true}, TMaskCase{"*", "*", true},
                                           // a "?" next to a "*" still needs its character
                                           TMaskCase{"", "*?", false}, TMaskCase{"a", "*?", true},
                                           TMaskCase{"a", "?*?", false}, TMaskCase{"ab", "?*?", true},
                                           TMaskCase{"ab", "**?**", true}, TMaskCase{"", "?**", false}));

TEST(Wildcards, CompressingKeepsTheMasksMeaning) {
  EXPECT_EQ(CompressWildcards("a**b"), "a*b");
  EXPECT_EQ(CompressWildcards("*?"), "?*");
  EXPECT_EQ(CompressWildcards("?*?*x"), "??*x");
  EXPECT_EQ(CompressWildcards("??"), "??");
  EXPECT_EQ(CompressWildcards("abc"), "abc");
  // The two optional arguments replace the multi and single wildcards, here with '%' and '_'.
  EXPECT_EQ(CompressWildcards("%%_%", '%', '_'), "_%");
}

TEST(Wildcards, PercentMatchesAnyRun) {
  // MatchesPercent treats '%' as any run; MatchesLike takes both wildcard characters as arguments,
  // so "a_c" matches "abc".
  EXPECT_TRUE(MatchesPercent(RU("ИВАНОВ"), RU("ИВ%")));
  EXPECT_TRUE(MatchesPercent("abc", "%b%"));
  EXPECT_FALSE(MatchesPercent("abc", "%d"));
  EXPECT_TRUE(MatchesLike("a_c", "a_c", '%', '_'));
  EXPECT_TRUE(MatchesLike("abc", "a_c", '%', '_'));
}

TEST(Wildcards, IndexOfMaskFindsTheFirstMatchingMask) {
  TStringList masks;
  masks.Add("FDS*");
  masks.Add("Q?");
  // The index of the first mask that matches is returned, and -1 means none does. With the last
  // argument true, matching takes case into account, so "qa" then fails "Q?".
  EXPECT_EQ(IndexOfMask(masks, "qa", false), 1);
  EXPECT_EQ(IndexOfMask(masks, "qa", true), -1);
  EXPECT_EQ(IndexOfMask(masks, "FDSHOME", true), 0);
  EXPECT_EQ(IndexOfMask(masks, "X", false), -1);
}

// ---- String lists ----------------------------------------------------------------

TEST(ListHelpers, EmptyLinesAndEmptyLists) {
  TStringList list;
  // An empty list counts as empty; once it holds one nonempty line it no longer does.
  EXPECT_TRUE(IsEmptyStrings(list));
  list.Add("");
  list.Add("a");
  list.Add("");
  EXPECT_FALSE(IsEmptyStrings(list));
  // Removes the empty lines and keeps the others in their order.
  DeleteEmptyLines(list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Strings(0), "a");
}

TEST(ListHelpers, NamesMissingFromKeepsObjects) {
  TObject x, z;
  TStringList a;
  a.AddObject("X", &x);
  a.AddObject("Y", nullptr);
  a.AddObject("Z", &z);
  for (bool sorted : {false, true}) {
    TStringList b;
    b.Add("Y");
    b.Add("W");
    b.SetSorted(sorted);
    TStringList result;
    result.Add("stale");
    // The result loses its old "stale" line and gets each line of a whose text is not in b, in a's
    // order and with its object. This is run once with b unsorted and once sorted, so both states
    // of b are checked.
    NamesMissingFrom(a, b, result);
    ASSERT_EQ(result.Count(), 2) << sorted;
    EXPECT_EQ(result.Strings(0), "X");
    EXPECT_EQ(result.Objects(0), &x);
    EXPECT_EQ(result.Strings(1), "Z");
    EXPECT_EQ(result.Objects(1), &z);
  }
}

TEST(ListHelpers, FindInSortedRangeSearchesOnlyTheRange) {
  TStringList list;
  for (const char* s : {"a", "b", "b", "c", "e"}) list.Add(s);
  list.SetSorted(true);
  int index = -1;
  // Searches positions 0 to 4 of the sorted list and finds the first of the two "b"s, at index 1.
  EXPECT_TRUE(FindInSortedRange(list, "B", 0, index, 4));  // ignoring case like the list
  EXPECT_EQ(index, 1);
  // When the text is not found, index is set to where it would be inserted: "d" belongs before
  // "e", at 4.
  EXPECT_FALSE(FindInSortedRange(list, "d", 0, index, 4));
  EXPECT_EQ(index, 4);
  // A start of 1 leaves "a", at 0, outside the range.
  EXPECT_FALSE(FindInSortedRange(list, "a", 1, index, 4));
  EXPECT_TRUE(FindInSortedRange(list, "e", 0, index, 100));  // past the end is clamped
  EXPECT_EQ(index, 4);
  // The comparison follows the list's own case setting, so once that is case-sensitive "B" is no
  // longer found.
  list.SetCaseSensitive(true);
  EXPECT_FALSE(FindInSortedRange(list, "B", 0, index, 4));
}

// ---- Dates ------------------------------------------------------------------------

class DateTextTest : public ::testing::Test {
 protected:
  // Each date test runs under Russian format settings, held by this scope for the fixture's
  // lifetime.
  TFormatSettingsScope FScope{TFormatSettings::Russian()};
};

TEST_F(DateTextTest, NormalizesTheThreeNotations) {
  std::string result;
  // All three notations end in the day.month.year form of these settings. Dotted text is kept as
  // is, slashed text is read month first, and a month name becomes its number.
  NormalizeDateTimeText("25.12.2003", TDateTimeTextKind::Date, result);
  EXPECT_EQ(result, "25.12.2003");
  NormalizeDateTimeText("12/25/2003", TDateTimeTextKind::Date, result);
  EXPECT_EQ(result, "25.12.2003");
  NormalizeDateTimeText("25-DEC-2003", TDateTimeTextKind::Date, result);
  EXPECT_EQ(result, "25.12.2003");
  NormalizeDateTimeText("12/25/2003 10:20:30", TDateTimeTextKind::DateTime, result);
  EXPECT_EQ(result, "25.12.2003 10:20:30");
  // Minutes and seconds are padded to two digits; the hour is not padded.
  NormalizeDateTimeText("9:5:7", TDateTimeTextKind::Time, result);
  EXPECT_EQ(result, "9:05:07");
}

TEST_F(DateTextTest, TextsWithoutADateNotationAreUpperCased) {
  std::string result = "kept";
  // Blank input leaves result untouched instead of clearing it.
  NormalizeDateTimeText("   ", TDateTimeTextKind::Date, result);
  EXPECT_EQ(result, "kept");
  // Text in no date notation is returned upper-cased, not rejected.
  NormalizeDateTimeText("today", TDateTimeTextKind::Date, result);
  EXPECT_EQ(result, "TODAY");
}

TEST_F(DateTextTest, AFailedParseLeavesTheSettingsAsTheyWere) {
  std::string result;
  // Month 31 makes the slashed text invalid, so the call throws. Afterwards the global settings
  // must still equal those the fixture installed.
  EXPECT_THROW(NormalizeDateTimeText("31/31/2003", TDateTimeTextKind::Date, result), EConvertError);
  EXPECT_EQ(FormatSettings().ShortDateFormat, TFormatSettings::Russian().ShortDateFormat);
  EXPECT_EQ(FormatSettings().DateSeparator, '.');
  EXPECT_EQ(FormatSettings().TimeSeparator, TFormatSettings::Russian().TimeSeparator);
}

TEST_F(DateTextTest, MonthNamesBecomeNumbers) {
  // Month names become two-digit numbers and the dashes become dots. The day is kept as written,
  // so "1-may-2004" gives "1.05.2004".
  EXPECT_EQ(MonthNamesToNumbers("25-DEC-2003"), "25.12.2003");
  EXPECT_EQ(MonthNamesToNumbers("1-may-2004"), "1.05.2004");
}

TEST_F(DateTextTest, DateWithFormatUsesTheGivenOrder) {
  // The format gives the order of the parts, month first here, even though the text uses dots
  // instead of the format's slashes. The global short date format stays as it was.
  EXPECT_EQ(StrToDateWithFormat("12.25.2003", "mm/dd/yyyy"), EncodeDate(2003, 12, 25));
  EXPECT_EQ(FormatSettings().ShortDateFormat, TFormatSettings::Russian().ShortDateFormat);
}

TEST(DateHelpers, TimeStampWithoutDateIsAPureTime) {
  // The first field is milliseconds into the day and the second a day number. Half a day with day
  // 0 gives the pure time 0.5, and midnight on day DateDelta + 1 gives 1.0.
  EXPECT_DOUBLE_EQ(TimeStampToDateTimeSafe(TTimeStamp{MSecsPerDay / 2, 0}), 0.5);
  EXPECT_DOUBLE_EQ(TimeStampToDateTimeSafe(TTimeStamp{0, DateDelta + 1}), 1.0);
}

// ---- Components ----------------------------------------------------------------------

TEST(ComponentHelpers, PathJoinsNamedOwnersOutermostFirst) {
  auto form = std::make_unique<TComponent>(nullptr);
  form->SetName("F");
  TComponent* holder = new TComponent(form.get());  // unnamed: skipped
  TComponent* query = new TComponent(holder);
  query->SetName("Q");
  // Named owners are joined with dots, outermost first, and unnamed ones are skipped. So an
  // unnamed component such as holder gets only its owner's path, and null gives an empty text.
  EXPECT_EQ(ComponentPath(query), "F.Q");
  EXPECT_EQ(ComponentPath(form.get()), "F");
  EXPECT_EQ(ComponentPath(holder), "F");
  EXPECT_EQ(ComponentPath(nullptr), "");
}

// A component whose loading flag the test sets by hand.
class TFlaggedComponent : public TComponent {
 public:
  using TComponent::TComponent;
  // Adds or removes csLoading on this component itself; the test below sets it only on the
  // outermost owner.
  void SetLoading(bool loading) {
    if (loading)
      IncludeComponentState(TComponentStateItem::csLoading);
    else
      ExcludeComponentState(TComponentStateItem::csLoading);
  }
};

TEST(ComponentHelpers, LoadingOwnerCountsForItsComponents) {
  auto form = std::make_unique<TFlaggedComponent>(nullptr);
  TComponent* panel = new TComponent(form.get());
  TComponent* field = new TComponent(panel);
  // field is two owners below form. It reports loading as soon as form's flag is set, and stops
  // when that flag is cleared.
  EXPECT_FALSE(IsLoadingOwner(field));
  form->SetLoading(true);
  EXPECT_TRUE(IsLoadingOwner(field));
  EXPECT_TRUE(IsLoadingOwner(form.get()));
  form->SetLoading(false);
  EXPECT_FALSE(IsLoadingOwner(field));
  EXPECT_FALSE(IsLoadingOwner(nullptr));
}

TEST(ComponentHelpers, ComponentsOfALoadingScopeAreLoadingUntilFinished) {
  std::unique_ptr<TComponent> form;
  {
    // A component created while the scope is open reports loading until Finish is called.
    TLoadingScope scope;
    form = std::make_unique<TComponent>(nullptr);
    EXPECT_TRUE(IsLoadingOwner(form.get()));
    scope.Finish();
  }
  EXPECT_FALSE(IsLoadingOwner(form.get()));
}

// ---- Small things -----------------------------------------------------------------------

TEST(MiscHelpers, RandomDigitsHaveTheAskedLength) {
  for (int n : {0, 1, 10, 25}) {
    // Each length is checked, including 0, and only decimal digits may appear. A negative count
    // gives an empty text.
    const std::string s = RandomDigits(n);
    EXPECT_EQ(static_cast<int>(s.size()), n);
    EXPECT_EQ(s.find_first_not_of("0123456789"), std::string::npos);
  }
  EXPECT_EQ(RandomDigits(-3), "");
}

TEST(MiscHelpers, MakeInt64JoinsTheHalves) {
  // The first argument is the signed high half and the second the unsigned low half. So -1 and
  // 0xFFFFFFFF make -1, while a low half of 0x80000000 stays positive because it is not
  // sign-extended.
  EXPECT_EQ(MakeInt64(-1, 0xFFFFFFFFu), -1);
  EXPECT_EQ(MakeInt64(1, 0), std::int64_t(1) << 32);
  EXPECT_EQ(MakeInt64(0, 0x80000000u), std::int64_t(0x80000000));
  EXPECT_EQ(SignOf(-5), -1);
  EXPECT_EQ(SignOf(0), 0);
  EXPECT_EQ(IfThen(false, "a", "b"), "b");
}

TEST(RawBuffers, GrowingZeroFillsAndShrinkingKeepsThePrefix) {
  TMallocPtr<unsigned char> buffer;
  // Takes the old and new byte counts; growing from 0 to 4 allocates the buffer and zeroes all
  // four bytes.
  ReallocZeroed(buffer, 0, 4);
  ASSERT_NE(buffer, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer.get()[i], 0);
  std::memset(buffer.get(), 0xAB, 4);
  // Growing keeps the old bytes and zeroes only the added ones, 4 through 63.
  ReallocZeroed(buffer, 4, 64);
  EXPECT_EQ(buffer.get()[3], 0xAB);
  for (int i = 4; i < 64; ++i) EXPECT_EQ(buffer.get()[i], 0) << i;
  // Shrinking keeps the leading bytes.
  ReallocZeroed(buffer, 64, 2);
  EXPECT_EQ(buffer.get()[1], 0xAB);
  // A new size of 0 releases the buffer and leaves it null.
  ReallocZeroed(buffer, 2, 0);
  EXPECT_EQ(buffer, nullptr);
}

}  // namespace
