// The grid's model and its step table (grid_model.h). Everything a
// program or a person can do to the grid and its dataset is a step: the
// dataset's records inserted, appended, edited, deleted and located by the
// program and through the grid's keys and editor; the grid's filter, sort
// (one column or several), grouping, expanding, totals and reloading; every
// option of the four option sets switched either way at run time, which
// moves the grid between the record window, the partial window and loading
// all records; the dataset's own filter; columns freed, made again, hidden,
// shown, moved and bound to other fields, whatever they sort, filter, group
// or total; bands added, hidden, shown, moved and freed; the layout stored
// and loaded back; and the grid turned into a default-fields grid and back.
// A user's input is delivered as the window system delivers it, through
// the control's window procedure: clicks on headers (with Shift and Ctrl),
// the keys that move the focus, typing that searches, and typing into the
// cell editor; each predicts the row, column and record it leaves focused
// or the value it leaves in the record.
// After every step Verify compares the grid with the records, worked out
// here from a record list the model keeps beside the dataset.

#include "tests/datagrid/grid_model.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// The model names a variable as Qt names a keyword.
#define QT_NO_KEYWORDS
#include <QApplication>
#include <QWidget>

#include "datagrid/control/db_column.h"
#include "datagrid/filter/grid_filter.h"
#include "framework/core/text/text.h"
#include "framework/gui/application/application.h"
#include "framework/gui/controls/keys.h"
#include "framework/gui/controls/win_control_p.h"
#include "framework/gui/controls/messages.h"
#include "grid/tree_list/tree_list_bands.h"
#include "grid/tree_list/tree_list_layout.h"

