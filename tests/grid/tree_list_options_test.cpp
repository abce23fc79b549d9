/*
 * Tests how option bit words become option sets and what ChangeOptions and ChangeOptionsEx do when
 * one word is written. It checks the default words' bits, an unnamed bit kept as written, and a
 * write that changes nothing. A table of writes covers the rest: one bit may clear its coupled
 * bit, or ask for sorting to be cleared, widths kept, header rows recalculated, a search ended or
 * the selection reset. The parameterised test compares both words and every effect flag, so any
 * effect a case leaves out must come back false.
 */
#include "grid/tree_list/tree_list_options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(TreeListOptions, DefaultWordsHoldTheDocumentedBits) {
  const TdxTreeListOptions options = TreeListOptionsFromBits(DefaultTreeListOptions);
  EXPECT_EQ(options,
            (TdxTreeListOptions{tloColumnSizing, tloColumnMoving, tloEditing, tloTabThrough, tloRowSelect}));
  const TdxTreeListOptionsEx ex = TreeListOptionsExFromBits(DefaultTreeListOptionsEx);
  EXPECT_EQ(ex, (TdxTreeListOptionsEx{tloUseBitmap, tloBandHeaderWidth, tloAutoCalcPreviewLines,
                                      tloBandSizing, tloBandMoving, tloDragScroll, tloDragExpand}));
}

// Bit 23 has no named option, so this checks that it still comes back through Bits() exactly as
// given.
TEST(TreeListOptions, TheUnnamedBit23IsKeptAsWritten) {
  const TdxTreeListOptionsEx ex = TreeListOptionsExFromBits(1u << 23);
  const TdxOptionsChange change = ChangeOptionsEx({}, {}, ex);
  EXPECT_EQ(change.OptionsEx.Bits(), 1u << 23);
}

TEST(TreeListOptions, WritingTheSameWordChangesNothing) {
  const TdxTreeListOptions options = TreeListOptionsFromBits(DefaultTreeListOptions);
  const TdxTreeListOptionsEx ex = TreeListOptionsExFromBits(DefaultTreeListOptionsEx);
  // Writing back the current word of either kind reports Unchanged and does not ask for the
  // selection to be reset.
  EXPECT_TRUE(ChangeOptions(options, ex, options).Unchanged);
  EXPECT_TRUE(ChangeOptionsEx(options, ex, ex).Unchanged);
  EXPECT_FALSE(ChangeOptions(options, ex, options).ResetSelection);
}

// What a write of a word leads to besides the bits.
enum TOptionsEffect : unsigned {
  Nothing = 0,
  ClearsSorting = 1,
  KeepsWidths = 2,
  RecalculatesHeaderRows = 4,
  EndsSearch = 8,
  ResetsSelection = 16,
};

// The word written, Options (Plain) or OptionsEx (Ex), with its new bits.
struct TWrittenWord {
  // Picks which of the two words below is read; the other is left empty by Plain and Ex.
  bool Ex;
  TdxTreeListOptions Options;
  TdxTreeListOptionsEx OptionsEx;
};
TWrittenWord Plain(TdxTreeListOptions options) { return {false, options, {}}; }
TWrittenWord Ex(TdxTreeListOptionsEx ex) { return {true, {}, ex}; }

// One write of one word, from given words, and what it must lead to.
struct TOptionsCase {
  std::string Name;
  TdxTreeListOptions Options;
  TdxTreeListOptionsEx OptionsEx;
  TWrittenWord Written;
  // Expected:
  TdxTreeListOptions Options2;
  TdxTreeListOptionsEx OptionsEx2;
  // An OR of TOptionsEffect flags; a flag not set means that effect must not happen.
  unsigned Effects;
};
// Makes a failing case print only its name instead of the whole struct.
void PrintTo(const TOptionsCase& c, std::ostream* os) { *os << c.Name; }

class TreeListOptionsCoupling : public ::testing::TestWithParam<TOptionsCase> {};

