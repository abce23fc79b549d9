// A randomized model test of the data-aware grid: seeded sequences of
// dataset and grid operations (inserting, appending, deleting by the
// program and by the grid, editing in the dataset and in the grid's editor,
// cancelling, refreshing, filtering, sorting, grouping, expanding, reloading)
// over an in-memory dataset of people with texts in Cyrillic, numbers,
// 64-bit numbers, prices, dates, notes, Nulls and a lookup field, under
// every way the grid loads records; columns freed, added and bound to
// other fields, and the fields and types of totals changed at run time.
// After every step the grid's rows, group
// rows, counts and totals are compared with what the records themselves
// give, worked out here from a record list the test keeps beside the
// dataset (checked against the dataset at every reload).
//
// The seeds of CI are fixed; TULVO_GRID_MODEL_SEEDS (a comma-separated
// list) adds seeds, and TULVO_GRID_MODEL_RANDOM=n adds n seeds drawn from
// the clock. A failure names its seed, its configuration and its step.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datagrid/filter/grid_filter.h"
#include "datagrid/grid/db_grid.h"
#include "framework/core/data/data_source.h"
#include "framework/core/text/text.h"
#include "framework/gui/standard/dialogs.h"
#include "framework/gui/standard/forms.h"
#include "tests/support/city_lookup.h"

namespace {

// --- The records as the test knows them ------------------------------------------------------

struct TRec {
  int Id = 0;
  Variant Name, Qty, Big, Price, Day, Note, City, Rent, Fee;
};

// RENT and FEE have no column of their own: totals read them, and an extra
// column, now and then, shows one.
const char* const FieldNames[] = {"ID", "NAME", "QTY", "BIG", "PRICE", "DAY", "NOTE", "CITY", "RENT", "FEE"};

Variant& FieldOf(TRec& rec, const std::string& name) {
  if (name == "NAME") return rec.Name;
  if (name == "QTY") return rec.Qty;
  if (name == "BIG") return rec.Big;
  if (name == "PRICE") return rec.Price;
  if (name == "DAY") return rec.Day;
  if (name == "NOTE") return rec.Note;
  if (name == "RENT") return rec.Rent;
  if (name == "FEE") return rec.Fee;
  return rec.City;
}

// The cities of the lookup (CITY 4 names none: its title is Null).
std::map<int, std::string> CityTitles() {
  return {{1, RU("Тулво")}, {2, RU("Келворск")}, {3, RU("Абакан")}};
}

bool IsBlank(const Variant& v) { return v.IsNull() || v.IsEmpty(); }

// The value a record shows in a column, as the grid's sorting, grouping
// and filtering see it: texts as texts (Null when empty), numbers and
// dates as numbers.
Variant ShownValue(const TRec& rec, const std::string& column) {
  if (column == "ID") return Variant(rec.Id);
  if (column == "CITY_TITLE") {
    if (IsBlank(rec.City)) return Variant::Null();
    const auto titles = CityTitles();
    const auto at = titles.find(rec.City.AsInteger());
    return at == titles.end() ? Variant::Null() : Variant(at->second);
  }
  const Variant& v = FieldOf(const_cast<TRec&>(rec), column);
  if (IsBlank(v)) return Variant::Null();
  if (column == "NAME") return v.AsString().empty() ? Variant::Null() : Variant(v.AsString());
  // A note shows the name of its type, whatever it says.
  if (column == "NOTE") return Variant(std::string("(MEMO)"));
  if (column == "BIG") return Variant(static_cast<std::int64_t>(v.AsInt64()));
  return Variant(v.AsDouble());
}

// Null first; texts by the locale; numbers by value.
int CompareShown(const Variant& a, const Variant& b) {
  if (IsBlank(a) || IsBlank(b)) return IsBlank(a) == IsBlank(b) ? 0 : (IsBlank(a) ? -1 : 1);
  if (a.StringPtr() != nullptr && b.StringPtr() != nullptr) {
    const int r = AnsiCompareStr(*a.StringPtr(), *b.StringPtr());
    return (r > 0) - (r < 0);
  }
  if (a.VarType() == TVarType::Int64 && b.VarType() == TVarType::Int64) {
    const std::int64_t x = a.AsInt64(), y = b.AsInt64();
    return (x > y) - (x < y);
  }
  const double x = a.AsDouble(), y = b.AsDouble();
  return (x > y) - (x < y);
}

std::string ShownText(const Variant& v) {
  if (IsBlank(v)) return "-";
  if (v.StringPtr() != nullptr) return *v.StringPtr();
  if (v.VarType() == TVarType::Int64) return std::to_string(v.AsInt64());
  std::ostringstream out;
  out.precision(15);
  out << v.AsDouble();
  return out.str();
}

// A grid's group value in the same terms as ShownValue.
Variant GroupValueShown(const Variant& v, const std::string& column) {
  if (IsBlank(v)) return Variant::Null();
  if (column == "NAME" || column == "CITY_TITLE") return v.AsString().empty() ? Variant::Null() : Variant(v.AsString());
  if (column == "BIG") return Variant(static_cast<std::int64_t>(v.AsInt64()));
  return Variant(v.AsDouble());
}

// One condition of the filter: the column equals a value, is blank or is
// not blank.
struct TCondition {
  enum TKind { Equals, Blank, NotBlank } Kind = Equals;
  Variant Value;
};

bool Passes(const TRec& rec, const std::map<std::string, TCondition>& filter) {
  for (const auto& [column, condition] : filter) {
    const Variant v = ShownValue(rec, column);
    switch (condition.Kind) {
      case TCondition::Blank:
        if (!IsBlank(v)) return false;
        break;
      case TCondition::NotBlank:
        if (IsBlank(v)) return false;
        break;
      case TCondition::Equals:
        if (IsBlank(v) || CompareShown(v, condition.Value) != 0) return false;
        break;
    }
  }
  return true;
}

// A total over some records the grid's way: Nulls left out, the average
// over the values taken, nothing taken gives 0.
struct TTotal {
  long double Sum = 0, Min = 0, Max = 0;
  int Taken = 0;
  void Add(const Variant& v) {
    if (IsBlank(v)) return;
    const long double x = v.VarType() == TVarType::Int64 ? static_cast<long double>(v.AsInt64()) : v.AsDouble();
    if (Taken == 0) {
      Sum = Min = Max = x;
    } else {
      Sum += x;
      Min = std::min(Min, x);
      Max = std::max(Max, x);
    }
    ++Taken;
  }
  long double Average() const { return Taken > 0 ? Sum / Taken : 0; }
  // Finished as the grid finishes a total of the type over `records`.
  long double Of(TdxSummaryType type, std::size_t records) const {
    switch (type) {
      case cstSum: return Sum;
      case cstMin: return Min;
      case cstMax: return Max;
      case cstAvg: return Average();
      case cstCount: return static_cast<long double>(records);
      default: return 0;
    }
  }
};

// A total's field and type as set at run time.
struct TTotalSetting {
  std::string Field;
  TdxSummaryType Type = cstSum;
};

bool Near(long double a, long double b) { return std::fabs(static_cast<double>(a - b)) <= 1e-6 * std::max<double>(1, std::fabs(static_cast<double>(b))); }

// --- The configurations -----------------------------------------------------------------------

struct TConfig {
  bool Smart, LoadAll, Bookmarks, Grouped;
};

std::string ConfigName(const TConfig& c) {
  return std::string(c.Smart ? "Smart" : "Reload") + (c.LoadAll ? "LoadAll" : "Window") +
         (c.Bookmarks ? "Bookmarks" : "Keys") + (c.Grouped ? "Grouped" : "Flat");
}

void PrintTo(const TConfig& c, std::ostream* out) { *out << ConfigName(c); }

std::vector<TConfig> AllConfigs() {
  std::vector<TConfig> configs;
  for (bool smart : {false, true})
    for (bool loadAll : {false, true})
      for (bool bookmarks : {false, true})
        for (bool grouped : {false, true}) configs.push_back({smart, loadAll, bookmarks, grouped});
  return configs;
}

std::vector<std::uint32_t> Seeds() {
  std::vector<std::uint32_t> seeds = {1, 2};
  if (const char* list = std::getenv("TULVO_GRID_MODEL_SEEDS")) {
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
      if (!item.empty()) seeds.push_back(static_cast<std::uint32_t>(std::stoul(item)));
  }
  if (const char* random = std::getenv("TULVO_GRID_MODEL_RANDOM")) {
    const auto base = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int i = 0; i < std::atoi(random); ++i) seeds.push_back(base + static_cast<std::uint32_t>(i) * 7919U);
  }
  return seeds;
}