namespace grid_model {

namespace {

// --- The records as the test knows them ------------------------------------------------------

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
// With `caseless`, texts compare as their upper case does (the grid's
// case-insensitive sorting and grouping).
int CompareShown(const Variant& a, const Variant& b, bool caseless = false) {
  if (IsBlank(a) || IsBlank(b)) return IsBlank(a) == IsBlank(b) ? 0 : (IsBlank(a) ? -1 : 1);
  if (a.StringPtr() != nullptr && b.StringPtr() != nullptr) {
    const int r = caseless ? AnsiCompareStr(AnsiUpperCase(*a.StringPtr()), AnsiUpperCase(*b.StringPtr()))
                           : AnsiCompareStr(*a.StringPtr(), *b.StringPtr());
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

bool Near(long double a, long double b) { return std::fabs(static_cast<double>(a - b)) <= 1e-6 * std::max<double>(1, std::fabs(static_cast<double>(b))); }


// The model's columns: the key, the fields people read, the lookup.
const std::vector<std::string> ColumnNamesOf = {"ID", "NAME", "QTY", "BIG", "PRICE", "DAY", "NOTE", "CITY", "CITY_TITLE"};
// Columns the steps sort, group and filter by (the key and the note stay
// out of grouping; the note out of everything but its display).
const std::vector<std::string> GroupColumnsOf = {"NAME", "QTY", "BIG", "PRICE", "DAY", "CITY", "CITY_TITLE"};
const std::vector<std::string> SortColumnsOf = {"ID", "NAME", "QTY", "BIG", "PRICE", "DAY", "NOTE", "CITY", "CITY_TITLE"};
const std::vector<std::string> FilterColumnsOf = {"NAME", "QTY", "BIG", "PRICE", "DAY", "NOTE", "CITY"};
// Columns whose values compare as plain numbers: a value condition may
// follow such a column onto another such field.
const std::vector<std::string> NumberColumnsOf = {"QTY", "PRICE", "DAY", "CITY"};

bool In(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Paths the steps leave alone until the grid takes them (each switched on
// with the mend that makes the grid agree):
// the dataset's filter that hides every record, leaving an empty dataset
// that cannot number its records (the record window's scroll bars);
constexpr bool HidesEveryRecordStep = true;
// loading all records switched on from the record window while the grid's
// filter holds a value of a column that is not text;
constexpr bool LoadAllOverNumberFilter = true;
// a column freed while it carries a condition of the grid's filter;
constexpr bool FreesFilteredColumns = true;
// the first of several sorted columns freed.
constexpr bool FreesFirstOfSortedColumns = true;
// Under smart refresh the grid sees records come and go by the dataset's
// own filter (a record an edit takes out of it, the filter switched or
// changed) without a reload of its own.
constexpr bool SmartRefreshSeesTheDataSetsFilter = true;

std::string IdsText(const std::vector<int>& ids) {
  std::string text = "{";
  for (int id : ids) text += " " + std::to_string(id);
  return text + " }";
}

}  // namespace

// --- Choices ----------------------------------------------------------------------------------

int TSeededChoices::Pick(int low, int high) {
  const int value = std::uniform_int_distribution<int>(low, high)(FRandom);
  if (FRecord != nullptr) {
    const unsigned offset = static_cast<unsigned>(value - low);
    if (high - low >= 256) FRecord->push_back(static_cast<char>(offset >> 8));
    FRecord->push_back(static_cast<char>(offset & 0xFF));
  }
  return value;
}

int TByteChoices::Next() { return FAt < FSize ? FData[FAt++] : 0; }

int TByteChoices::Pick(int low, int high) {
  const unsigned span = static_cast<unsigned>(high - low) + 1;
  unsigned raw = static_cast<unsigned>(Next());
  if (span > 256) raw = (raw << 8) | static_cast<unsigned>(Next());
  return low + static_cast<int>(raw % span);
}

std::string ConfigName(const TConfig& c) {
  return std::string(c.Smart ? "Smart" : "Reload") + (c.LoadAll ? "LoadAll" : c.Partial ? "Partial" : "Window") +
         (c.Bookmarks ? "Bookmarks" : "Keys") + (c.Grouped ? "Grouped" : "Flat") +
         (c.PartialBuffer > 0 ? "Buffer" + std::to_string(c.PartialBuffer) : "");
}

std::vector<TConfig> AllConfigs() {
  std::vector<TConfig> configs;
  for (bool smart : {false, true})
    for (bool loadAll : {false, true})
      for (bool bookmarks : {false, true})
        for (bool grouped : {false, true}) configs.push_back({smart, loadAll, bookmarks, grouped});
  return configs;
}

// --- The run ----------------------------------------------------------------------------------

// A stored layout: the file, and what the model knew when it was written.
struct GridModel::TStored {
  std::string File;
  std::vector<std::string> Grouping;
  std::map<std::string, bool> GroupDown;
  std::vector<std::pair<std::string, bool>> Sorts;
  std::map<std::string, TCondition> Filter;
  bool FilterStored = false;
  std::map<std::string, bool> Hidden;
  std::vector<std::string> Missing;
  TTotalSetting NameFooter;
  int Epoch = 0;
};

namespace {

// The in-memory pair of cities and people.
class TMemoryPeople : public TPeopleData {
 public:
  TDataSet& Cities() override { return FLookup.Cities; }
  TDataSet& People() override { return FLookup.People; }
  void AddField(const char* name, TFieldType type, int size) override {
    TMemoryDataSet& people = FLookup.People;
    TField* field = nullptr;
    switch (type) {
      case ftString: field = new TStringField(&people); break;
      case ftInteger: field = new TIntegerField(&people); break;
      case ftLargeint: field = new TLargeintField(&people); break;
      case ftFloat: field = new TFloatField(&people); break;
      case ftDate: field = new TDateField(&people); break;
      default: field = new TMemoField(&people); break;
    }
    field->SetFieldName(name);
    if (size > 0) field->SetSize(size);
    field->SetDataSet(&people);
    people.FieldDefs().Add(name, type, size);
  }

 private:
  TCityLookup FLookup;
};

}  // namespace

GridModel::GridModel(const TConfig& config, TChoices& choices, TPeopleData* data)
    : FConfig(config),
      FChoices(choices),
      FOwnData(data == nullptr ? std::make_unique<TMemoryPeople>() : nullptr),
      FPeople(data != nullptr ? *data : *FOwnData) {}

GridModel::~GridModel() {
  FForm.reset();
  // The datasets may outlive the model.
  FData.OnFilterRecord = nullptr;
  if (!FFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
}

std::ostringstream& GridModel::Fail() {
  if (FFailures.tellp() > 0) FFailures << "\n";
  return FFailures;
}

bool GridModel::DbOption(TdxDBGridOptionDB option) const { return FGrid->OptionsDB().Contains(option); }
bool GridModel::LoadAllOn() const { return DbOption(edgoLoadAllRecords); }
bool GridModel::PartialOn() const { return !Loaded() && DbOption(edgoPartialLoad); }
// The record window always moves the dataset; the other modes only with
// edgoCanNavigation.
bool GridModel::Navigates() const { return DbOption(edgoCanNavigation) || (!Loaded() && !PartialOn()); }

bool GridModel::DataSetPasses(const TRec& rec) const {
  switch (FDataSetFilter) {
    case 1: return !IsBlank(rec.Qty) && rec.Qty.AsInteger() > 3;
    case 2: return !IsBlank(rec.Name);
    case 3: return rec.Id % 2 == 1;
    case 4: return false;
    default: return true;
  }
}

std::vector<const TRec*> GridModel::InDataSet() const {
  std::vector<const TRec*> records;
  for (const TRec& rec : FRecords)
    if (DataSetPasses(rec)) records.push_back(&rec);
  return records;
}

int GridModel::RowId(const TdxTreeListNode* node) const {
  const std::string text = FGrid->GetCellText(node, Column("ID")->Index());
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return -1;
  }
}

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
    if (FGrid->DBColumn(i) != FExtra && FGrid->DBColumn(i)->FieldName() == field) return FGrid->DBColumn(i);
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
  TDataSet& cities = FPeople.Cities();
  cities.AppendRecord({Variant(3), Variant(RU("Абакан"))});
  cities.First();
  cities.Edit();
  cities.FieldByName("TITLE")->SetAsString(RU("Тулво"));
  cities.Post();
  cities.Next();
  cities.Edit();
  cities.FieldByName("TITLE")->SetAsString(RU("Келворск"));
  cities.Post();
  FPeople.AddField("NAME", ftString, 30);
  FPeople.AddField("QTY", ftInteger, 0);
  FPeople.AddField("BIG", ftLargeint, 0);
  FPeople.AddField("PRICE", ftFloat, 0);
  FPeople.AddField("DAY", ftDate, 0);
  FPeople.AddField("NOTE", ftMemo, 0);
  FPeople.AddField("RENT", ftFloat, 0);
  FPeople.AddField("FEE", ftFloat, 0);
  FData.Open();
  for (int i = 0; i < 12; ++i) {
    const TRec rec = RandomRecord(FNextId++);
    FData.Append();
    WriteFields(rec, true);
    FData.Post();
    FRecords.push_back(ReadCurrent());
  }
  FData.First();
  FPeople.Built();
  FSource.SetDataSet(&FData);
  // The dataset's own filter; which test it runs is the model's to say.
  FData.OnFilterRecord = [this](TDataSet*, bool& accept) {
    TRec rec;
    rec.Id = FData.FieldByName("ID")->AsInteger();
    rec.Qty = FData.FieldByName("QTY")->Value();
    rec.Name = FData.FieldByName("NAME")->Value();
    accept = FFilteredByText || DataSetPasses(rec);
  };

  FGrid = new TdxDBGrid(FForm.get());
  FGrid->SetName("ModelGrid");
  FGrid->SetParent(FForm.get());
  TdxDBGridOptionsDB options = {edgoCanNavigation, edgoCanInsert, edgoCanDelete, edgoConfirmDelete, edgoCanAppend};
  if (FConfig.Smart) options.Include(edgoSmartRefresh);
  if (FConfig.LoadAll) options.Include(edgoLoadAllRecords);
  if (FConfig.Bookmarks) options.Include(edgoUseBookmarks);
  if (FConfig.Partial && !FConfig.LoadAll) options.Include(edgoPartialLoad);
  if (FConfig.PartialBuffer > 0) FGrid->SetPartialLoadBufferCount(FConfig.PartialBuffer);
  FGrid->SetOptionsDB(options);
  TdxDBGridOptionsBehavior behavior = FGrid->OptionsBehavior();
  behavior.Include(edgoMultiSelect);
  FGrid->SetOptionsBehavior(behavior);
  MakeTotals();
  for (const std::string& name : ColumnNamesOf) MakeColumn(name);
  // RENT is shown at the load; the column may go later.
  FExtra = FGrid->CreateColumn<TdxDBGridMaskColumn>(FForm.get());
  FExtra->SetName("colExtra");
  FExtra->SetFieldName("RENT");
  // A few rows when the partial window is to move over the records.
  FGrid->SetBounds(0, 0, 860, FConfig.PartialBuffer > 0 ? 110 : 220);
  FGrid->SetKeyField("ID");
  FGrid->SetDataSource(&FSource);
  FGrid->SetShowSummaryFooter(true);
  FGrid->ActiveChanged(true);
  if (FConfig.Grouped) {
    FGrouping = {"CITY_TITLE"};
    FGroupDown["CITY_TITLE"] = false;
    FHidden["CITY_TITLE"] = true;
    Column("CITY_TITLE")->SetGroupIndex(0);
  }
  char folder[] = "/tmp/grid_model.XXXXXX";
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != 0) {
    std::string pattern = std::string(tmp) + "/grid_model.XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) FFolder = pattern;
  }
  if (FFolder.empty() && ::mkdtemp(folder) != nullptr) FFolder = folder;
}

// A column of the model's, with its footer and group-row total; a column
// made again comes last.
void GridModel::MakeColumn(const std::string& field) {
  static int made = 0;
  auto* column = FGrid->CreateColumn<TdxDBGridMaskColumn>(FForm.get());
  column->SetName("col" + field + std::to_string(++made));
  column->SetFieldName(field);
  column->SetWidth(80);
  column->SetSummaryType(FOwnTotal.Type);
  column->SetSummaryField(FOwnTotal.Field);
  column->SetSummaryGroupName("Totals");
  const std::map<std::string, TdxSummaryType> footers = {
      {"ID", cstCount}, {"QTY", cstSum}, {"PRICE", cstAvg}, {"DAY", cstMin}, {"BIG", cstMax}};
  if (field == "NAME") {
    column->SetSummaryFooterField(FNameFooter.Field);
    column->SetSummaryFooterType(FNameFooter.Type);
  } else if (const auto at = footers.find(field); at != footers.end()) {
    column->SetSummaryFooterField("");
    column->SetSummaryFooterType(at->second);
  } else {
    column->SetSummaryFooterField("");
    column->SetSummaryFooterType(cstNone);
  }
  FMissing.erase(std::remove(FMissing.begin(), FMissing.end(), field), FMissing.end());
  FHidden.erase(field);
}

// The summary group the columns' group-row totals name, with its items.
void GridModel::MakeTotals() {
  FGrid->SummaryGroups().Clear();
  TdxDBGridSummaryGroup* totals = FGrid->SummaryGroups().Add();
  totals->SetName("Totals");
  const struct {
    std::string Field;
    TdxSummaryType Type;
  } items[] = {{"PRICE", cstAvg}, {"ID", cstCount}, {"DAY", cstMax}, {FLastItem.Field, FLastItem.Type}};
  for (const auto& item : items) {
    TdxDBGridSummaryItem* summary = totals->SummaryItems().Add();
    summary->SetSummaryField(item.Field);
    summary->SetSummaryType(item.Type);
  }
}

// What a column's going takes with it: its filter condition, its sort, its
// grouping (back in the record window the records lose their sort).
void GridModel::ColumnGone(const std::string& field) {
  FFilter.erase(field);
  SortCleared(field);
  if (In(FGrouping, field)) {
    FGrouping.erase(std::find(FGrouping.begin(), FGrouping.end(), field));
    if (!Loaded()) FSorts.clear();
  }
  FHidden.erase(field);
  FMissing.push_back(field);
}

void GridModel::Ungrouped(const std::string& column) {
  FGrouping.erase(std::find(FGrouping.begin(), FGrouping.end(), column));
  FHidden[column] = false;
  if (!Loaded()) FSorts.clear();
}

void GridModel::SortCleared(const std::string& column) {
  FSorts.erase(std::remove_if(FSorts.begin(), FSorts.end(), [&](const auto& s) { return s.first == column; }),
               FSorts.end());
}

// Under smart refresh the grid refreshes the record the dataset stands on
// after a post; a record the post took out of the dataset's filter keeps
// its row until the grid reloads (a refresh of the dataset is a change of
// the current record to it). Until the grid sees such a record go, the
// model reloads the grid after such a post, as a program must.
void GridModel::LeftTheFilter(const TRec& rec) {
  if (SmartRefreshSeesTheDataSetsFilter || DataSetPasses(rec) || !DbOption(edgoSmartRefresh)) return;
  FGrid->Reload();
  Note("reload: record " + std::to_string(rec.Id) + " left the dataset's filter");
}

// The same for the dataset's filter switched or changed: the smart grid
// refreshes only the record the dataset stands on.
void GridModel::SmartRefreshReload() {
  if (SmartRefreshSeesTheDataSetsFilter || !DbOption(edgoSmartRefresh)) return;
  FGrid->Reload();
  Note("reload: the dataset's filter changed");
}

// Whether a step that may take up to `taken` records out of the dataset's
// view leaves one in it (always, once the empty filtered dataset is a
// path the steps take).
bool GridModel::LeavesOneInView(std::size_t taken) const {
  return HidesEveryRecordStep || FDataSetFilter == 0 || InDataSet().size() > taken;
}

// Where records inserted while the dataset's filter hid their neighbours
// went is the dataset's to say (an insert into a view the filter left
// empty goes first of all records): whenever the filter changes, the
// records it now shows take the dataset's order among the places the
// record list gives them, and once it is off the whole list does (the
// same records, or the model has lost the dataset).
void GridModel::AdoptDataSetOrder() {
  std::vector<int> ids;
  {
    TDisableControlsScope controls(FData);
    const TBookmark saved = FData.GetBookmark();
    for (FData.First(); !FData.Eof(); FData.Next()) ids.push_back(FData.FieldByName("ID")->AsInteger());
    if (!saved.empty() && FData.BookmarkValid(saved)) FData.GotoBookmark(saved);
  }
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < FRecords.size(); ++i)
    if (DataSetPasses(FRecords[i])) places.push_back(i);
  if (places.size() != ids.size()) {
    Fail() << "the dataset shows " << ids.size() << " records, the model " << places.size();
    return;
  }
  std::vector<TRec> ordered;
  for (int id : ids) {
    const int at = IndexOf(id);
    if (at < 0 || !DataSetPasses(FRecords[static_cast<std::size_t>(at)])) {
      Fail() << "the dataset shows record " << id << ", the model does not";
      return;
    }
    ordered.push_back(FRecords[static_cast<std::size_t>(at)]);
  }
  for (std::size_t i = 0; i < places.size(); ++i) FRecords[places[i]] = ordered[i];
}

std::string GridModel::RandomPresentColumn(bool withId) {
  std::vector<std::string> present;
  for (const std::string& name : ColumnNamesOf)
    if ((withId || name != "ID") && Column(name) != nullptr) present.push_back(name);
  if (present.empty()) return {};
  return present[static_cast<std::size_t>(Pick(0, static_cast<int>(present.size()) - 1))];
}

void GridModel::CheckDataSet() {
  std::vector<TRec> seen;
  {
    TDisableControlsScope controls(FData);
    const TBookmark saved = FData.GetBookmark();
    for (FData.First(); !FData.Eof(); FData.Next()) seen.push_back(ReadCurrent());
    if (!saved.empty() && FData.BookmarkValid(saved)) FData.GotoBookmark(saved);
  }
  std::string expected, actual;
  for (const TRec* rec : InDataSet()) expected += std::to_string(rec->Id) + ' ';
  for (const TRec& rec : seen) actual += std::to_string(rec.Id) + ' ';
  if (expected != actual) Fail() << "the test's record list lost the dataset: " << expected << "/ " << actual;
  if (const std::string stored = FPeople.StoredDiffers(FRecords); !stored.empty()) Fail() << stored;
}

// The dataset read again; reopened, it shows the records in the order of
// their ids.
void GridModel::Reread() {
  switch (FPeople.Reread(FChoices)) {
    case TPeopleData::Refreshed: Note("refresh"); break;
    case TPeopleData::Fetched: Note("fetched ahead"); break;
    case TPeopleData::Reopened:
      std::stable_sort(FRecords.begin(), FRecords.end(), [](const TRec& a, const TRec& b) { return a.Id < b.Id; });
      Note("reopened");
      break;
  }
}

void GridModel::ProgramInsert(bool append) {
  const int before = CurrentId();
  const TRec rec = RandomRecord(FNextId++);
  if (before < 0) append = true;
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
  FRecords.push_back(CurrentId() == rec.Id ? ReadCurrent() : rec);
}

void GridModel::ProgramDelete() {
  if (!LeavesOneInView(1)) return;
  const std::vector<const TRec*> records = InDataSet();
  if (records.empty()) return;
  const int id = records[static_cast<std::size_t>(Pick(0, static_cast<int>(records.size()) - 1))]->Id;
  if (!LocateRecord(id)) return;
  FData.Delete();
  Note("delete " + std::to_string(id));
  FRecords.erase(FRecords.begin() + IndexOf(id));
}

// The program locates a record to change it. A grid that reloads on the
// move and keeps collapsed groups closed (edgoCollapsedReload) moves the
// dataset on to the first record of the record's collapsed group: the
// program then changes nothing.
bool GridModel::LocateRecord(int id) {
  if (FData.Locate("ID", Variant(id), {}) && CurrentId() == id) return true;
  if (FGrid->OptionsBehavior().Contains(edgoCollapsedReload) && !FGrouping.empty()) {
    Note("locate " + std::to_string(id) + ": the grid moved on to " + std::to_string(CurrentId()));
    return false;
  }
  Fail() << "located record " << id << ", the dataset stands on " << CurrentId();
  return false;
}

void GridModel::ProgramEdit() {
  if (!LeavesOneInView(1)) return;
  const std::vector<const TRec*> records = InDataSet();
  if (records.empty()) return;
  const int id = records[static_cast<std::size_t>(Pick(0, static_cast<int>(records.size()) - 1))]->Id;
  if (!LocateRecord(id)) return;
  FData.Edit();
  const TRec values = RandomRecord(id);
  WriteFields(values, false);
  if (Chance(20)) {
    Note("edit " + std::to_string(id) + " cancelled");
    FData.Cancel();
    return;
  }
  // Read before the post: a record the dataset's filter no longer takes
  // is left behind by it.
  const TRec written = ReadCurrent();
  FData.Post();
  Note("edit " + std::to_string(id));
  FRecords[static_cast<std::size_t>(IndexOf(id))] = written;
  LeftTheFilter(written);
}

void GridModel::ProgramLocate() {
  const std::vector<const TRec*> records = InDataSet();
  if (records.empty()) return;
  const int id = records[static_cast<std::size_t>(Pick(0, static_cast<int>(records.size()) - 1))]->Id;
  FData.Locate("ID", Variant(id), {});
  Note("locate " + std::to_string(id));
}

TdxTreeListNode* GridModel::RowToActOn() {
  if (!LeavesOneInView(1)) return nullptr;
  // Without navigation the grid does not move the dataset onto a row; a
  // grid that shows no column (every band hidden) takes no keys.
  if (!Navigates() || FGrid->GetVisibleColumnCount() == 0) return nullptr;
  const std::vector<TdxTreeListNode*> leaves = Leaves();
  if (leaves.empty()) return nullptr;
  return leaves[static_cast<std::size_t>(Pick(0, static_cast<int>(leaves.size()) - 1))];
}

void GridModel::GridDelete() {
  TdxTreeListNode* row = RowToActOn();
  if (row == nullptr) return;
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
  // Ctrl+Delete asks for both options, in the record window too.
  if (!DbOption(edgoCanDelete) || !DbOption(edgoCanNavigation)) {
    Note("grid delete " + std::to_string(id) + " refused");
    if (IsBlank(FData.Lookup("ID", Variant(id), "ID")))
      Fail() << "Ctrl+Delete without edgoCanDelete or edgoCanNavigation deleted " << id;
    return;
  }
  Note("grid delete " + std::to_string(id));
  if (!IsBlank(FData.Lookup("ID", Variant(id), "ID"))) Fail() << "Ctrl+Delete on row " << id << " left it";
  FRecords.erase(FRecords.begin() + IndexOf(id));
}

void GridModel::GridEdit() {
  TdxTreeListNode* row = RowToActOn();
  if (row == nullptr) return;
  const int id = RowId(row);
  std::string field = Chance(50) ? "NAME" : "QTY";
  // A grouping column is hidden: the other one is edited.
  const auto onScreen = [&](const std::string& name) {
    const TdxDBTreeListColumn* column = Column(name);
    // A column of a hidden band is visible but has no place on screen (the
    // grid answers 0 for its place, the first shown column's).
    return column != nullptr && column->Visible() &&
           FGrid->GetAbsoluteColumnIndex(FGrid->GetVisibleColumnIndex(column->Index())) == column->Index();
  };
  if (!onScreen(field)) field = field == "NAME" ? "QTY" : "NAME";
  if (!onScreen(field)) return;
  // A grid that selects whole rows focuses no column but the first.
  if (FGrid->OptionsView().Contains(edgoRowSelect) &&
      FGrid->GetAbsoluteColumnIndex(0) != Column(field)->Index())
    return;
  row->MakeVisible();
  FGrid->SetFocusedNodeAndColumn(row, 0, true);
  if (FGrid->FocusedNode() != row) {
    Note("grid edit: row " + std::to_string(id) + " not focused");
    return;
  }
  FGrid->SetFocusedColumnIndex(FGrid->GetVisibleColumnIndex(Column(field)->Index()));
  if (FGrid->FocusedColumnAbsoluteIndex() != Column(field)->Index()) {
    Fail() << "the column of " << field << " (" << Column(field)->Index() << ", shown at "
           << FGrid->GetVisibleColumnIndex(Column(field)->Index()) << ") focused, the grid focuses column "
           << FGrid->FocusedColumnAbsoluteIndex() << " (shown at " << FGrid->FocusedColumnIndex() << ", of "
           << FGrid->GetAbsoluteColumnIndex(FGrid->FocusedColumnIndex()) << ")";
    return;
  }
  FGrid->ShowEditor();
  if (FGrid->InplaceEditor() == nullptr || !FGrid->EditorShown()) {
    Note("grid edit of " + std::to_string(id) + " refused");
    return;
  }
  const std::string text = field == "NAME" ? RU(Chance(50) ? "Сидоров" : "Orlov") : std::to_string(Pick(-9, 30));
  FGrid->SetEditingText(text);
  FGrid->CloseEditor();
  const int at = IndexOf(id);
  TRec edited = FRecords[static_cast<std::size_t>(at)];
  if (CurrentId() == id)
    edited = ReadCurrent();
  else
    FieldOf(edited, field) = field == "NAME" ? Variant(text) : Variant(std::stoi(text));
  if (FData.State() == dsEdit) FData.Post();
  Note("grid edit " + field + " of " + std::to_string(id));
  if (!DataSetPasses(edited)) {
    // The dataset's filter took the record away with the post.
    FRecords[static_cast<std::size_t>(at)] = edited;
    LeftTheFilter(edited);
    return;
  }
  if (CurrentId() != id && MovedToCollapsedGroup(id)) {
    FRecords[static_cast<std::size_t>(at)] = edited;
    Note("grid edit " + field + " of " + std::to_string(id) + ": the grid moved on to " + std::to_string(CurrentId()));
    return;
  }
  if (CurrentId() != id) {
    Fail() << "the edit of row " << id << " went to record " << CurrentId();
    return;
  }
  const TRec now = ReadCurrent();
  if (FData.FieldByName(field)->AsString() != text)
    Fail() << "record " << id << " holds " << FData.FieldByName(field)->AsString() << ", not " << text;
  FRecords[static_cast<std::size_t>(IndexOf(id))] = now;
}

// A grid that reloads after a post and keeps collapsed groups closed
// (edgoCollapsedReload) moves the dataset on to the first record of the
// collapsed group that holds the record: the focus then stands on that
// group's row.
bool GridModel::MovedToCollapsedGroup(int id) const {
  if (!FGrid->OptionsBehavior().Contains(edgoCollapsedReload) || FGrouping.empty()) return false;
  const TdxTreeListNode* focused = FGrid->FocusedNode();
  if (focused == nullptr || focused->Count() == 0 || focused->Expanded()) return false;
  const TdxTreeListNode* first = focused;
  while (first->Count() > 0) first = first->GetFirstChild();
  if (RowId(first) != CurrentId()) return false;
  for (const TdxTreeListNode* node = focused->GetFirstChild(); node != nullptr && node->HasAsParent(focused);
       node = node->GetNext())
    if (node->Count() == 0 && RowId(node) == id) return true;
  return false;
}

void GridModel::GridInsert() {
  // Without navigation the grid does not move the dataset onto a row; a
  // grid that shows no column (every band hidden) takes no keys.
  if (!Navigates() || FGrid->GetVisibleColumnCount() == 0) return;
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
      Fail() << "a record inserted in the group " << ShownText(value) << " of " << column << " holds "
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
  // Without navigation the grid does not move the dataset onto a row; a
  // grid that shows no column (every band hidden) takes no keys.
  if (!Navigates() || FGrid->GetVisibleColumnCount() == 0) return;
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
  if (!LeavesOneInView(3)) return;
  // Without navigation the grid does not move the dataset onto a row; a
  // grid that shows no column (every band hidden) takes no keys.
  if (!Navigates() || FGrid->GetVisibleColumnCount() == 0) return;
  const std::vector<TdxTreeListNode*> leaves = Leaves();
  if (leaves.size() < 3 || !DbOption(edgoCanDelete) || !DbOption(edgoCanNavigation)) return;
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
    if (!IsBlank(FData.Lookup("ID", Variant(id), "ID"))) Fail() << "selected row " << id << " not deleted";
    if (IndexOf(id) >= 0) FRecords.erase(FRecords.begin() + IndexOf(id));
  }
  Note(text);
  if (FGrid->SelectedCount() != 0) Fail() << "the selection outlived its records";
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
        ++FColumnEpoch;
        Note("extra column made for " + FExtra->FieldName());
      } else if (Chance(50)) {
        FExtra->Free();
        FExtra = nullptr;
        ++FColumnEpoch;
        Note("extra column freed");
      } else {
        const char* const fields[] = {"RENT", "FEE", "QTY", "PRICE"};
        FExtra->SetFieldName(fields[Pick(0, 3)]);
        ++FColumnEpoch;
        Note("extra column bound to " + FExtra->FieldName());
      }
      break;
    case 1:
      if (Column("NAME") == nullptr) return;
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


void GridModel::Filter() {
  if (!FFilter.empty() && Chance(40)) {
    FGrid->Filter().ClearAll();
    FFilter.clear();
    Note("filter cleared");
    return;
  }
  const std::string column = FilterColumnsOf[static_cast<std::size_t>(Pick(0, static_cast<int>(FilterColumnsOf.size()) - 1))];
  if (Column(column) == nullptr) return;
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

// A column sorted up or down, or its sort cleared. Without multi-sort a
// sort by header rules (edgoAutoSort) leaves one sorted column that does
// not group; otherwise the sorted columns add up, first sorted first.
void GridModel::Sort() {
  const std::string column = SortColumnsOf[static_cast<std::size_t>(Pick(0, static_cast<int>(SortColumnsOf.size()) - 1))];
  if (Column(column) == nullptr) return;
  const int way = Pick(0, 2);
  const TdxTreeListColumnSort sort = way == 0 ? csNone : (way == 1 ? csUp : csDown);
  // The same sort again changes nothing, not even the other columns' marks.
  if (Column(column)->Sorted() == sort) {
    Column(column)->SetSorted(sort);
    Note("sort " + column + " " + std::to_string(way) + " again");
    return;
  }
  if (In(FGrouping, column)) {
    if (sort == csNone) return;
    Column(column)->SetSorted(sort);
    FGroupDown[column] = sort == csDown;
  } else {
    const TdxDBGridOptionsBehavior& behavior = FGrid->OptionsBehavior();
    // Sorting on click, which a program's sort follows too, exists over
    // loaded records only: the record window keeps every mark.
    const bool alone = behavior.Contains(edgoAutoSort) && !behavior.Contains(edgoMultiSort) && Loaded();
    Column(column)->SetSorted(sort);
    if (sort == csNone) {
      SortCleared(column);
    } else {
      if (alone)
        FSorts.erase(std::remove_if(FSorts.begin(), FSorts.end(), [&](const auto& s) { return s.first != column; }),
                     FSorts.end());
      const auto at = std::find_if(FSorts.begin(), FSorts.end(), [&](const auto& s) { return s.first == column; });
      if (at == FSorts.end())
        FSorts.emplace_back(column, sort == csDown);
      else
        at->second = sort == csDown;
    }
  }
  Note("sort " + column + " " + std::to_string(way));
}

void GridModel::Group() {
  if (!FGrouping.empty() && (FGrouping.size() >= 2 || Chance(45))) {
    const std::size_t at = static_cast<std::size_t>(Pick(0, static_cast<int>(FGrouping.size()) - 1));
    const std::string column = FGrouping[at];
    Column(column)->SetGroupIndex(-1);
    Ungrouped(column);
    Note("ungroup " + column);
    return;
  }
  std::vector<std::string> free;
  for (const std::string& column : GroupColumnsOf)
    if (!In(FGrouping, column) && Column(column) != nullptr) free.push_back(column);
  if (free.empty()) return;
  const std::string column = free[static_cast<std::size_t>(Pick(0, static_cast<int>(free.size()) - 1))];
  const int index = Pick(0, static_cast<int>(FGrouping.size()));
  // The last column on screen does not go to the grouping (nor one of a
  // grid whose bands hide every column).
  if (Column(column)->Visible() && FGrid->GetVisibleColumnCount() <= 1) {
    Column(column)->SetGroupIndex(index);
    Note("group " + column + " refused");
    return;
  }
  // A sorted column keeps its direction as the group rows' order.
  const auto sorted = std::find_if(FSorts.begin(), FSorts.end(), [&](const auto& s) { return s.first == column; });
  FGroupDown[column] = sorted != FSorts.end() && sorted->second;
  SortCleared(column);
  Column(column)->SetGroupIndex(index);
  FGrouping.insert(FGrouping.begin() + index, column);
  if (!FGrid->OptionsCustomize().Contains(edgoNotHideColumn)) FHidden[column] = true;
  Note("group " + column + " at " + std::to_string(index));
}

// One option of the four sets switched either way. Record modes change
// with edgoLoadAllRecords and edgoPartialLoad; the sorting by columns that
// do not group is cleared where the grid says it is.
void GridModel::SwitchOption() {
  switch (Pick(0, 3)) {
    case 0: {
      const auto option = static_cast<TdxDBGridOptionDB>(Pick(edgoCanAppend, edgoUseLocate));
      TdxDBGridOptionsDB options = FGrid->OptionsDB();
      const bool on = !options.Contains(option);
      on ? options.Include(option) : options.Exclude(option);
      const bool wasLoadAll = LoadAllOn();
      if (!LoadAllOverNumberFilter && options.Contains(edgoLoadAllRecords) && !wasLoadAll &&
          std::any_of(FFilter.begin(), FFilter.end(), [](const auto& condition) {
            return condition.second.Kind == TCondition::Equals && condition.first != "NAME";
          }))
        return;
      FGrid->SetOptionsDB(options);
      if (wasLoadAll != LoadAllOn() && FGrouping.empty()) FSorts.clear();
      Note("OptionsDB " + std::to_string(option) + (on ? " on" : " off"));
      break;
    }
    case 1: {
      const auto option = static_cast<TdxDBGridOptionBehavior>(Pick(edgoAnsiSort, edgoVertThrough));
      TdxDBGridOptionsBehavior options = FGrid->OptionsBehavior();
      const bool on = !options.Contains(option);
      on ? options.Include(option) : options.Exclude(option);
      FGrid->SetOptionsBehavior(options);
      if (option == edgoAutoSort || option == edgoMultiSort || option == edgoAnsiSort) FSorts.clear();
      Note("OptionsBehavior " + std::to_string(option) + (on ? " on" : " off"));
      break;
    }
    case 2: {
      const auto option = static_cast<TdxDBGridOptionCustomize>(Pick(edgoBandMoving, edgoRowSizing));
      TdxDBGridOptionsCustomize options = FGrid->OptionsCustomize();
      const bool on = !options.Contains(option);
      on ? options.Include(option) : options.Exclude(option);
      FGrid->SetOptionsCustomize(options);
      Note("OptionsCustomize " + std::to_string(option) + (on ? " on" : " off"));
      break;
    }
    default: {
      const auto option = static_cast<TdxDBGridOptionView>(Pick(edgoAutoCalcPreviewLines, edgoUseBitmap));
      TdxDBGridOptionsView options = FGrid->OptionsView();
      const bool on = !options.Contains(option);
      on ? options.Include(option) : options.Exclude(option);
      FGrid->SetOptionsView(options);
      Note("OptionsView " + std::to_string(option) + (on ? " on" : " off"));
      break;
    }
  }
}

// The dataset's own filter: one of the model's tests through
// OnFilterRecord, switched on, changed or switched off.
void GridModel::DataSetFilter() {
  if (FDataSetFilter != 0 && Chance(40)) {
    FDataSetFilter = 0;
    FData.SetFilteredFlag(false);
    AdoptDataSetOrder();
    Note("dataset filter off");
    SmartRefreshReload();
    return;
  }
  const int test = Pick(1, HidesEveryRecordStep ? 4 : 3);
  const bool was = FData.Filtered();
  const int before = FDataSetFilter;
  FDataSetFilter = test;
  if (!HidesEveryRecordStep && InDataSet().empty()) {
    FDataSetFilter = before;
    return;
  }
  // Where the dataset takes a Filter text for the test, the text filters
  // and the handler keeps every record; a new text filters anew by itself.
  const std::string text = FPeople.FilterText(test);
  FFilteredByText = !text.empty();
  const bool newText = FData.Filter() != text;
  if (newText) FData.SetFilter(text);
  if (!was) {
    FData.SetFilteredFlag(true);
  } else if (!newText) {
    // A program that changes what its handler accepts refreshes the dataset.
    FData.Refresh();
  }
  AdoptDataSetOrder();
  Note("dataset filter " + std::to_string(test));
  SmartRefreshReload();
}

// A column freed, made again, hidden or shown, moved, or bound to another
// field, whatever it sorts, filters, groups or totals.
void GridModel::ColumnChange() {
  switch (Pick(0, 4)) {
    case 0: {
      const std::string field = RandomPresentColumn(false);
      if (field.empty()) return;
      if (!FreesFilteredColumns && FFilter.count(field) > 0) return;
      if (!FreesFirstOfSortedColumns && FSorts.size() > 1 && FSorts.front().first == field) return;
      Column(field)->Free();
      ColumnGone(field);
      ++FColumnEpoch;
      Note("column " + field + " freed");
      break;
    }
    case 1: {
      if (FMissing.empty()) return;
      const std::string field = FMissing[static_cast<std::size_t>(Pick(0, static_cast<int>(FMissing.size()) - 1))];
      MakeColumn(field);
      ++FColumnEpoch;
      Note("column " + field + " made again");
      break;
    }
    case 2: {
      const std::string field = RandomPresentColumn(true);
      TdxDBTreeListColumn* column = Column(field);
      const bool show = !column->Visible();
      column->SetVisible(show);
      FHidden[field] = !show;
      Note("column " + field + (show ? " shown" : " hidden"));
      break;
    }
    case 3: {
      const std::string field = RandomPresentColumn(true);
      const int to = Pick(0, FGrid->ColumnCount() - 1);
      Column(field)->SetIndex(to);
      Note("column " + field + " moved to " + std::to_string(to));
      break;
    }
    default: {
      if (FMissing.empty()) return;
      const std::string from = RandomPresentColumn(false);
      const std::string to = FMissing[static_cast<std::size_t>(Pick(0, static_cast<int>(FMissing.size()) - 1))];
      if (from.empty()) return;
      // A value condition follows the column onto a field of its kind only.
      if (const auto at = FFilter.find(from);
          at != FFilter.end() && at->second.Kind == TCondition::Equals &&
          !(In(NumberColumnsOf, from) && In(NumberColumnsOf, to)))
        return;
      TdxDBTreeListColumn* column = Column(from);
      column->SetFieldName(to);
      // The program gives the column the footer of its new field.
      const std::map<std::string, TdxSummaryType> footers = {
          {"ID", cstCount}, {"QTY", cstSum}, {"PRICE", cstAvg}, {"DAY", cstMin}, {"BIG", cstMax}};
      if (to == "NAME") {
        column->SetSummaryFooterField(FNameFooter.Field);
        column->SetSummaryFooterType(FNameFooter.Type);
      } else {
        column->SetSummaryFooterField("");
        const auto footer = footers.find(to);
        column->SetSummaryFooterType(footer != footers.end() ? footer->second : cstNone);
      }
      // Its sort, condition, grouping and visibility go with it.
      for (auto& sort : FSorts)
        if (sort.first == from) sort.first = to;
      if (const auto at = FFilter.find(from); at != FFilter.end()) {
        FFilter[to] = at->second;
        FFilter.erase(from);
      }
      for (auto& group : FGrouping)
        if (group == from) group = to;
      FGroupDown[to] = FGroupDown[from];
      FHidden[to] = FHidden[from];
      FHidden.erase(from);
      FMissing.erase(std::find(FMissing.begin(), FMissing.end(), to));
      FMissing.push_back(from);
      // A note cannot group: its column leaves the grouping.
      if (to == "NOTE" && In(FGrouping, to)) Ungrouped(to);
      ++FColumnEpoch;
      Note("column " + from + " bound to " + to);
      break;
    }
  }
}

// Bands added, columns moved between them, bands hidden, shown, moved and
// freed. The rows, totals and focus do not depend on bands.
void GridModel::BandChange() {
  TdxTreeListBands& bands = FGrid->Bands();
  switch (Pick(0, 4)) {
    case 0:
      if (bands.Count() >= 3) return;
      bands.Add();
      Note("band added");
      break;
    case 1: {
      const std::string field = RandomPresentColumn(true);
      const int band = Pick(0, std::max(0, bands.Count() - 1));
      Column(field)->SetBandIndex(band);
      Note("column " + field + " to band " + std::to_string(band));
      break;
    }
    case 2: {
      if (bands.Count() == 0) return;
      TdxTreeListBand* band = bands.Items(Pick(0, bands.Count() - 1));
      band->SetVisible(!band->Visible());
      Note(std::string("band ") + std::to_string(band->Index()) + (band->Visible() ? " shown" : " hidden"));
      break;
    }
    case 3: {
      if (bands.Count() < 2) return;
      const int from = Pick(0, bands.Count() - 1), to = Pick(0, bands.Count() - 1);
      bands.Items(from)->SetIndex(to);
      Note("band " + std::to_string(from) + " moved to " + std::to_string(to));
      break;
    }
    default: {
      if (bands.Count() < 2) return;
      const int band = Pick(0, bands.Count() - 1);
      bands.Delete(band);
      Note("band " + std::to_string(band) + " freed");
      break;
    }
  }
}

// The layout stored in an ini file, or loaded back. A load brings back the
// grouping, the sorting, the columns' visibility and footers (the filter
// is stored only in the registry's binary value); the summary groups keep
// only their items' column names and types, so the program sets its totals
// again. A layout is loaded only over the columns it was stored from.
void GridModel::Layout() {
  if (FFolder.empty()) return;
  if (FStored == nullptr || Chance(50)) {
    FStored = std::make_unique<TStored>();
    FStored->File = FFolder + "/layout.ini";
    FGrid->SaveLayoutToIniFile(FStored->File);
    FStored->Grouping = FGrouping;
    FStored->GroupDown = FGroupDown;
    FStored->Sorts = FSorts;
    FStored->Filter = FFilter;
    // An ini file holds no binary values: the filter stays out of it.
    FStored->FilterStored = false;
    FStored->Hidden = FHidden;
    FStored->NameFooter = FNameFooter;
    FStored->Epoch = FColumnEpoch;
    Note("layout stored");
    return;
  }
  if (FStored->Epoch != FColumnEpoch) return;
  // The layout is read column by column in the columns' order, each
  // column's visibility before its place in the grouping: a column whose
  // place changes leaves the grouping shown and joins it hidden (unless
  // edgoNotHideColumn), one whose place stays keeps the stored visibility.
  std::map<std::string, bool> hidden = FStored->Hidden;
  {
    std::vector<std::string> grouping = FGrouping;
    const bool hides = !FGrid->OptionsCustomize().Contains(edgoNotHideColumn);
    for (int i = 0; i < FGrid->ColumnCount(); ++i) {
      const TdxDBTreeListColumn* column = FGrid->DBColumn(i);
      if (column == FExtra || column->Name().empty() || Column(column->FieldName()) != column) continue;
      const std::string& field = column->FieldName();
      const auto place = [](const std::vector<std::string>& list, const std::string& name) {
        const auto at = std::find(list.begin(), list.end(), name);
        return at == list.end() ? -1 : static_cast<int>(at - list.begin());
      };
      const int stored = place(FStored->Grouping, field), now = place(grouping, field);
      if (stored == now) continue;
      if (now >= 0) {
        grouping.erase(grouping.begin() + now);
        hidden[field] = false;
      }
      if (stored >= 0) {
        grouping.insert(grouping.begin() + std::min<int>(stored, static_cast<int>(grouping.size())), field);
        if (hides) hidden[field] = true;
      }
    }
  }
  FGrid->LoadLayoutFromIniFile(FStored->File);
  FGrouping = FStored->Grouping;
  FGroupDown = FStored->GroupDown;
  FSorts = FStored->Sorts;
  if (FStored->FilterStored) FFilter = FStored->Filter;
  FHidden = hidden;
  FNameFooter = FStored->NameFooter;
  MakeTotals();
  Note("layout loaded");
}

// The grid turned into a default-fields grid (its own columns for every
// field, the record window), some records changed, and back, where the
// program makes its columns again.
void GridModel::DefaultFieldsRoundTrip() {
  // The grid's writers keep default fields and the partial window apart.
  if (DbOption(edgoPartialLoad)) return;
  FGrid->SetDefaultFields(true);
  FExtra = nullptr;
  FGrouping.clear();
  FSorts.clear();
  FFilter.clear();
  FHidden.clear();
  FMissing.clear();
  ++FColumnEpoch;
  Note("default fields on");
  if (const std::string problems = Verify(); !problems.empty()) {
    Fail() << "default fields: " << problems;
    return;
  }
  for (int i = Pick(0, 2); i > 0; --i) {
    switch (Pick(0, 2)) {
      case 0: ProgramInsert(Chance(50)); break;
      case 1: ProgramDelete(); break;
      default: ProgramEdit(); break;
    }
    if (const std::string problems = Verify(); !problems.empty()) {
      Fail() << "default fields: " << problems;
      return;
    }
  }
  FGrid->SetDefaultFields(false);
  for (int i = FGrid->ColumnCount() - 1; i >= 0; --i) FGrid->Columns(i)->Free();
  for (const std::string& name : ColumnNamesOf) MakeColumn(name);
  FExtra = FGrid->CreateColumn<TdxDBGridMaskColumn>(FForm.get());
  FExtra->SetFieldName(Chance(50) ? "RENT" : "FEE");
  Note("default fields off");
}

// --- A user's input ---------------------------------------------------------------------------

bool GridModel::Deliver(TWinControl& to, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                        std::string* raised) {
  try {
    to.Perform(message, wParam, lParam);
    return true;
  } catch (const std::exception& error) {
    if (raised != nullptr) {
      *raised = error.what();
    } else {
      Fail() << "message " << message << " (" << wParam << ") raised: " << error.what();
    }
    return false;
  }
}

bool GridModel::PressKey(unsigned short key, TShiftState shift, char typed, std::string* raised) {
  LPARAM data = KF_REPEATCOUNT_ONE;
  if (shift.Contains(ssShift)) data |= KF_SHIFTDOWN;
  if (shift.Contains(ssCtrl)) data |= KF_CTRLDOWN;
  TWinControl* to = FGrid;
  if (FGrid->EditorShown() && FGrid->InplaceEditor() != nullptr) to = FGrid->InplaceEditor();
  // The character goes to the window the key went to, whatever the key
  // opened or closed.
  // The character comes after its key also when the key raised (the
  // application showed the error in between).
  bool delivered = key == 0 || Deliver(*to, WM_KEYDOWN, key, data, raised);
  if (typed == 0) return delivered;
  std::string charRaised;
  delivered = Deliver(*to, WM_CHAR, static_cast<unsigned char>(typed), data, raised != nullptr ? &charRaised : nullptr) &&
              delivered;
  if (raised != nullptr && raised->empty()) *raised = charRaised;
  return delivered;
}

// A user clicks in the active window: the form becomes it, and the grid
// takes the focus as the press gives it.
bool GridModel::ActivateForm() {
  QWidget* window = TWidgetAccess::Window(*FForm);
  if (window == nullptr) return false;
  if (QApplication::activeWindow() != window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
  }
  return QApplication::activeWindow() == window;
}

std::vector<TdxTreeListNode*> GridModel::ShownRows() const {
  std::vector<TdxTreeListNode*> rows;
  const int count = FGrid->VisibleNodeCount();
  for (int i = 0; i < count; ++i) rows.push_back(FGrid->GetAbsoluteNode(i));
  return rows;
}

// A row in a failure's text: a record's id, or a group row's level and
// value.
std::string GridModel::RowName(const TdxTreeListNode* node) const {
  if (node == nullptr) return "none";
  if (node->Count() > 0 || node->Level() < static_cast<int>(FGrouping.size())) {
    auto* group = const_cast<TdxDBGridNode*>(static_cast<const TdxDBGridNode*>(node));
    const std::size_t level = static_cast<std::size_t>(node->Level());
    return "group " + ShownText(GroupValueShown(group->GroupValue(), level < FGrouping.size() ? FGrouping[level] : "?"));
  }
  return std::to_string(RowId(node));
}

// A column of a hidden band is visible but has no place on screen (the
// grid answers 0 for its place, the first shown column's).
bool GridModel::ColumnOnScreen(const std::string& field) const {
  const TdxDBTreeListColumn* column = Column(field);
  return column != nullptr && column->Visible() &&
         FGrid->GetAbsoluteColumnIndex(FGrid->GetVisibleColumnIndex(column->Index())) == column->Index();
}

// A click on a column's header: a plain click sorts by the column alone
// (up, then down, then up), Shift with edgoMultiSort adds it to the sorted
// columns, Ctrl clears its sort. Sorting on click exists over loaded
// records only, and OnColumnSorting may refuse it. A grouping column's
// click turns its groups' order; the other columns keep their sort.
void GridModel::HeaderClick() {
  const std::string field = RandomPresentColumn(true);
  if (field.empty()) return;
  TdxDBTreeListColumn* column = Column(field);
  TdxTreeListLayoutInfo layout;
  FGrid->CalculateLayout(layout);
  const TdxTreeListHeaderItem* cell = layout.FindHeader(column->Index());
  if (cell == nullptr) return;
  // Left in the header, away from its filter button and its edges.
  const TPoint at{cell->Rect.Left + std::min(6, (cell->Rect.Right - cell->Rect.Left) / 3),
                  (cell->Rect.Top + cell->Rect.Bottom) / 2};
  TdxTreeListHitInfo hit;
  FGrid->HitTestPoint(at, hit);
  if (hit.HitTest != htColumn || hit.Column != column->Index()) return;
  if (!ActivateForm()) {
    Note("header click " + field + ": the form is not active");
    return;
  }
  const int kind = Pick(0, 5);
  TShiftState shift;
  if (kind == 4) shift.Include(ssShift);
  if (kind == 5) shift.Include(ssCtrl);
  const bool refuse = Chance(10);
  int asked = 0;
  FGrid->OnColumnSorting = [&](TObject*, TdxDBTreeListColumn* sorted, bool& allow) {
    ++asked;
    if (sorted != column) Fail() << "a click on " << field << " asked to sort " << sorted->FieldName();
    if (refuse) allow = false;
  };
  const WPARAM keys = ShiftStateToMouseKeys(shift);
  Deliver(*FGrid, WM_LBUTTONDOWN, keys | MK_LBUTTON, PointParam(at));
  Deliver(*FGrid, WM_LBUTTONUP, keys, PointParam(at));
  FGrid->OnColumnSorting = nullptr;
  const std::string how = kind == 4 ? " with Shift" : kind == 5 ? " with Ctrl" : "";
  const TdxDBGridOptionsBehavior& behavior = FGrid->OptionsBehavior();
  if (!behavior.Contains(edgoAutoSort) || !Loaded()) {
    if (asked > 0) Fail() << "a click on " << field << " asked to sort without sorting on click";
    Note("header click " + field + how + ": no sorting");
    return;
  }
  if (asked != 1) Fail() << "a click on " << field << " asked " << asked << " times to sort";
  if (refuse) {
    Note("header click " + field + how + " refused");
    return;
  }
  const auto sorted = std::find_if(FSorts.begin(), FSorts.end(), [&](const auto& s) { return s.first == field; });
  if (In(FGrouping, field)) {
    // The groups keep an order: clearing is not theirs.
    if (kind != 5) FGroupDown[field] = !FGroupDown[field];
  } else if (kind == 5) {
    SortCleared(field);
  } else {
    const bool down = sorted != FSorts.end() && !sorted->second;
    if (kind == 4 && behavior.Contains(edgoMultiSort)) {
      if (sorted == FSorts.end())
        FSorts.emplace_back(field, down);
      else
        sorted->second = down;
    } else {
      FSorts.assign(1, {field, down});
    }
  }
  Note("header click " + field + how);
}

// One key of those that move the focus: Up, Down, PgUp, PgDn (with Ctrl
// too), Home, End, Ctrl+Home, Ctrl+End, Tab, Shift+Tab and Enter. The
// model works out the row and column the focus goes to from the rows as
// the user sees them; in the record window, from the dataset's records.
void GridModel::Keystroke() {
  if (FGrid->GetVisibleColumnCount() == 0 || FGrid->Count() == 0 || FGrid->FocusedNode() == nullptr) return;
  if (FData.State() != dsBrowse || !LeavesOneInView(1)) return;
  struct TKeyChoice {
    TKey Key;
    bool Shift, Ctrl;
    char Typed;
    const char* Name;
  };
  static constexpr TKeyChoice Keys[] = {
      {VK_UP, false, false, 0, "Up"},           {VK_DOWN, false, false, 0, "Down"},
      {VK_UP, false, true, 0, "Ctrl+Up"},       {VK_DOWN, false, true, 0, "Ctrl+Down"},
      {VK_PRIOR, false, false, 0, "PgUp"},      {VK_NEXT, false, false, 0, "PgDn"},
      {VK_PRIOR, false, true, 0, "Ctrl+PgUp"},  {VK_NEXT, false, true, 0, "Ctrl+PgDn"},
      {VK_HOME, false, false, 0, "Home"},       {VK_END, false, false, 0, "End"},
      {VK_HOME, false, true, 0, "Ctrl+Home"},   {VK_END, false, true, 0, "Ctrl+End"},
      {VK_TAB, false, false, '\t', "Tab"},      {VK_TAB, true, false, '\t', "Shift+Tab"},
      {VK_RETURN, false, false, '\r', "Enter"},
  };
  const TKeyChoice& choice = Keys[Pick(0, static_cast<int>(std::size(Keys)) - 1)];
  const TdxDBGridOptionsBehavior& behavior = FGrid->OptionsBehavior();
  const bool rowSelect = FGrid->OptionsView().Contains(edgoRowSelect);
  const bool window = !Loaded() && !PartialOn();
  const int columns = FGrid->GetVisibleColumnCount();
  const int column = FGrid->FocusedColumnIndex();
  // The rows: positions among the rows the user sees, or in the record
  // window among the dataset's records.
  const std::vector<TdxTreeListNode*> rows = ShownRows();
  const std::vector<const TRec*> records = InDataSet();
  int count = static_cast<int>(rows.size());
  int at = FGrid->FocusedAbsoluteIndex();
  if (window) {
    count = static_cast<int>(records.size());
    at = -1;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i]->Id == CurrentId()) at = static_cast<int>(i);
    if (at < 0) return;
  }
  if (count == 0 || at < 0) return;
  const int last = count - 1;
  int target = at;
  int targetColumn = column;
  // Down on the last row appends a record (the model cancels it).
  bool appends = false;
  // Up, PgUp and Ctrl+Up on the first row go to the new-item row when it
  // is shown.
  bool newItemRow = false;
  const bool editing = behavior.Contains(edgoEditing) && !rowSelect;
  const auto page = [&](int direction) {
    // Inside the page the focus goes to its first (last) fully visible
    // row; from there by a page less one row.
    const int rowAt = FGrid->FocusedAbsoluteIndex();
    FGrid->CalcRowsInView();
    const int full = std::max(FGrid->FullRowsInView(), 1);
    const int top = window ? 0 : std::max(FGrid->TopIndex(), 0);
    const int shown = window ? FGrid->Count() : count;
    if (shown < 2) return at + direction;
    const int pageLast = std::min(top + full - 1, shown - 1);
    if (rowAt > top && rowAt < pageLast) return at + (direction < 0 ? top : pageLast) - rowAt;
    return at + direction * (full < 2 ? 1 : full - 1);
  };
  // Tab (Enter) past the last column goes on to the next row's first
  // column with tloTabThrough.
  const auto tab = [&](bool backwards) {
    if (rowSelect) {
      target = at + (backwards ? -1 : 1);
      return;
    }
    if (!backwards && column + 1 < columns) {
      targetColumn = column + 1;
    } else if (backwards && column > 0) {
      targetColumn = column - 1;
    } else if (behavior.Contains(edgoTabThrough) && (backwards ? at > 0 : at < last)) {
      target = at + (backwards ? -1 : 1);
      targetColumn = backwards ? columns - 1 : 0;
    }
  };
  switch (choice.Key) {
    case VK_UP:
    case VK_DOWN: {
      const int direction = choice.Key == VK_UP ? -1 : 1;
      if (direction < 0 && at == 0 && FGrid->ShowNewItemRow()) newItemRow = true;
      target = at + direction;
      // Down appends on the last row, with Ctrl too.
      if (direction > 0 && at == last) {
        appends = DbOption(edgoCanAppend) && DbOption(edgoCanInsert) &&
                  (window ? editing : DbOption(edgoCanNavigation));
      }
      break;
    }
    case VK_PRIOR:
    case VK_NEXT:
      if (choice.Key == VK_PRIOR && !choice.Ctrl && at == 0 && FGrid->ShowNewItemRow()) newItemRow = true;
      target = page(choice.Key == VK_PRIOR ? -1 : 1);
      break;
    case VK_HOME:
    case VK_END:
      if (choice.Ctrl || rowSelect)
        target = choice.Key == VK_HOME ? 0 : last;
      else
        targetColumn = choice.Key == VK_HOME ? 0 : columns - 1;
      break;
    case VK_TAB:
      if (!behavior.Contains(edgoTabs)) return;  // the form's key, not the grid's
      tab(choice.Shift);
      break;
    default:  // Enter moves like Tab with tloEnterThrough and opens the editor
      if (behavior.Contains(edgoEnterThrough) && behavior.Contains(edgoEnterShowEditor)) tab(false);
      break;
  }
  if (newItemRow) return;
  target = std::clamp(target, 0, last);
  TShiftState shift;
  if (choice.Shift) shift.Include(ssShift);
  if (choice.Ctrl) shift.Include(ssCtrl);
  const int before = CurrentId();
  const int expectedId = window ? records[static_cast<std::size_t>(target)]->Id
                                : (rows[static_cast<std::size_t>(target)]->Count() == 0 ? RowId(rows[static_cast<std::size_t>(target)]) : -1);
  const std::string expectedRow = window ? std::to_string(expectedId) : RowName(rows[static_cast<std::size_t>(target)]);
  PressKey(choice.Key, shift, choice.Typed);
  Note(std::string("key ") + choice.Name + " on " + std::to_string(before));
  if (appends) {
    if (FData.State() != dsInsert) {
      Fail() << choice.Name << " on the last row appended no record";
      return;
    }
    // An untouched appended record goes again with Esc.
    PressKey(VK_ESCAPE, {}, '\x1b');
    if (FData.State() != dsBrowse) {
      Fail() << "Esc left the untouched appended record in state " << FData.State();
      FData.Cancel();
    }
    return;
  }
  // Enter may have opened the editor; Esc closes it again.
  if (FGrid->EditorShown()) PressKey(VK_ESCAPE, {}, '\x1b');
  if (FGrid->EditorShown()) Fail() << "Esc left the editor open";
  if (FData.State() == dsEdit) PressKey(VK_ESCAPE, {}, '\x1b');
  if (FData.State() != dsBrowse) {
    Fail() << choice.Name << " left the dataset in state " << FData.State();
    FData.Cancel();
    return;
  }
  const std::string focused = window ? std::to_string(CurrentId()) : RowName(FGrid->FocusedNode());
  if (focused != expectedRow)
    Fail() << choice.Name << " from row " << at << " of " << count << " (" << (window ? "record window" : "rows")
           << ", page " << FGrid->FullRowsInView() << ", top " << FGrid->TopIndex() << ") focuses " << focused
           << ", expected " << expectedRow << " (row " << target << ")";
  if (!rowSelect && FGrid->FocusedColumnIndex() != targetColumn)
    Fail() << choice.Name << " from column " << column << " of " << columns << " focuses column "
           << FGrid->FocusedColumnIndex() << ", expected " << targetColumn;
  // The dataset follows a focus that moves (a focus left on a row while
  // the dataset stands on a record the grid's filter hides stays so).
  if (!window && Navigates() && expectedId >= 0 && target != at && CurrentId() != expectedId)
    Fail() << choice.Name << " focused row " << expectedId << ", the dataset stands on " << CurrentId();
}

