// A record node's packed cells: every kind of value comes back as it went
// in, texts of any length, Nulls, keys and lookup keys, whether the row was
// packed at once (a load) or changed cell by cell afterwards.

#include "datagrid/control/node_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "datagrid/summary/summary.h"

namespace {

// One step on a row: a text, a kept value (or none), a lookup key, the
// key, the preview, a dropped column, or a column moved to another place.
struct Step {
  // What decides which of the other members count: Text and Preview read Words, Value, Lookup and
  // Key read Data, and Move reads its target place from Data as an integer; Key and Preview ignore
  // Column.
  enum Kind { Text, Value, Forget, Lookup, Key, Preview, Drop, Move } What;
  int Column = 0;
  std::string Words;
  Variant Data;
};

// Each helper fills only the members its kind reads, which keeps the case tables below short.
Step T(int column, std::string text) { return {Step::Text, column, std::move(text), Variant()}; }
Step V(int column, Variant value) { return {Step::Value, column, {}, std::move(value)}; }
Step F(int column) { return {Step::Forget, column, {}, Variant()}; }
Step L(int column, Variant key) { return {Step::Lookup, column, {}, std::move(key)}; }
Step K(Variant key) { return {Step::Key, 0, {}, std::move(key)}; }
Step P(std::string text) { return {Step::Preview, 0, std::move(text), Variant()}; }
Step D(int column) { return {Step::Drop, column, {}, Variant()}; }
// The column at from goes to place to (given as the step's value).
Step M(int from, int to) { return {Step::Move, from, {}, Variant(to)}; }

// What the row should read as: the same steps on plain vectors.
struct Model {
  // Value and Lookup are optional so that a cell that never kept a value (nullopt) differs from
  // one that kept a Null; Forget returns Value to nullopt.
  struct Cell {
    std::string Text;
    std::optional<Variant> Value;
    std::optional<Variant> Lookup;
  };
  std::vector<Cell> Cells;
  // Compared with cells.Key() even when no Key step ran, so a row that never got a key is expected
  // to report a Null key.
  Variant Key = Variant::Null();
  std::string Preview;