constexpr int StepsPerRun = 110;

// Columns the steps sort, group and filter by (the key and the note stay
// out of grouping; the note out of everything but its display).
const std::vector<std::string> GroupColumnsOf = {"NAME", "QTY", "BIG", "PRICE", "DAY", "CITY", "CITY_TITLE"};
const std::vector<std::string> SortColumnsOf = {"ID", "NAME", "QTY", "BIG", "PRICE", "DAY", "NOTE", "CITY", "CITY_TITLE"};
const std::vector<std::string> FilterColumnsOf = {"NAME", "QTY", "BIG", "PRICE", "DAY", "NOTE", "CITY"};

// --- The run ----------------------------------------------------------------------------------

class GridModel {
 public:
  GridModel(const TConfig& config, std::uint32_t seed) : FConfig(config), FRandom(seed) {}
  ~GridModel() { FForm.reset(); }

  void Start();
  // One random step; false when it failed (the reason is recorded).
  void Step(int number);
  // The comparison with the records; empty when they agree.
  std::string Verify();
  const std::vector<std::string>& Log() const { return FLog; }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FRandom); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }
  Variant RandomValue(const std::string& field);
  TRec RandomRecord(int id);
  void WriteFields(const TRec& rec, bool all);
  TRec ReadCurrent() const;
  int CurrentId() const;
  int IndexOf(int id) const;
  TdxDBTreeListColumn* Column(const std::string& field) const;
  bool Loaded() const { return FConfig.LoadAll || !FGrouping.empty(); }
  std::vector<TdxTreeListNode*> Leaves() const;
  std::vector<TdxTreeListNode*> GroupRows() const;
  int RowId(const TdxTreeListNode* node) const { return std::stoi(FGrid->GetCellText(node, 0)); }
  void Note(const std::string& text) { FLog.push_back(text); }
  void CheckDataSet();

  // The steps.
  void ProgramInsert(bool append);
  void ProgramAppendRecord();
  void ProgramDelete();
  void ProgramEdit();
  void ProgramLocate();
  void GridDelete();
  void GridEdit();
  void GridInsert();
  void GridAppend();
  void GridDeleteSelected();
  void Filter();
  void Sort();
  void Group();
  void ExpandOrCollapse();
  void Reshape();

  TConfig FConfig;
  std::mt19937 FRandom;
  std::unique_ptr<TForm> FForm;
  TCityLookup FLookup;
  TDataSource FSource{nullptr};
  TAnsweringDialogService FDialogs;
  std::optional<TMessageDialogScope> FDialogScope;
  TdxDBGrid* FGrid = nullptr;
  TMemoryDataSet& FData = FLookup.People;
  std::vector<TRec> FRecords;  // in the dataset's order
  int FNextId = 1;
  std::vector<std::string> FGrouping;          // grouping columns, top level first
  std::map<std::string, bool> FGroupDown;      // a grouping column's direction
  std::string FSortColumn;                     // the records' sort column (empty: none)
  bool FSortDown = false;
  std::map<std::string, TCondition> FFilter;
  std::vector<std::string> FLog;
  // The totals the reshaping step changes: the NAME column's footer, the
  // group rows' own totals and the last summary item; and the extra column
  // (none, or the field it shows).
  TTotalSetting FNameFooter{"RENT", cstSum};
  TTotalSetting FOwnTotal{"QTY", cstSum};
  TTotalSetting FLastItem{"RENT", cstSum};
  TdxDBGridMaskColumn* FExtra = nullptr;
};

Variant GridModel::RandomValue(const std::string& field) {
  if (Chance(15)) return Variant::Null();
  if (field == "NAME") {
    static const char* const names[] = {"Иванов", "Петров", "ёлкин", "Ёлкин", "Абрамов", "Щукин", "Zorin", "apple", "Apple"};
    return Variant(RU(names[Pick(0, 8)]));
  }
  if (field == "QTY") return Variant(Pick(-5, 20));
  if (field == "BIG") return Variant(static_cast<std::int64_t>(static_cast<std::int64_t>(Pick(-3, 3)) * 1099511627776LL + Pick(-2, 9)));
  if (field == "PRICE") return Variant(Pick(-40, 40) * 0.25);
  if (field == "DAY") return Variant::FromDate(45000 + Pick(0, 6));
  if (field == "NOTE") return Variant(RU(Chance(50) ? "заметка о жильце" : "Note"));
  if (field == "RENT") return Variant(Pick(0, 400) * 0.5);
  if (field == "FEE") return Variant(Pick(-30, 90) * 1.25);
  return Variant(Pick(1, 4));  // CITY
}