// Typing in a text column with edgoAutoSearch: the focus goes to the first
// row from the focused one on, in the order shown, whose cell text begins
// with the typed text, case aside; a character that matches nothing is
// taken back. Ctrl+Enter finds the next match, Shift+Enter the one before,
// Backspace takes a character back, Esc ends the search. In the record
// window the search walks the dataset's records.
void GridModel::IncrementalSearch() {
  if (!ColumnOnScreen("NAME") || FGrid->OptionsView().Contains(edgoRowSelect)) return;
  if (FGrid->Count() == 0 || FGrid->FocusedNode() == nullptr || FData.State() != dsBrowse) return;
  if (!Navigates() || !LeavesOneInView(1)) return;
  if (!FGrid->OptionsBehavior().Contains(edgoAutoSearch)) {
    TdxDBGridOptionsBehavior options = FGrid->OptionsBehavior();
    options.Include(edgoAutoSearch);
    FGrid->SetOptionsBehavior(options);
    Note("OptionsBehavior " + std::to_string(edgoAutoSearch) + " on");
  }
  FGrid->SetFocusedColumnIndex(FGrid->GetVisibleColumnIndex(Column("NAME")->Index()));
  if (FGrid->FocusedColumnAbsoluteIndex() != Column("NAME")->Index()) return;
  const bool window = !FGrid->AllRecordsLoaded();
  // What a row shows in the column: a record its name; a group row what
  // the grid writes there.
  const int nameColumn = Column("NAME")->Index();
  const auto textOf = [&](const TdxTreeListNode* node) {
    if (node->Count() > 0 || node->Level() < static_cast<int>(FGrouping.size()))
      return FGrid->GetCellText(node, nameColumn);
    const int at = IndexOf(RowId(node));
    return at < 0 || IsBlank(FRecords[static_cast<std::size_t>(at)].Name) ? std::string()
                                                                          : FRecords[static_cast<std::size_t>(at)].Name.AsString();
  };
  const auto matches = [](const std::string& text, const std::string& typed) {
    return !typed.empty() && text.size() >= typed.size() &&
           AnsiUpperCase(text.substr(0, typed.size())) == AnsiUpperCase(typed);
  };
  // The row (or record) the search finds from position `from` of `count`:
  // mode 0 from it on, 2 from the next on, 1 backwards from the one before;
  // once round; -1 for none.
  const auto find = [&](const std::vector<std::string>& texts, int from, int mode, const std::string& typed) {
    const int count = static_cast<int>(texts.size());
    const int step = mode == 1 ? -1 : 1;
    for (int i = mode == 0 ? 0 : 1; i <= count - (mode == 0 ? 1 : 1); ++i) {
      const int at = ((from + step * i) % count + count) % count;
      if (mode != 0 && at == from) break;
      if (matches(texts[static_cast<std::size_t>(at)], typed)) return at;
    }
    return -1;
  };
  std::string typed;
  std::string log = "search";
  for (int keys = Pick(1, 4); keys > 0; --keys) {
    // The rows and where the focus stands, as the user sees them now.
    std::vector<std::string> texts;
    std::vector<std::string> names;
    int from = -1;
    if (window) {
      for (const TRec* rec : InDataSet()) {
        texts.push_back(IsBlank(rec->Name) ? std::string() : rec->Name.AsString());
        names.push_back(std::to_string(rec->Id));
        if (rec->Id == CurrentId()) from = static_cast<int>(texts.size()) - 1;
      }
    } else {
      // With AutoExpandOnSearch (on by default) the search walks every
      // row in tree order, collapsed groups' too, and opens what it finds.
      std::vector<TdxTreeListNode*> rows;
      if (FGrid->AutoExpandOnSearch()) {
        for (TdxTreeListNode* node = FGrid->FirstNode(); node != nullptr; node = node->GetNext()) rows.push_back(node);
      } else {
        rows = ShownRows();
      }
      for (std::size_t i = 0; i < rows.size(); ++i) {
        texts.push_back(textOf(rows[i]));
        names.push_back(RowName(rows[i]));
        if (rows[i] == FGrid->FocusedNode()) from = static_cast<int>(i);
      }
    }
    if (from < 0 || texts.empty()) break;
    const int what = typed.empty() ? 0 : Pick(0, 9);
    int found = -1;
    std::string next = typed;
    std::string name;
    int mode = 0;
    if (what <= 5) {
      // A character of some row's text (its case turned now and then), or
      // one that begins nothing.
      const std::string& source = texts[static_cast<std::size_t>(Pick(0, static_cast<int>(texts.size()) - 1))];
      char ch = source.size() > typed.size() && Chance(85) ? source[typed.size()] : "qxQ7"[Pick(0, 3)];
      const std::string turned = Chance(30) ? AnsiLowerCase(std::string(1, ch)) : AnsiUpperCase(std::string(1, ch));
      if (static_cast<unsigned char>(turned[0]) < 32) break;
      ch = turned[0];
      next = typed + ch;
      found = find(texts, from, 0, next);
      if (found < 0) next = typed;
      Deliver(*FGrid, WM_CHAR, static_cast<unsigned char>(ch), 0);
      name = std::string("'") + ch + "'";
    } else if (what <= 7) {
      mode = what == 6 ? 2 : 1;
      found = find(texts, from, mode, typed);
      TShiftState shift;
      shift.Include(mode == 2 ? ssCtrl : ssShift);
      PressKey(VK_RETURN, shift, mode == 2 ? '\n' : '\r');
      name = mode == 2 ? "Ctrl+Enter" : "Shift+Enter";
    } else {
      next = typed.substr(0, typed.size() - 1);
      found = find(texts, from, 0, next);
      PressKey(VK_BACK, {}, '\b');
      name = "Backspace";
    }
    typed = next;
    log += " " + name;
    if (!FGrid->Searching()) {
      Fail() << log << ": the search ended";
      return;
    }
    const std::string expected = names[static_cast<std::size_t>(found < 0 ? from : found)];
    const std::string focused = window ? std::to_string(CurrentId()) : RowName(FGrid->FocusedNode());
    if (focused != expected) {
      Fail() << log << " (text '" << typed << "', from " << names[static_cast<std::size_t>(from)] << ") focuses "
             << focused << ", expected " << expected << "; the rows:";
      for (std::size_t i = 0; i < texts.size(); ++i) Fail() << "  " << names[i] << " '" << texts[i] << "'";
      PressKey(VK_ESCAPE, {}, '\x1b');
      return;
    }
  }
  PressKey(VK_ESCAPE, {}, '\x1b');
  Note(log + " to " + std::to_string(CurrentId()));
  if (FGrid->Searching()) Fail() << "Esc left the search on";
}