  // Writing past the end pads the row with empty cells: a text at column 3 of an empty row makes
  // columns 0 to 2 empty, and ExpectReads then expects them to read as empty text with no value.
  Cell& At(int column) {
    if (static_cast<int>(Cells.size()) <= column) Cells.resize(static_cast<std::size_t>(column) + 1);
    return Cells[static_cast<std::size_t>(column)];
  }
  void Apply(const Step& s) {
    // An Empty variant is expected back as a Null: V(3, Variant()) must read as a kept Null, and
    // ExpectSame compares the kind, so the model stores Null, not Empty.
    const Variant kept = s.Data.IsEmpty() ? Variant::Null() : s.Data;
    switch (s.What) {
      case Step::Text: At(s.Column).Text = s.Words; break;
      case Step::Value: At(s.Column).Value = kept; break;
      case Step::Forget: At(s.Column).Value.reset(); break;
      case Step::Lookup: At(s.Column).Lookup = kept; break;
      case Step::Key: Key = kept; break;
      case Step::Preview: Preview = s.Words; break;
      // Dropping a column past the end changes nothing (D(5) below); otherwise every later column
      // shifts down one place.
      case Step::Drop:
        if (s.Column < static_cast<int>(Cells.size())) Cells.erase(Cells.begin() + s.Column);
        break;
      // Moving among columns that are all beyond the row changes nothing; otherwise the row first
      // grows to cover the larger index. With three cells, M(0, 5) pads to six, takes cell 0 out
      // (five left) and inserts it at 5, so the old first cell ends up last behind three empty
      // ones.
      case Step::Move: {
        const int to = s.Data.AsInteger();
        if (std::min(s.Column, to) >= static_cast<int>(Cells.size())) break;
        At(std::max(s.Column, to));
        // A copy, because the erase on the next line would otherwise shift another cell under a
        // reference.
        const Cell taken = Cells[static_cast<std::size_t>(s.Column)];
        Cells.erase(Cells.begin() + s.Column);
        Cells.insert(Cells.begin() + to, taken);
        break;
      }
    }
  }
};

// The same step on the packed cells: Value hands over the step's own Variant unchanged (an Empty
// stays Empty here), Forget passes nullptr; the model above must mirror each of these.
void Apply(TdxNodeCells& cells, const Step& s) {
  switch (s.What) {
    case Step::Text: cells.SetText(s.Column, s.Words); break;
    case Step::Value: cells.SetValue(s.Column, &s.Data); break;
    case Step::Forget: cells.SetValue(s.Column, nullptr); break;
    case Step::Lookup: cells.SetLookupKey(s.Column, &s.Data); break;
    case Step::Key: cells.SetKey(s.Data); break;
    case Step::Preview: cells.SetPreview(s.Words); break;
    case Step::Drop: cells.DropColumn(s.Column); break;
    case Step::Move:
      cells.MoveColumn(s.Column, s.Data.AsInteger());
      break;
  }
}

// Presence is asserted first so that a missing value is never dereferenced; Null and array values
// are then compared by kind alone.
void ExpectSame(const std::optional<Variant>& got, const std::optional<Variant>& want, const std::string& what) {
  ASSERT_EQ(got.has_value(), want.has_value()) << what;
  if (!want) return;
  // The kind too: an Integer must not come back as an Int64 or a Double.
  EXPECT_EQ(static_cast<int>(got->VarType()), static_cast<int>(want->VarType())) << what;
  if (!want->IsNull() && !want->IsArray()) {
    EXPECT_TRUE(*got == *want) << what;
  }
}

void ExpectReads(const TdxNodeCells& cells, const Model& model) {
  EXPECT_EQ(cells.Count(), static_cast<int>(model.Cells.size()));
  // Runs one column past the model's last cell, so a column the row never had must read as empty
  // text with no value and no lookup key.
  for (int c = 0; c <= static_cast<int>(model.Cells.size()); ++c) {
    SCOPED_TRACE("column " + std::to_string(c));
    const Model::Cell cell = c < static_cast<int>(model.Cells.size()) ? model.Cells[static_cast<std::size_t>(c)] : Model::Cell{};
    EXPECT_EQ(cells.Text(c), cell.Text);
    EXPECT_EQ(cells.HasValue(c), cell.Value.has_value());
    ExpectSame(cells.Value(c), cell.Value, "value");
    ExpectSame(cells.LookupKey(c), cell.Lookup, "lookup key");
    std::optional<long double> number;
    // The cell's own number must be decided exactly when it keeps a value, and must equal what the
    // free SummaryNumber makes of that value.
    EXPECT_EQ(cells.SummaryNumber(c, number), cell.Value.has_value());
    if (cell.Value) {
      EXPECT_EQ(number, SummaryNumber(*cell.Value));
    }
    // The batch read of totals decides a number only where it reads the same.
    const TdxNodeCells* one = &cells;
    TdxCellNumber read;
    // A batch read over one row; Other means the batch left the cell undecided, so only a decided
    // result is checked, with Integer giving its Whole and any other decided kind its Fraction.
    TdxNodeCells::SummaryNumbers(&one, 1, 1, c, &read);
    if (read.Kind != TdxCellNumber::Other) {
      ASSERT_TRUE(cell.Value.has_value());
      const std::optional<long double> batch = read.Kind == TdxCellNumber::Null ? std::nullopt
                                               : read.Kind == TdxCellNumber::Integer
                                                   ? std::optional<long double>(read.Whole)
                                                   : std::optional<long double>(read.Fraction);
      EXPECT_EQ(batch, SummaryNumber(*cell.Value));
    }
  }
  ExpectSame(cells.Key(), model.Key, "key");
  EXPECT_EQ(cells.Preview(), model.Preview);
}

struct CellsCase {
  const char* Name;
  std::vector<Step> Load;     // packed at once, as a record loads
  std::vector<Step> Changes;  // one by one afterwards
};

class NodeCells : public ::testing::TestWithParam<CellsCase> {};

// Every step is applied to the model and the cells alike; reads are checked during the build,
// after EndBuild, and after each single change, so a failure names the step.
TEST_P(NodeCells, ReadBackAsWrittenLoadedAtOnceAndChangedInPlace) {
  const CellsCase& c = GetParam();
  Model model;
  TdxNodeCells cells;
  // BeginBuild and EndBuild frame the load, the Load steps being packed in between.
  cells.BeginBuild();
  for (const Step& s : c.Load) {
    model.Apply(s);
    Apply(cells, s);
  }
  {
    SCOPED_TRACE("while loading");
    ExpectReads(cells, model);
  }
  cells.EndBuild();
  {
    SCOPED_TRACE("loaded");
    ExpectReads(cells, model);
  }
  for (std::size_t i = 0; i < c.Changes.size(); ++i) {
    model.Apply(c.Changes[i]);
    Apply(cells, c.Changes[i]);
    SCOPED_TRACE("after change " + std::to_string(i));
    ExpectReads(cells, model);
  }
}

// 70000 characters, more than 65535, and one change doubles it to 140000.
const std::string LongText(70000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rows, NodeCells,
    ::testing::Values(CellsCase{"EveryNumberKind",
                                {V(0, Variant(std::int16_t{-7})), V(1, Variant(42)),
                                 V(2, Variant(std::int64_t{1} << 60 | 1)), V(3, Variant::FromByte(200)),
                                 V(4, Variant::FromWord(65000)), V(5, Variant::FromLongWord(4000000000U)),
                                 V(6, Variant(true)), V(7, Variant(TCurrency{-12345})), V(8, Variant(2.5)),
                                 V(9, Variant::FromDate(45000.25)), T(9, "date")},
                                {V(2, Variant(-1.0)), V(6, Variant(false))}},
                      CellsCase{"NullsAndTextsWithNothingKept",
                                {T(0, "Иванов"), V(1, Variant::Null()), T(2, "x"), V(3, Variant()), T(4, "")},
                                {T(1, "now a text"), F(1), V(4, Variant::Null()), F(3)}},
                      CellsCase{"TextsPastSixtyFourKilobytes",
                                {T(0, "a"), T(1, LongText), T(2, "b"), V(2, Variant(5)), P("preview")},
                                {T(1, "short again"), T(0, LongText + LongText)}},
                      CellsCase{"MixedKindsInOneColumn",
                                {T(0, "1"), V(0, Variant(1))},
                                {V(0, Variant("one")), V(0, Variant(1.5)), V(0, Variant::Null()),
                                 V(0, VarArrayCreate(0, 2)), F(0)}},
                      CellsCase{"KeyThatIsAColumnsValue",
                                {T(0, "17"), V(0, Variant(17)), T(1, "Street"), K(Variant(17))},
                                {V(0, Variant(18)), K(Variant(18)), M(0, 1), M(1, 3), F(3), D(0)}},
                      CellsCase{"KeysOfOtherKinds",
                                {K(Variant("KEY-1")), T(0, "a")},
                                {K(VarArrayCreate(0, 1)), K(Variant(2.5)), K(Variant::Null())}},
                      CellsCase{"LookupKeysAndDroppedColumns",
                                {T(0, "a"), T(1, "Moscow"), L(1, Variant(77)), V(1, Variant("Moscow")),
                                 T(2, "c"), V(2, Variant(3))},
                                {D(0), L(0, Variant(78)), D(1), D(0), D(5)}},
                      CellsCase{"MovedColumns",
                                {T(0, "a"), V(0, Variant(1)), T(1, "Moscow"), L(1, Variant(77)), T(2, "c"),
                                 V(2, Variant(2.5))},
                                {M(0, 2), M(2, 0), M(1, 0), M(0, 5), M(6, 1), M(7, 9), M(4, 4), M(5, 0)}},
                      CellsCase{
                          "EmptyRow", {}, {P("only a preview"), P(""), K(Variant(1)), T(3, "late column")}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The point of the packing: a row of the directory's apartments (two
// numbers, five short texts, the key shown in a column) takes one block of
// little more than its texts.
TEST(NodeCellsSize, ApartmentRowTakesItsTextsAndTwoNumbers) {
  // Seven texts, the last empty, and values on columns 0 and 1 only.
  TdxNodeCells cells;
  cells.BeginBuild();
  const std::vector<std::string> texts = {"123456", "1234", "2-34-56", "Иванов И.И.", "Ленина ул.", "12", ""};
  std::size_t textBytes = 0;
  for (int c = 0; c < static_cast<int>(texts.size()); ++c) {
    cells.SetText(c, texts[static_cast<std::size_t>(c)]);
    textBytes += texts[static_cast<std::size_t>(c)].size();
  }
  const Variant home(123456);
  const Variant street(1234);
  cells.SetValue(0, &home);
  cells.SetValue(1, &street);
  // The key is taken from column 0's kept value, 123456, which Key() must then report.
  EXPECT_TRUE(cells.SetKeyFromColumn(0));
  cells.EndBuild();
  EXPECT_EQ(cells.Key().AsInteger(), 123456);
  // Header, kinds, offsets and two numbers: 48 bytes beside the texts.
  EXPECT_LE(cells.BlockBytes(), textBytes + 48);
}

}  // namespace