TRec GridModel::RandomRecord(int id) {
  TRec rec;
  rec.Id = id;
  for (const char* name : FieldNames)
    if (std::string(name) != "ID") FieldOf(rec, name) = RandomValue(name);
  return rec;
}

void GridModel::WriteFields(const TRec& rec, bool all) {
  FData.FieldByName("ID")->SetValue(Variant(rec.Id));
  for (const char* name : FieldNames) {
    if (std::string(name) == "ID") continue;
    if (!all && Chance(50)) continue;
    FData.FieldByName(name)->SetValue(FieldOf(const_cast<TRec&>(rec), name));
  }
}

TRec GridModel::ReadCurrent() const {
  TRec rec;
  rec.Id = FData.FieldByName("ID")->AsInteger();
  for (const char* name : FieldNames)
    if (std::string(name) != "ID") FieldOf(rec, name) = FData.FieldByName(name)->Value();
  return rec;
}

int GridModel::CurrentId() const {
  if (FData.IsEmpty()) return -1;
  const Variant id = FData.FieldByName("ID")->Value();
  return IsBlank(id) ? -1 : id.AsInteger();
}

int GridModel::IndexOf(int id) const {
  for (std::size_t i = 0; i < FRecords.size(); ++i)
    if (FRecords[i].Id == id) return static_cast<int>(i);
  return -1;
}

TdxDBTreeListColumn* GridModel::Column(const std::string& field) const {
  for (int i = 0; i < FGrid->ColumnCount(); ++i)
    if (FGrid->DBColumn(i)->FieldName() == field) return FGrid->DBColumn(i);
  return nullptr;
}

std::vector<TdxTreeListNode*> GridModel::Leaves() const {
  std::vector<TdxTreeListNode*> leaves;
  for (TdxTreeListNode* node = FGrid->FirstNode(); node != nullptr; node = node->GetNext())
    if (node->Count() == 0) leaves.push_back(node);
  return leaves;
}

std::vector<TdxTreeListNode*> GridModel::GroupRows() const {
  std::vector<TdxTreeListNode*> rows;
  for (TdxTreeListNode* node = FGrid->FirstNode(); node != nullptr; node = node->GetNext())
    if (node->Count() > 0) rows.push_back(node);
  return rows;
}

void GridModel::Start() {
  FForm = std::make_unique<TForm>(nullptr);
  FForm->SetBounds(0, 0, 900, 600);
  FForm->Show();
  FDialogScope.emplace(FDialogs);
  FLookup.Cities.AppendRecord({Variant(3), Variant(RU("Абакан"))});
  FLookup.Cities.First();
  FLookup.Cities.Edit();
  FLookup.Cities.FieldByName("TITLE")->SetAsString(RU("Тулво"));
  FLookup.Cities.Post();
  FLookup.Cities.Next();
  FLookup.Cities.Edit();
  FLookup.Cities.FieldByName("TITLE")->SetAsString(RU("Келворск"));
  FLookup.Cities.Post();
  const auto add = [&](TField* field, const char* name, TFieldType type, int size) {
    field->SetFieldName(name);
    if (size > 0) field->SetSize(size);
    field->SetDataSet(&FData);
    FData.FieldDefs().Add(name, type, size);
  };
  add(new TStringField(&FData), "NAME", ftString, 30);
  add(new TIntegerField(&FData), "QTY", ftInteger, 0);
  add(new TLargeintField(&FData), "BIG", ftLargeint, 0);
  add(new TFloatField(&FData), "PRICE", ftFloat, 0);
  add(new TDateField(&FData), "DAY", ftDate, 0);
  add(new TMemoField(&FData), "NOTE", ftMemo, 0);
  add(new TFloatField(&FData), "RENT", ftFloat, 0);
  add(new TFloatField(&FData), "FEE", ftFloat, 0);
  FData.Open();
  for (int i = 0; i < 12; ++i) {
    const TRec rec = RandomRecord(FNextId++);
    FData.Append();
    WriteFields(rec, true);
    FData.Post();
    FRecords.push_back(ReadCurrent());
  }
  FData.First();
  FSource.SetDataSet(&FData);

  FGrid = new TdxDBGrid(FForm.get());
  FGrid->SetName("ModelGrid");
  FGrid->SetParent(FForm.get());
  TdxDBGridOptionsDB options = {edgoCanNavigation, edgoCanInsert, edgoCanDelete, edgoConfirmDelete, edgoCanAppend};
  if (FConfig.Smart) options.Include(edgoSmartRefresh);
  if (FConfig.LoadAll) options.Include(edgoLoadAllRecords);
  if (FConfig.Bookmarks) options.Include(edgoUseBookmarks);
  FGrid->SetOptionsDB(options);
  TdxDBGridOptionsBehavior behavior = FGrid->OptionsBehavior();
  behavior.Include(edgoMultiSelect);
  FGrid->SetOptionsBehavior(behavior);
  TdxDBGridSummaryGroup* totals = FGrid->SummaryGroups().Add();
  totals->SetName("Totals");
  const struct {
    const char* Field;
    TdxSummaryType Type;
  } items[] = {{"PRICE", cstAvg}, {"ID", cstCount}, {"DAY", cstMax}, {"RENT", cstSum}};
  for (const auto& item : items) {
    TdxDBGridSummaryItem* summary = totals->SummaryItems().Add();
    summary->SetSummaryField(item.Field);
    summary->SetSummaryType(item.Type);
  }
  for (const char* name : {"ID", "NAME", "QTY", "BIG", "PRICE", "DAY", "NOTE", "CITY", "CITY_TITLE"}) {
    auto* column = FGrid->CreateColumn<TdxDBGridMaskColumn>(FForm.get());
    column->SetName(std::string("col") + name);
    column->SetFieldName(name);
    column->SetWidth(80);
    column->SetSummaryType(cstSum);
    column->SetSummaryField("QTY");
    column->SetSummaryGroupName("Totals");
  }
  // RENT is shown at the load; the column may go later.
  FExtra = FGrid->CreateColumn<TdxDBGridMaskColumn>(FForm.get());
  FExtra->SetName("colExtra");
  FExtra->SetFieldName("RENT");
  FGrid->SetBounds(0, 0, 860, 220);
  FGrid->SetKeyField("ID");
  FGrid->SetDataSource(&FSource);
  Column("ID")->SetSummaryFooterType(cstCount);
  Column("QTY")->SetSummaryFooterType(cstSum);
  Column("PRICE")->SetSummaryFooterType(cstAvg);
  Column("DAY")->SetSummaryFooterType(cstMin);
  Column("BIG")->SetSummaryFooterType(cstMax);
  Column("NAME")->SetSummaryFooterField("RENT");
  Column("NAME")->SetSummaryFooterType(cstSum);
  FGrid->SetShowSummaryFooter(true);
  FGrid->ActiveChanged(true);
  if (FConfig.Grouped) {
    FGrouping = {"CITY_TITLE"};
    FGroupDown["CITY_TITLE"] = false;
    Column("CITY_TITLE")->SetGroupIndex(0);
  }
}