// The cell editor opened by the user (Enter, F2, or a typed character),
// the old text erased and a new one typed, then Enter, which writes it
// into the record (the model posts it), or Esc, which leaves the record
// as it was (a second Esc cancels the dataset's edit). A number the field
// cannot hold is refused: the user is told, and Esc then leaves the
// record unchanged.
void GridModel::TypeIntoEditor() {
  TdxTreeListNode* row = RowToActOn();
  if (row == nullptr || FData.State() != dsBrowse) return;
  const int id = RowId(row);
  std::string field = Chance(50) ? "NAME" : "QTY";
  if (!ColumnOnScreen(field)) field = field == "NAME" ? "QTY" : "NAME";
  if (!ColumnOnScreen(field)) return;
  const TdxDBGridOptionsBehavior& behavior = FGrid->OptionsBehavior();
  if (FGrid->OptionsView().Contains(edgoRowSelect) || !behavior.Contains(edgoEditing)) return;
  row->MakeVisible();
  FGrid->SetFocusedNodeAndColumn(row, FGrid->GetVisibleColumnIndex(Column(field)->Index()), true);
  if (FGrid->FocusedNode() != row || FGrid->FocusedColumnAbsoluteIndex() != Column(field)->Index() ||
      CurrentId() != id)
    return;
  const int at = IndexOf(id);
  const TRec old = FRecords[static_cast<std::size_t>(at)];
  const auto fieldText = [&] { return FData.FieldByName(field)->AsString(); };
  const std::string oldText = fieldText();
  // How the editor opens: Enter (not with tloEnterThrough, which moves
  // first), F2, or a character (not while typing searches).
  int way = Pick(0, 2);
  if (way == 0 && behavior.Contains(edgoEnterThrough)) way = 1;
  if (way == 2 && behavior.Contains(edgoAutoSearch)) way = 1;
  if (way != 1 && !behavior.Contains(edgoEnterShowEditor)) way = 1;
  const char first = field == "QTY" ? "1-7"[Pick(0, 2)] : "AoZ"[Pick(0, 2)];
  if (way == 0) {
    PressKey(VK_RETURN, {}, '\r');
  } else if (way == 1) {
    PressKey(VK_F2, {});
  } else {
    Deliver(*FGrid, WM_CHAR, static_cast<unsigned char>(first), 0);
    // The character reaches the editor as a posted message.
    Application->ProcessMessages();
  }
  const char* const ways[] = {"Enter", "F2", "a character"};
  if (!FGrid->EditorShown() || FGrid->InplaceEditor() == nullptr) {
    Fail() << ways[way] << " opened no editor on " << field << " of " << id;
    return;
  }
  std::string shown = way == 2 ? std::string(1, first) : oldText;
  if (FGrid->GetEditingText() != shown)
    Fail() << ways[way] << " opened the editor of " << field << " of " << id << " with '" << FGrid->GetEditingText()
           << "', expected '" << shown << "'";
  // The caret stands at the end: Backspace erases the text.
  for (std::size_t i = 0; i <= shown.size(); ++i) PressKey(VK_BACK, {}, '\b');
  // The new text; an integer field's editor takes digits and signs only.
  std::string typed;
  if (field == "QTY") {
    const char* const numbers[] = {"7", "-3", "12", "0", "", "1a2", "1-2", "99999999999", "+4"};
    typed = numbers[Pick(0, 8)];
  } else {
    const char* const names[] = {"Orlov", "apple", "Zorin", "", "b"};
    typed = names[Pick(0, 4)];
  }
  std::string kept;
  for (char ch : typed) {
    PressKey(0, {}, ch);
    if (field != "QTY" || std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '+') kept += ch;
  }
  if (FGrid->GetEditingText() != kept)
    Fail() << "typed '" << typed << "' into " << field << " of " << id << ", the editor holds '"
           << FGrid->GetEditingText() << "', expected '" << kept << "'";
  // The value the field takes, when it takes the text.
  std::optional<Variant> value;
  if (field == "NAME") {
    value = kept.empty() ? Variant::Null() : Variant(kept);
  } else if (kept.empty()) {
    value = Variant::Null();
  } else {
    try {
      std::size_t used = 0;
      const long long number = std::stoll(kept, &used);
      if (used == kept.size() && number >= INT32_MIN && number <= INT32_MAX) value = Variant(static_cast<int>(number));
    } catch (const std::exception&) {
    }
  }
  const bool post = Chance(70);
  std::string raised;
  if (post) {
    const TDataSetState editState = FData.State();
    const bool modified = FGrid->InplaceEditor()->GetModified();
    PressKey(VK_RETURN, {}, '\r', &raised);
    if (value.has_value()) {
      if (!raised.empty()) Fail() << "Enter with '" << kept << "' in " << field << " raised: " << raised;
      // With tloEnterThrough Enter went on to the next cell and opened its
      // editor: the program posts, and Esc closes that editor.
      if (FData.State() == dsEdit) FData.Post();
      if (FGrid->EditorShown()) PressKey(VK_ESCAPE, {}, '\x1b');
      TRec written = old;
      for (const char* name : FieldNames)
        if (std::string(name) != "ID") FieldOf(written, name) = FData.Lookup("ID", Variant(id), name);
      Note("typed '" + kept + "' into " + field + " of " + std::to_string(id));
      TRec edited = old;
      FieldOf(edited, field) = *value;
      // A record the dataset's filter took away with the post is read no more.
      if (IsBlank(FData.Lookup("ID", Variant(id), "ID"))) written = edited;
      if (CompareShown(ShownValue(written, field), ShownValue(edited, field)) != 0)
        Fail() << "Enter with '" << kept << "' left " << field << " of " << id << " "
               << ShownText(ShownValue(written, field)) << ", expected " << ShownText(ShownValue(edited, field))
               << " (the dataset was in state " << editState << ", the editor "
               << (modified ? "modified" : "unmodified") << ")";
      FRecords[static_cast<std::size_t>(at)] = written;
      LeftTheFilter(written);
      return;
    }
    // The field refuses the text: the user is told, the editor stays, and
    // Esc leaves the record as it was.
    Note("typed '" + kept + "' into " + field + " of " + std::to_string(id) + ": refused (" + raised + ")");
    if (raised.empty()) Fail() << "Enter with '" << kept << "' in " << field << " told the user nothing";
  } else {
    Note("typed '" + kept + "' into " + field + " of " + std::to_string(id) + ", then Esc");
  }
  PressKey(VK_ESCAPE, {}, '\x1b');
  if (FGrid->EditorShown()) Fail() << "Esc left the editor open";
  if (fieldText() != oldText)
    Fail() << "after Esc " << field << " of " << id << " holds '" << fieldText() << "', not '" << oldText << "'";
  if (FData.State() != dsBrowse) PressKey(VK_ESCAPE, {}, '\x1b');
  if (FData.State() != dsBrowse) {
    Fail() << "two Escs left the dataset in state " << FData.State();
    FData.Cancel();
  }
}