TEST_P(TreeListOptionsCoupling, WritingAWordAdjustsTheCoupledBits) {
  const TOptionsCase& c = GetParam();
  // Written.Ex selects the setter, and both receive the words before the write.
  const TdxOptionsChange change = c.Written.Ex ? ChangeOptionsEx(c.Options, c.OptionsEx, c.Written.OptionsEx)
                                               : ChangeOptions(c.Options, c.OptionsEx, c.Written.Options);
  const auto follows = [&c](TOptionsEffect effect) { return (c.Effects & effect) != 0; };
  // Every table case changes at least one bit, so Unchanged must be false.
  EXPECT_FALSE(change.Unchanged);
  EXPECT_EQ(change.Options.Bits(), c.Options2.Bits());
  EXPECT_EQ(change.OptionsEx.Bits(), c.OptionsEx2.Bits());
  EXPECT_EQ(change.ClearSortedColumns, follows(ClearsSorting));
  EXPECT_EQ(change.KeepDisplayedWidths, follows(KeepsWidths));
  EXPECT_EQ(change.RecalcHeaderPanelRows, follows(RecalculatesHeaderRows));
  EXPECT_EQ(change.EndAutoSearch, follows(EndsSearch));
  EXPECT_EQ(change.ResetSelection, follows(ResetsSelection));
}

// Each instance is named after its Name, so names must be unique identifiers. In this table every
// Plain write expects ResetsSelection, but among Ex writes only setting tloInvertSelect does. Most
// Ex cases keep tloAutoSearch in both words, so that only the bit under test moves and EndsSearch
// stays false. The last case drops tloAutoSearch itself to trigger EndsSearch.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeListOptionsCoupling,
    ::testing::ValuesIn(std::vector<TOptionsCase>{
        // Name and the words before; the word written; the words after and what else follows.
        {"RowSelectClearsInvertSelect", {}, {tloInvertSelect, tloUseBitmap},
         Plain({tloRowSelect}), {tloRowSelect}, {tloUseBitmap}, ResetsSelection},
        {"InvertSelectClearsRowSelect", {tloRowSelect, tloEditing}, {tloAutoSearch},
         Ex({tloInvertSelect, tloAutoSearch}),
         {tloEditing}, {tloInvertSelect, tloAutoSearch}, ResetsSelection},
        {"AutoSortNewlySetClearsSorting", {}, {},
         Plain({tloAutoSort}), {tloAutoSort}, {}, ClearsSorting | ResetsSelection},
        {"AutoSortKeptSortsNothingAway", {tloAutoSort}, {},
         Plain({tloAutoSort, tloEditing}), {tloAutoSort, tloEditing}, {}, ResetsSelection},
        {"MultiSortDroppedClearsSorting", {}, {tloMultiSort, tloAutoSearch},
         Ex({tloAutoSearch}), {}, {tloAutoSearch}, ClearsSorting},
        {"AnsiSortSetClearsSorting", {}, {tloAutoSearch},
         Ex({tloAnsiSort, tloAutoSearch}), {}, {tloAnsiSort, tloAutoSearch}, ClearsSorting},
        {"AnsiSortDroppedClearsSorting", {}, {tloAnsiSort, tloAutoSearch},
         Ex({tloAutoSearch}), {}, {tloAutoSearch}, ClearsSorting},
        {"AutoWidthDroppedKeepsWidthsWithKeepColumnWidth", {tloAutoWidth}, {tloKeepColumnWidth},
         Plain({}), {}, {tloKeepColumnWidth}, KeepsWidths | ResetsSelection},
        {"AutoWidthDroppedWithoutKeepColumnWidth", {tloAutoWidth}, {},
         Plain({}), {}, {}, ResetsSelection},
        {"AutoHeaderPanelHeightNewlySetRecalculatesRows", {}, {tloAutoSearch},
         Ex({tloAutoHeaderPanelHeight, tloAutoSearch}),
         {}, {tloAutoHeaderPanelHeight, tloAutoSearch}, RecalculatesHeaderRows},
        {"AutoSearchDroppedEndsTheSearch", {}, {tloAutoSearch, tloHotTrack},
         Ex({tloHotTrack}), {}, {tloHotTrack}, EndsSearch}}),
    [](const ::testing::TestParamInfo<TOptionsCase>& info) { return info.param.Name; });

}  // namespace