// The dataset walked with its controls disabled: the record list must be
// the dataset's (a disagreement is this test's own fault). The grid hears
// of it only when the controls are enabled again, as a change it did not
// see coming.
void GridModel::CheckDataSet() {
  std::vector<TRec> seen;
  {
    TDisableControlsScope controls(FData);
    const TBookmark saved = FData.GetBookmark();
    for (FData.First(); !FData.Eof(); FData.Next()) seen.push_back(ReadCurrent());
    if (!saved.empty() && FData.BookmarkValid(saved)) FData.GotoBookmark(saved);
  }
  std::string expected, actual;
  for (const TRec& rec : FRecords) expected += std::to_string(rec.Id) + ' ';
  for (const TRec& rec : seen) actual += std::to_string(rec.Id) + ' ';
  if (expected != actual) ADD_FAILURE() << "the test's record list lost the dataset: " << expected << "/ " << actual;
}

void GridModel::ProgramInsert(bool append) {
  const int before = CurrentId();
  const TRec rec = RandomRecord(FNextId++);
  append ? FData.Append() : FData.Insert();
  WriteFields(rec, true);
  if (Chance(20)) {
    Note(std::string(append ? "append" : "insert") + " cancelled");
    FData.Cancel();
    return;
  }
  const TRec written = ReadCurrent();
  FData.Post();
  Note(std::string(append ? "append " : "insert ") + std::to_string(rec.Id) + " before " + std::to_string(before));
  const int at = append || before < 0 ? static_cast<int>(FRecords.size()) : IndexOf(before);
  FRecords.insert(FRecords.begin() + (at < 0 ? static_cast<int>(FRecords.size()) : at), written);
}

void GridModel::ProgramAppendRecord() {
  const TRec rec = RandomRecord(FNextId++);
  // The values in the order of the dataset's fields; the lookup takes none.
  std::vector<Variant> values;
  for (int i = 0; i < FData.FieldCount(); ++i) {
    const std::string name = FData.Fields()[i]->FieldName();
    values.push_back(name == "ID" ? Variant(rec.Id) : name == "CITY_TITLE" ? Variant() : FieldOf(const_cast<TRec&>(rec), name));
  }
  FData.AppendRecord(values);
  Note("AppendRecord " + std::to_string(rec.Id));
  FRecords.push_back(ReadCurrent());
}

void GridModel::ProgramDelete() {
  if (FRecords.empty()) return;
  const int id = FRecords[static_cast<std::size_t>(Pick(0, static_cast<int>(FRecords.size()) - 1))].Id;
  if (!FData.Locate("ID", Variant(id), {})) ADD_FAILURE() << "record " << id << " not found";
  FData.Delete();
  Note("delete " + std::to_string(id));
  FRecords.erase(FRecords.begin() + IndexOf(id));
}

void GridModel::ProgramEdit() {
  if (FRecords.empty()) return;
  const int id = FRecords[static_cast<std::size_t>(Pick(0, static_cast<int>(FRecords.size()) - 1))].Id;
  FData.Locate("ID", Variant(id), {});
  FData.Edit();
  const TRec values = RandomRecord(id);
  WriteFields(values, false);
  if (Chance(20)) {
    Note("edit " + std::to_string(id) + " cancelled");
    FData.Cancel();
    return;
  }
  FData.Post();
  Note("edit " + std::to_string(id));
  FRecords[static_cast<std::size_t>(IndexOf(id))] = ReadCurrent();
}

void GridModel::ProgramLocate() {
  if (FRecords.empty()) return;
  const int id = FRecords[static_cast<std::size_t>(Pick(0, static_cast<int>(FRecords.size()) - 1))].Id;
  FData.Locate("ID", Variant(id), {});
  Note("locate " + std::to_string(id));
}

void GridModel::GridDelete() {
  const std::vector<TdxTreeListNode*> leaves = Leaves();
  if (leaves.empty()) return;
  TdxTreeListNode* row = leaves[static_cast<std::size_t>(Pick(0, static_cast<int>(leaves.size()) - 1))];
  const int id = RowId(row);
  // The row's record is the one deleted, wherever the dataset stood (a
  // program may have moved it onto a record the filter hides).
  row->MakeVisible();
  FGrid->SetFocusedNodeAndColumn(row, 0, true);
  if (FGrid->FocusedNode() != row) {
    Note("grid delete: row " + std::to_string(id) + " not focused");
    return;
  }
  FGrid->ClearSelection();
  TKey key = VK_DELETE;
  FGrid->KeyDown(key, {ssCtrl});
  Note("grid delete " + std::to_string(id));
  if (!IsBlank(FData.Lookup("ID", Variant(id), "ID"))) ADD_FAILURE() << "Ctrl+Delete on row " << id << " left it";
  FRecords.erase(FRecords.begin() + IndexOf(id));
}