void GridModel::Step(int number) {
  const int size = static_cast<int>(FRecords.size());
  int choice = Pick(0, 119);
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
      {13, [](GridModel& m) { m.ProgramInsert(true); }},
      {16, [](GridModel& m) { m.ProgramAppendRecord(); }},
      {22, [](GridModel& m) { m.GridInsert(); }},
      {30, [](GridModel& m) { m.ProgramEdit(); }},
      {37, [](GridModel& m) { m.ProgramDelete(); }},
      {41, [](GridModel& m) { m.GridDelete(); }},
      {43, [](GridModel& m) { m.GridDeleteSelected(); }},
      {45, [](GridModel& m) { m.GridAppend(); }},
      {52, [](GridModel& m) { m.GridEdit(); }},
      {55, [](GridModel& m) { m.ProgramLocate(); }},
      {57, [](GridModel& m) { m.Reread(); }},
      {62, [](GridModel& m) { m.Filter(); }},
      {67, [](GridModel& m) { m.Sort(); }},
      {72, [](GridModel& m) { m.Group(); }},
      {75, [](GridModel& m) { m.ExpandOrCollapse(); }},
      {77, [](GridModel& m) { m.Reshape(); }},
      {78, [](GridModel& m) { m.FGrid->Reload(), m.Note("grid reload"); }},
      {80, [](GridModel& m) { m.CheckDataSet(), m.Note("dataset walked"); }},
      {86, [](GridModel& m) { m.SwitchOption(); }},
      {89, [](GridModel& m) { m.DataSetFilter(); }},
      {94, [](GridModel& m) { m.ColumnChange(); }},
      {96, [](GridModel& m) { m.BandChange(); }},
      {98, [](GridModel& m) { m.Layout(); }},
      {100, [](GridModel& m) { m.DefaultFieldsRoundTrip(); }},
      {105, [](GridModel& m) { m.HeaderClick(); }},
      {112, [](GridModel& m) { m.Keystroke(); }},
      {116, [](GridModel& m) { m.IncrementalSearch(); }},
      {120, [](GridModel& m) { m.TypeIntoEditor(); }},
  };
  for (const TStepShare& step : Steps)
    if (choice < step.Below) return step.Run(*this);
}

std::string GridModel::Verify() {
  std::ostringstream problems;
  if (FFailures.tellp() > 0) {
    problems << FFailures.str() << "\n";
    FFailures.str("");
  }
  FGrid->CheckInvariants();
  if (FData.State() != dsBrowse) problems << "the dataset is left in state " << FData.State() << "\n";
  const int current = CurrentId();
  const bool caseless = FGrid->OptionsBehavior().Contains(edgoCaseInsensitive);
  // A column is hidden when it groups (unless edgoNotHideColumn kept it) or
  // the program hid it, and shown otherwise.
  for (const std::string& column : ColumnNamesOf) {
    const TdxDBTreeListColumn* shown = Column(column);
    if (shown == nullptr) continue;
    const auto hidden = FHidden.find(column);
    const bool expected = hidden == FHidden.end() || !hidden->second;
    if (shown->Visible() != expected)
      problems << "the column " << column << (expected ? " is hidden" : " is shown") << ", the model says otherwise"
               << (In(FGrouping, column) ? " (it groups)" : "") << "\n";
  }
  const std::vector<const TRec*> inDataSet = InDataSet();
  const auto position = [&](int id) {
    for (std::size_t i = 0; i < inDataSet.size(); ++i)
      if (inDataSet[i]->Id == id) return static_cast<int>(i);
    return -1;
  };
  if (std::getenv("TULVO_GRID_MODEL_TRACE") != nullptr && !Loaded()) {
    std::string sorts, model;
    for (int i = 0; i < FGrid->ColumnCount(); ++i)
      if (FGrid->Columns(i)->Sorted() != csNone)
        sorts += FGrid->DBColumn(i)->FieldName() + (FGrid->Columns(i)->Sorted() == csDown ? "- " : "+ ");
    for (const auto& [column, down] : FSorts) model += column + (down ? "- " : "+ ");
    std::printf("%s\n  window: current %d sorts %s (model %s)\n", FLog.empty() ? "start" : FLog.back().c_str(), current,
                sorts.c_str(), model.c_str());
  }
  if (!Loaded()) {
    // The record window, and the partial window: consecutive records of
    // the dataset; the record window as many as fit, the partial window
    // the current record's and, read back up to half a window from it and
    // on from there, at least half a buffer more (so every record while
    // they are no more than half its buffer).
    std::vector<int> rows;
    for (int i = 0; i < FGrid->Count(); ++i) rows.push_back(RowId(FGrid->Items(i)));
    const int first = rows.empty() ? -1 : position(rows.front());
    bool consecutive = rows.empty() || first >= 0;
    for (std::size_t i = 0; !rows.empty() && consecutive && i < rows.size(); ++i)
      consecutive = first + static_cast<int>(i) < static_cast<int>(inDataSet.size()) &&
                    inDataSet[static_cast<std::size_t>(first) + i]->Id == rows[i];
    const int records = static_cast<int>(inDataSet.size());
    const bool partial = PartialOn();
    const int half = FGrid->PartialLoadBufferCount() / 2;
    const int expectedRows = partial ? (records <= half ? records : -1) : std::min(records, FGrid->RowsInView());
    const bool holdsCurrent = std::find(rows.begin(), rows.end(), current) != rows.end();
    if (!consecutive || (expectedRows >= 0 && static_cast<int>(rows.size()) != expectedRows) ||
        (partial && position(current) >= 0 &&
         (!holdsCurrent || static_cast<int>(rows.size()) < std::min(records, half + 1))))
      problems << (partial ? "the partial window" : "the record window") << " shows " << IdsText(rows) << " in "
               << FGrid->RowsInView() << " rows, the dataset holds " << records << ": " << [&] {
                    std::vector<int> ids;
                    for (const TRec* rec : inDataSet) ids.push_back(rec->Id);
                    return IdsText(ids);
                  }() << "\n";
    // Without navigation the partial window's focus moves without the
    // dataset (the user's keys move it so).
    if (Navigates() && FGrid->FocusedNode() != nullptr && position(current) >= 0 &&
        RowId(FGrid->FocusedNode()) != current)
      problems << "the focused row shows " << RowId(FGrid->FocusedNode()) << ", the dataset stands on " << current
               << "\n";
    return problems.str();
  }
  // The records shown, in their groups.
  std::vector<const TRec*> shown;
  for (const TRec* rec : inDataSet)
    if (Passes(*rec, FFilter)) shown.push_back(rec);
  // Expected tree as text: group rows "value{sum;avg;count;max}[...]",
  // records by id; unordered records listed by id.
  const bool exactOrder = !FSorts.empty() || !DbOption(edgoSmartRefresh);
  const auto recordsText = [&](std::vector<const TRec*> records) {
    if (!FSorts.empty()) {
      std::stable_sort(records.begin(), records.end(), [&](const TRec* a, const TRec* b) {
        for (const auto& [column, down] : FSorts) {
          int r = CompareShown(ShownValue(*a, column), ShownValue(*b, column), caseless);
          if (down) r = -r;
          if (r != 0) return r < 0;
        }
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
  // A group's label: case-insensitive grouping keeps one of its spellings.
  const auto label = [&](const Variant& value) {
    const std::string text = ShownText(value);
    return caseless && value.StringPtr() != nullptr ? AnsiUpperCase(text) : text;
  };
  const auto expectedTree = [&](const auto& self, const std::vector<const TRec*>& records, std::size_t level) -> std::string {
    if (level == FGrouping.size()) return recordsText(records);
    const std::string& column = FGrouping[level];
    std::vector<std::pair<Variant, std::vector<const TRec*>>> groups;
    for (const TRec* rec : records) {
      const Variant value = ShownValue(*rec, column);
      auto at = std::find_if(groups.begin(), groups.end(),
                             [&](const auto& g) { return CompareShown(g.first, value, caseless) == 0; });
      if (at == groups.end()) {
        groups.push_back({value, {}});
        at = groups.end() - 1;
      }
      at->second.push_back(rec);
    }
    const bool down = FGroupDown[column];
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
      const int r = CompareShown(a.first, b.first, caseless);
      return down ? r > 0 : r < 0;
    });
    std::string text;
    for (const auto& [value, members] : groups)
      text += label(value) + totalsText(members) + "[" + self(self, members, level + 1) + "] ";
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
      text += label(GroupValueShown(group->GroupValue(), column)) + totals.str() + "[" + self(self, node) + "] ";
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
  if (std::getenv("TULVO_GRID_MODEL_TRACE") != nullptr) {
    std::string sorts, model;
    for (int i = 0; i < FGrid->ColumnCount(); ++i)
      if (FGrid->Columns(i)->Sorted() != csNone)
        sorts += FGrid->DBColumn(i)->FieldName() + (FGrid->Columns(i)->Sorted() == csDown ? "- " : "+ ");
    for (const auto& [column, down] : FSorts) model += column + (down ? "- " : "+ ");
    std::printf("%s\n  hidden %d current %d filter %s sorts %s (model %s)\n  shown %s\n",
                FLog.empty() ? "start" : FLog.back().c_str(), FGrid->HiddenNodeCount(), current,
                FGrid->Filter().FilterText().c_str(), sorts.c_str(), model.c_str(), actual.c_str());
  }
  if (actual != expected) {
    std::vector<int> walked;
    {
      TDisableControlsScope controls(FData);
      const TBookmark saved = FData.GetBookmark();
      for (FData.First(); !FData.Eof(); FData.Next()) walked.push_back(FData.FieldByName("ID")->AsInteger());
      if (!saved.empty() && FData.BookmarkValid(saved)) FData.GotoBookmark(saved);
    }
    problems << "rows\n  expected " << expected << "\n  shown    " << actual << "\n  the dataset's order "
             << IdsText(walked) << "\n";
  }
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
    const TdxDBTreeListColumn* column = Column(footer.Column);
    if (column == nullptr) continue;
    const long double value = FGrid->FooterSummaryValue(column->Index());
    if (!Near(value, footer.Expected))
      problems << "footer of " << footer.Column << ": " << static_cast<double>(value) << ", expected "
               << static_cast<double>(footer.Expected) << "\n";
  }
  // The focus stands on the current record (a group row: on one of its
  // records), unless the filter hides that record or the grid does not
  // navigate.
  const int at = IndexOf(current);
  if (Navigates() && current >= 0 && at >= 0 && DataSetPasses(FRecords[static_cast<std::size_t>(at)]) &&
      Passes(FRecords[static_cast<std::size_t>(at)], FFilter)) {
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
      problems << "the focus (" << (focused == nullptr ? std::string("none") : std::to_string(RowId(focused)))
               << ") is not on the current record " << current << "\n";
  }
  return problems.str();
}

}  // namespace grid_model