void GridModel::GridEdit() {
  const std::vector<TdxTreeListNode*> leaves = Leaves();
  if (leaves.empty()) return;
  TdxTreeListNode* row = leaves[static_cast<std::size_t>(Pick(0, static_cast<int>(leaves.size()) - 1))];
  const int id = RowId(row);
  std::string field = Chance(50) ? "NAME" : "QTY";
  // A grouping column is hidden: the other one is edited.
  if (!Column(field)->Visible()) field = field == "NAME" ? "QTY" : "NAME";
  if (!Column(field)->Visible()) return;
  row->MakeVisible();
  FGrid->SetFocusedNodeAndColumn(row, 0, true);
  if (FGrid->FocusedNode() != row) {
    Note("grid edit: row " + std::to_string(id) + " not focused");
    return;
  }
  FGrid->SetFocusedColumnIndex(FGrid->GetVisibleColumnIndex(Column(field)->Index()));
  FGrid->ShowEditor();
  if (FGrid->InplaceEditor() == nullptr) {
    Note("grid edit of " + std::to_string(id) + " refused");
    return;
  }
  const std::string text = field == "NAME" ? RU(Chance(50) ? "Сидоров" : "Orlov") : std::to_string(Pick(-9, 30));
  FGrid->SetEditingText(text);
  FGrid->CloseEditor();
  if (FData.State() == dsEdit) FData.Post();
  Note("grid edit " + field + " of " + std::to_string(id));
  if (CurrentId() != id) {
    ADD_FAILURE() << "the edit of row " << id << " went to record " << CurrentId();
    return;
  }
  const TRec now = ReadCurrent();
  if (FData.FieldByName(field)->AsString() != text)
    ADD_FAILURE() << "record " << id << " holds " << FData.FieldByName(field)->AsString() << ", not " << text;
  FRecords[static_cast<std::size_t>(IndexOf(id))] = now;
}

void GridModel::GridInsert() {
  // Into the focused group (or before the focused record).
  std::vector<TdxTreeListNode*> nodes;
  for (TdxTreeListNode* node = FGrid->FirstNode(); node != nullptr; node = node->GetNext()) nodes.push_back(node);
  if (!nodes.empty()) {
    TdxTreeListNode* target = nodes[static_cast<std::size_t>(Pick(0, static_cast<int>(nodes.size()) - 1))];
    target->MakeVisible();
    FGrid->SetFocusedNodeAndColumn(target, 0, true);
  }
  // The values of the group rows above the focused record.
  std::map<std::string, Variant> groupValues;
  if (Loaded() && !FGrouping.empty() && FGrid->FocusedNode() != nullptr) {
    TdxTreeListNode* leaf = FGrid->FocusedNode();
    while (leaf->Count() > 0) leaf = leaf->GetFirstChild();
    for (TdxTreeListNode* group = leaf->Parent(); group != nullptr; group = group->Parent())
      groupValues[FGrouping[static_cast<std::size_t>(group->Level())]] =
          ShownValue(FRecords[static_cast<std::size_t>(IndexOf(RowId(leaf)))], FGrouping[static_cast<std::size_t>(group->Level())]);
  }
  const int before = CurrentId();
  TKey key = VK_INSERT;
  FGrid->KeyDown(key, {});
  if (FData.State() != dsInsert) {
    Note("grid insert refused");
    return;
  }
  for (const auto& [column, value] : groupValues) {
    const TRec now = ReadCurrent();
    if (CompareShown(ShownValue(now, column), value) != 0)
      ADD_FAILURE() << "a record inserted in the group " << ShownText(value) << " of " << column << " holds "
                    << ShownText(ShownValue(now, column));
  }
  const int id = FNextId++;
  FData.FieldByName("ID")->SetValue(Variant(id));
  if (Chance(50)) FData.FieldByName("QTY")->SetValue(RandomValue("QTY"));
  if (Chance(15)) {
    Note("grid insert cancelled");
    TKey escape = VK_ESCAPE;
    FGrid->KeyDown(escape, {});
    if (FData.State() == dsInsert) FData.Cancel();
    return;
  }
  const TRec written = ReadCurrent();
  FData.Post();
  Note("grid insert " + std::to_string(id) + " before " + std::to_string(before));
  const int at = before < 0 ? static_cast<int>(FRecords.size()) : IndexOf(before);
  FRecords.insert(FRecords.begin() + (at < 0 ? static_cast<int>(FRecords.size()) : at), written);
}

// Down on the last row appends a record.
void GridModel::GridAppend() {
  TdxTreeListNode* last = FGrid->LastVisibleNode();
  if (last == nullptr) return;
  FGrid->SetFocusedNodeAndColumn(last, 0, true);
  if (FGrid->FocusedNode() != last) return;
  TKey key = VK_DOWN;
  FGrid->KeyDown(key, {});
  if (FData.State() != dsInsert) {
    Note("grid append: none");
    return;
  }
  const int id = FNextId++;
  FData.FieldByName("ID")->SetValue(Variant(id));
  FData.FieldByName("NAME")->SetValue(RandomValue("NAME"));
  const TRec written = ReadCurrent();
  FData.Post();
  Note("grid append " + std::to_string(id));
  FRecords.push_back(written);
}

// Some rows selected and deleted with Ctrl+Delete.
void GridModel::GridDeleteSelected() {
  const std::vector<TdxTreeListNode*> leaves = Leaves();
  if (leaves.size() < 3) return;
  FGrid->ClearSelection();
  std::vector<int> ids;
  for (int i = 0; i < 3; ++i) {
    TdxTreeListNode* row = leaves[static_cast<std::size_t>(Pick(0, static_cast<int>(leaves.size()) - 1))];
    if (FGrid->IsNodeSelected(row)) continue;
    FGrid->SetNodeSelected(row, true);
    if (FGrid->IsNodeSelected(row)) ids.push_back(RowId(row));
  }
  if (ids.empty()) return;
  TdxTreeListNode* focused = FGrid->FocusedNode();
  if (focused == nullptr || focused->Count() > 0) {
    FGrid->ClearSelection();
    return;
  }
  TKey key = VK_DELETE;
  FGrid->KeyDown(key, {ssCtrl});
  std::string text = "grid delete selected";
  for (int id : ids) {
    text += " " + std::to_string(id);
    if (!IsBlank(FData.Lookup("ID", Variant(id), "ID"))) ADD_FAILURE() << "selected row " << id << " not deleted";
    if (IndexOf(id) >= 0) FRecords.erase(FRecords.begin() + IndexOf(id));
  }
  Note(text);
  if (FGrid->SelectedCount() != 0) ADD_FAILURE() << "the selection outlived its records";
}

void GridModel::Filter() {
  if (!FFilter.empty() && Chance(40)) {
    FGrid->Filter().ClearAll();
    FFilter.clear();
    Note("filter cleared");
    return;
  }
  const std::string column = FilterColumnsOf[static_cast<std::size_t>(Pick(0, static_cast<int>(FilterColumnsOf.size()) - 1))];
  TCondition condition;
  // A note is filtered by its blanks only.
  const int kind = column == "NOTE" ? Pick(0, 1) : Pick(0, 9);
  if (kind == 0) {
    condition.Kind = TCondition::Blank;
    FGrid->Filter().ApplyBlanks(Column(column), false);
  } else if (kind == 1) {
    condition.Kind = TCondition::NotBlank;
    FGrid->Filter().ApplyBlanks(Column(column), true);
  } else {
    // A value some record holds (or held).
    const TRec source = FRecords.empty() ? RandomRecord(0) : FRecords[static_cast<std::size_t>(Pick(0, static_cast<int>(FRecords.size()) - 1))];
    Variant value = FieldOf(const_cast<TRec&>(source), column);
    if (IsBlank(value)) value = RandomValue(column);
    if (IsBlank(value)) return;
    condition.Value = ShownValue([&] {
      TRec rec;
      FieldOf(rec, column) = value;
      return rec;
    }(), column);
    FGrid->Filter().ApplyValue(Column(column), value, value.AsString());
  }
  FFilter[column] = condition;
  Note("filter " + column + " " + std::to_string(kind) + " " + ShownText(condition.Value));
}

void GridModel::Sort() {
  const std::string column = SortColumnsOf[static_cast<std::size_t>(Pick(0, static_cast<int>(SortColumnsOf.size()) - 1))];
  const int way = Pick(0, 2);
  const TdxTreeListColumnSort sort = way == 0 ? csNone : (way == 1 ? csUp : csDown);
  const bool groups = std::find(FGrouping.begin(), FGrouping.end(), column) != FGrouping.end();
  if (groups) {
    if (sort == csNone) return;
    Column(column)->SetSorted(sort);
    FGroupDown[column] = sort == csDown;
  } else {
    if (!FSortColumn.empty() && FSortColumn != column) Column(FSortColumn)->SetSorted(csNone);
    Column(column)->SetSorted(sort);
    FSortColumn = sort == csNone ? std::string() : column;
    FSortDown = sort == csDown;
  }
  Note("sort " + column + " " + std::to_string(way));
}

void GridModel::Group() {
  if (!FGrouping.empty() && (FGrouping.size() >= 2 || Chance(45))) {
    const std::size_t at = static_cast<std::size_t>(Pick(0, static_cast<int>(FGrouping.size()) - 1));
    const std::string column = FGrouping[at];
    Column(column)->SetGroupIndex(-1);
    FGrouping.erase(FGrouping.begin() + static_cast<std::ptrdiff_t>(at));
    // Back in the record window, the records lose their sort.
    if (!Loaded()) FSortColumn.clear();
    Note("ungroup " + column);
    return;
  }
  std::vector<std::string> free;
  for (const std::string& column : GroupColumnsOf)
    if (std::find(FGrouping.begin(), FGrouping.end(), column) == FGrouping.end()) free.push_back(column);
  const std::string column = free[static_cast<std::size_t>(Pick(0, static_cast<int>(free.size()) - 1))];
  const int index = Pick(0, static_cast<int>(FGrouping.size()));
  // A sorted column keeps its direction as the group rows' order.
  FGroupDown[column] = column == FSortColumn && FSortDown;
  if (column == FSortColumn) FSortColumn.clear();
  Column(column)->SetGroupIndex(index);
  FGrouping.insert(FGrouping.begin() + index, column);
  Note("group " + column + " at " + std::to_string(index));
}

void GridModel::ExpandOrCollapse() {
  const std::vector<TdxTreeListNode*> rows = GroupRows();
  if (rows.empty()) return;
  TdxTreeListNode* row = rows[static_cast<std::size_t>(Pick(0, static_cast<int>(rows.size()) - 1))];
  const bool expand = Chance(60);
  row->SetExpanded(expand);
  Note(expand ? "expand" : "collapse");
}

// A setting the grid's totals depend on changes after the load: the extra
// column is freed, made or bound to another field (a field a total reads
// stops or starts being shown), or a total's field or type is set.
void GridModel::Reshape() {
  const char* const unshown[] = {"RENT", "FEE"};
  const TdxSummaryType types[] = {cstSum, cstMin, cstMax, cstCount, cstAvg};
  const auto type = [&] { return types[Pick(0, 4)]; };
  switch (Pick(0, 3)) {
    case 0:
      if (FExtra == nullptr) {
        FExtra = FGrid->CreateColumn<TdxDBGridMaskColumn>(FForm.get());
        FExtra->SetFieldName(unshown[Pick(0, 1)]);
        Note("extra column made for " + FExtra->FieldName());
      } else if (Chance(50)) {
        FExtra->Free();
        FExtra = nullptr;
        Note("extra column freed");
      } else {
        const char* const fields[] = {"RENT", "FEE", "QTY", "PRICE"};
        FExtra->SetFieldName(fields[Pick(0, 3)]);
        Note("extra column bound to " + FExtra->FieldName());
      }
      break;
    case 1:
      if (Chance(50)) {
        FNameFooter.Field = unshown[Pick(0, 1)];
        Column("NAME")->SetSummaryFooterField(FNameFooter.Field);
      } else {
        FNameFooter.Type = type();
        Column("NAME")->SetSummaryFooterType(FNameFooter.Type);
      }
      Note("NAME footer " + FNameFooter.Field + " " + std::to_string(FNameFooter.Type));
      break;
    case 2: {
      TdxDBGridSummaryItems& items = FGrid->SummaryGroups().Items(0)->SummaryItems();
      TdxDBGridSummaryItem* item = items.Items(items.Count() - 1);
      if (Chance(50)) {
        FLastItem.Field = unshown[Pick(0, 1)];
        item->SetSummaryField(FLastItem.Field);
      } else {
        FLastItem.Type = type();
        item->SetSummaryType(FLastItem.Type);
      }
      Note("last item " + FLastItem.Field + " " + std::to_string(FLastItem.Type));
      break;
    }
    default: {
      // Every column totals its group rows alike.
      const char* const fields[] = {"QTY", "FEE", "RENT"};
      FOwnTotal.Field = fields[Pick(0, 2)];
      for (int i = 0; i < FGrid->ColumnCount(); ++i) FGrid->DBColumn(i)->SetSummaryField(FOwnTotal.Field);
      Note("group totals of " + FOwnTotal.Field);
      break;
    }
  }
}

void GridModel::Step(int number) {
  const int size = static_cast<int>(FRecords.size());
  int choice = Pick(0, 99);
  if (size > 30 && choice < 30) choice = 30;  // no growth beyond 30 records
  if (size < 4 && choice >= 30 && choice < 45) choice = 0;
  Note("step " + std::to_string(number) + " (" + std::to_string(choice) + ")");
  // Each step below the first bound its choice is under, in order.
  struct TStepShare {
    int Below;
    void (*Run)(GridModel&);
  };
  static constexpr TStepShare Steps[] = {
      {8, [](GridModel& m) { m.ProgramInsert(false); }},
      {14, [](GridModel& m) { m.ProgramInsert(true); }},
      {18, [](GridModel& m) { m.ProgramAppendRecord(); }},
      {24, [](GridModel& m) { m.GridInsert(); }},
      {30, [](GridModel& m) { m.ProgramEdit(); }},
      {38, [](GridModel& m) { m.ProgramDelete(); }},
      {42, [](GridModel& m) { m.GridDelete(); }},
      {44, [](GridModel& m) { m.GridDeleteSelected(); }},
      {45, [](GridModel& m) { m.GridAppend(); }},
      {55, [](GridModel& m) { m.GridEdit(); }},
      {60, [](GridModel& m) { m.ProgramLocate(); }},
      {63, [](GridModel& m) { m.FData.Refresh(), m.Note("refresh"); }},
      {71, [](GridModel& m) { m.Filter(); }},
      {78, [](GridModel& m) { m.Sort(); }},
      {86, [](GridModel& m) { m.Group(); }},
      {92, [](GridModel& m) { m.ExpandOrCollapse(); }},
      {94, [](GridModel& m) { m.Reshape(); }},
      {96, [](GridModel& m) { m.FGrid->Reload(), m.Note("grid reload"); }},
      {100, [](GridModel& m) { m.CheckDataSet(), m.Note("dataset walked"); }},
  };
  for (const TStepShare& step : Steps)
    if (choice < step.Below) return step.Run(*this);
}

std::string GridModel::Verify() {
  std::ostringstream problems;
  FGrid->CheckInvariants();
  if (FData.State() != dsBrowse) problems << "the dataset is left in state " << FData.State() << "\n";
  const int current = CurrentId();
  // A grouping column is hidden, every other one shown.
  for (const std::string& column : GroupColumnsOf) {
    const bool groups = std::find(FGrouping.begin(), FGrouping.end(), column) != FGrouping.end();
    if (Column(column)->Visible() == groups)
      problems << "the column " << column << (groups ? " groups and is shown" : " does not group and is hidden") << "\n";
  }
  if (!Loaded()) {
    // The record window: consecutive records around the current one.
    std::vector<int> rows;
    for (int i = 0; i < FGrid->Count(); ++i) rows.push_back(RowId(FGrid->Items(i)));
    const int first = rows.empty() ? -1 : IndexOf(rows.front());
    bool consecutive = first >= 0;
    for (std::size_t i = 0; consecutive && i < rows.size(); ++i)
      consecutive = first + static_cast<int>(i) < static_cast<int>(FRecords.size()) &&
                    FRecords[static_cast<std::size_t>(first) + i].Id == rows[i];
    const int expectedRows = std::min(static_cast<int>(FRecords.size()), FGrid->RowsInView());
    if (!consecutive || static_cast<int>(rows.size()) != expectedRows)
      problems << "the record window shows " << ::testing::PrintToString(rows) << " in " << FGrid->RowsInView()
               << " rows\n";
    if (FGrid->FocusedNode() != nullptr && RowId(FGrid->FocusedNode()) != current)
      problems << "the focused row shows " << RowId(FGrid->FocusedNode()) << ", the dataset stands on " << current
               << "\n";
    return problems.str();
  }
  // The records shown, in their groups.
  std::vector<const TRec*> shown;
  for (const TRec& rec : FRecords)
    if (Passes(rec, FFilter)) shown.push_back(&rec);
  // Expected tree as text: group rows "value{sum;avg;count;max}[...]",
  // records by id; unordered records listed by id.
  const bool exactOrder = !FSortColumn.empty() || !FConfig.Smart;
  const auto recordsText = [&](std::vector<const TRec*> records) {
    if (!FSortColumn.empty()) {
      std::stable_sort(records.begin(), records.end(), [&](const TRec* a, const TRec* b) {
        int r = CompareShown(ShownValue(*a, FSortColumn), ShownValue(*b, FSortColumn));
        if (FSortDown) r = -r;
        if (r != 0) return r < 0;
        return a->Id < b->Id;
      });
    } else if (!exactOrder) {
      std::sort(records.begin(), records.end(), [](const TRec* a, const TRec* b) { return a->Id < b->Id; });
    }
    std::string text;
    for (const TRec* rec : records) text += std::to_string(rec->Id) + " ";
    return text;
  };
  const auto totalsText = [&](const std::vector<const TRec*>& records) {
    TTotal own, price, day, last;
    for (const TRec* rec : records) {
      own.Add(FieldOf(const_cast<TRec&>(*rec), FOwnTotal.Field));
      price.Add(rec->Price);
      day.Add(rec->Day);
      last.Add(FieldOf(const_cast<TRec&>(*rec), FLastItem.Field));
    }
    std::ostringstream out;
    out.precision(12);
    out << "{" << static_cast<double>(own.Of(FOwnTotal.Type, records.size())) << ";"
        << static_cast<double>(price.Average()) << ";" << records.size() << ";" << static_cast<double>(day.Max) << ";"
        << static_cast<double>(last.Of(FLastItem.Type, records.size())) << "}";
    return out.str();
  };
  const auto expectedTree = [&](const auto& self, const std::vector<const TRec*>& records, std::size_t level) -> std::string {
    if (level == FGrouping.size()) return recordsText(records);
    const std::string& column = FGrouping[level];
    std::vector<std::pair<Variant, std::vector<const TRec*>>> groups;
    for (const TRec* rec : records) {
      const Variant value = ShownValue(*rec, column);
      auto at = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return CompareShown(g.first, value) == 0; });
      if (at == groups.end()) {
        groups.push_back({value, {}});
        at = groups.end() - 1;
      }
      at->second.push_back(rec);
    }
    const bool down = FGroupDown[column];
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
      const int r = CompareShown(a.first, b.first);
      return down ? r > 0 : r < 0;
    });
    std::string text;
    for (const auto& [value, members] : groups)
      text += ShownText(value) + totalsText(members) + "[" + self(self, members, level + 1) + "] ";
    return text;
  };
  const std::string expected = expectedTree(expectedTree, shown, 0);
  // The grid's tree in the same terms.
  const auto actualTree = [&](const auto& self, const TdxTreeListNode* parent) -> std::string {
    const int count = parent != nullptr ? parent->Count() : FGrid->Count();
    std::vector<const TdxTreeListNode*> records;
    std::string text;
    for (int i = 0; i < count; ++i) {
      const TdxTreeListNode* node = parent != nullptr ? parent->Items(i) : FGrid->Items(i);
      if (node->Count() == 0 && node->Level() >= static_cast<int>(FGrouping.size())) {
        records.push_back(node);
        continue;
      }
      auto* group = const_cast<TdxDBGridNode*>(static_cast<const TdxDBGridNode*>(node));
      const std::size_t level = static_cast<std::size_t>(node->Level());
      const std::string column = level < FGrouping.size() ? FGrouping[level] : "?";
      std::ostringstream totals;
      totals.precision(12);
      const std::vector<TdxDBGridNode::TSummarySlot>& slots = group->SummaryList();
      const auto slot = [&](std::size_t i) { return i < slots.size() ? static_cast<double>(slots[i].Value) : 0.0; };
      totals << "{" << static_cast<double>(group->SummaryValue()) << ";" << slot(0) << ";" << slot(1) << ";" << slot(2)
             << ";" << slot(3) << "}";
      text += ShownText(GroupValueShown(group->GroupValue(), column)) + totals.str() + "[" + self(self, node) + "] ";
    }
    if (!records.empty()) {
      if (!exactOrder)
        std::sort(records.begin(), records.end(),
                  [&](const TdxTreeListNode* a, const TdxTreeListNode* b) { return RowId(a) < RowId(b); });
      for (const TdxTreeListNode* node : records) text += std::to_string(RowId(node)) + " ";
    }
    return text;
  };
  const std::string actual = actualTree(actualTree, nullptr);
  if (std::getenv("TULVO_GRID_MODEL_TRACE") != nullptr)
  {
    std::string sorts;
    for (int i = 0; i < FGrid->ColumnCount(); ++i)
      if (FGrid->Columns(i)->Sorted() != csNone)
        sorts += FGrid->DBColumn(i)->FieldName() + (FGrid->Columns(i)->Sorted() == csDown ? "- " : "+ ");
    std::printf("%s\n  hidden %d current %d filter %s sorts %s (model %s%s)\n  shown %s\n", FLog.empty() ? "start" : FLog.back().c_str(),
                FGrid->HiddenNodeCount(), current, FGrid->Filter().FilterText().c_str(), sorts.c_str(),
                FSortColumn.c_str(), FSortDown ? "-" : "+", actual.c_str());
  }
  if (actual != expected) problems << "rows\n  expected " << expected << "\n  shown    " << actual << "\n";
  // Counts and footers.
  TTotal qty, price, day, big, nameFooter;
  for (const TRec* rec : shown) {
    qty.Add(rec->Qty);
    price.Add(rec->Price);
    day.Add(rec->Day);
    big.Add(rec->Big);
    nameFooter.Add(FieldOf(const_cast<TRec&>(*rec), FNameFooter.Field));
  }
  const int count = static_cast<int>(shown.size());
  if (FGrid->RecordCount() != count) problems << "RecordCount " << FGrid->RecordCount() << ", records " << count << "\n";
  const struct {
    const char* Column;
    long double Expected;
  } footers[] = {{"ID", static_cast<long double>(count)},
                 {"QTY", qty.Sum},
                 {"PRICE", price.Average()},
                 {"DAY", day.Min},
                 {"BIG", big.Max},
                 {"NAME", nameFooter.Of(FNameFooter.Type, shown.size())}};
  for (const auto& footer : footers) {
    const long double value = FGrid->FooterSummaryValue(Column(footer.Column)->Index());
    if (!Near(value, footer.Expected))
      problems << "footer of " << footer.Column << ": " << static_cast<double>(value) << ", expected "
               << static_cast<double>(footer.Expected) << "\n";
  }
  // The focus stands on the current record (a group row: on one of its
  // records), unless the filter hides that record.
  const int at = IndexOf(current);
  if (current >= 0 && at >= 0 && Passes(FRecords[static_cast<std::size_t>(at)], FFilter)) {
    const TdxTreeListNode* focused = FGrid->FocusedNode();
    bool holds = false;
    if (focused != nullptr && focused->Count() == 0) {
      holds = RowId(focused) == current;
    } else if (focused != nullptr) {
      for (const TdxTreeListNode* node = focused->GetFirstChild(); node != nullptr && node->HasAsParent(focused);
           node = node->GetNext())
        if (node->Count() == 0 && RowId(node) == current) holds = true;
    }
    if (!holds)
      problems << "the focus (" << (focused == nullptr ? std::string("none") : FGrid->GetCellText(focused, 0))
               << ") is not on the current record " << current << "\n";
  }
  return problems.str();
}

class GridModelTest : public ::testing::TestWithParam<TConfig> {};

TEST_P(GridModelTest, RowsGroupsAndTotalsFollowTheRecords) {
  for (const std::uint32_t seed : Seeds()) {
    GridModel model(GetParam(), seed);
    model.Start();
    std::string problems = model.Verify();
    for (int step = 1; step <= StepsPerRun && problems.empty() && !HasFailure(); ++step) {
      try {
        model.Step(step);
      } catch (const std::exception& error) {
        problems = std::string("step raised: ") + error.what() + "\nafter " +
                   (model.Log().empty() ? std::string("the start") : model.Log().back());
        break;
      }
      problems = model.Verify();
      if (!problems.empty() || HasFailure()) {
        std::string log;
        const auto& steps = model.Log();
        for (std::size_t i = steps.size() > 12 ? steps.size() - 12 : 0; i < steps.size(); ++i)
          log += "  " + steps[i] + "\n";
        ADD_FAILURE() << ConfigName(GetParam()) << " seed " << seed << " step " << step << ":\n"
                      << problems << "last steps:\n"
                      << log;
        break;
      }
    }
    if (!problems.empty() && !HasFailure())
      ADD_FAILURE() << ConfigName(GetParam()) << " seed " << seed << ": " << problems;
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Loading, GridModelTest, ::testing::ValuesIn(AllConfigs()),
                         [](const auto& info) { return ConfigName(info.param); });

}  // namespace
