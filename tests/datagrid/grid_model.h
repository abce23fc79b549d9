#pragma once
// The data-aware grid's model: sequences of dataset and grid operations
// over an in-memory dataset of people, each followed by a comparison of the
// grid's rows, group rows, counts, totals and focus with what the records
// themselves give. The model test draws its choices from seeded random
// numbers; the fuzz target (tests/fuzz/grid_model_fuzz.cpp) from the bytes
// of its input. Both run the one step table of grid_model.cpp; the
// database test (db_grid_model_fib_test.cpp) runs it over the database
// layer's dataset through TPeopleData.
//
// No test framework here: a disagreement is a text that Verify returns.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datagrid/grid/db_grid.h"
#include "framework/core/data/data_source.h"
#include "framework/gui/standard/dialogs.h"
#include "framework/gui/standard/forms.h"
#include "tests/support/city_lookup.h"

class TdxDBGridMaskColumn;

namespace grid_model {

// Where the model's choices come from: every decision of a run is one
// Pick, so a run is its sequence of picks.
class TChoices {
 public:
  virtual ~TChoices() = default;
  // A number in [low, high].
  virtual int Pick(int low, int high) = 0;
};

// Seeded random numbers; with a record, every pick is also written as the
// bytes TByteChoices reads back as the same pick (one byte for ranges of up
// to 256 numbers, two above), so a seed's run becomes a fuzz seed.
class TSeededChoices : public TChoices {
 public:
  explicit TSeededChoices(std::uint32_t seed, std::string* record = nullptr) : FRandom(seed), FRecord(record) {}
  int Pick(int low, int high) override;

 private:
  std::mt19937 FRandom;
  std::string* FRecord;
};

// The bytes of an input; once they run out every pick is its lowest value
// and Exhausted tells the caller to stop.
class TByteChoices : public TChoices {
 public:
  TByteChoices(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
  int Pick(int low, int high) override;
  bool Exhausted() const { return FAt >= FSize; }

 private:
  int Next();
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FAt = 0;
};

// How a run starts; every option may change at run time.
struct TConfig {
  bool Smart, LoadAll, Bookmarks, Grouped;
  // Starts in the partial window (without LoadAll).
  bool Partial = false;
  // Above 0: a grid of a few rows whose partial window holds this many
  // records, so that the window moves over the records.
  int PartialBuffer = 0;
};

std::string ConfigName(const TConfig& c);
std::vector<TConfig> AllConfigs();

struct TRec {
  int Id = 0;
  Variant Name, Qty, Big, Price, Day, Note, City, Rent, Fee;
};

// The datasets the model's people live in and their cities are looked up
// in, and the little that differs between kinds of datasets. The model
// adds the people's fields and records itself, the same way over any kind.
class TPeopleData {
 public:
  // How the records were read again; reopened, the dataset shows them in
  // the order of their ids.
  enum TReread { Refreshed, Fetched, Reopened };

  virtual ~TPeopleData() = default;
  // Open, editable, with cities 1 "Tulvo" and 2 "Kelvorsk".
  virtual TDataSet& Cities() = 0;
  // Closed, with the persistent fields ID, CITY and CITY_TITLE (the title
  // of the person's city, looked up in Cities).
  virtual TDataSet& People() = 0;
  // Adds a persistent field to the closed People.
  virtual void AddField(const char* name, TFieldType type, int size) = 0;
  // Once the first records are in: a dataset that reads its records from
  // elsewhere reads them anew, so that the grid meets them as they come.
  virtual void Built() {}
  // The Filter text that keeps what the model's dataset filter `test`
  // keeps; empty where only OnFilterRecord filters.
  virtual std::string FilterText(int /*test*/) const { return {}; }
  // The records read again: refreshed, or what else the dataset offers
  // (more of them fetched, the dataset reopened in its own order).
  virtual TReread Reread(TChoices& /*choices*/) {
    People().Refresh();
    return Refreshed;
  }
  // How the store the records are kept in apart from the dataset differs
  // from `records`; empty when it agrees or there is none.
  virtual std::string StoredDiffers(const std::vector<TRec>& /*records*/) { return {}; }
};

struct TCondition {
  enum TKind { Equals, Blank, NotBlank } Kind = Equals;
  Variant Value;
};

struct TTotalSetting {
  std::string Field;
  TdxSummaryType Type = cstSum;
};

class GridModel {
 public:
  // Over `data`, or (nullptr) over in-memory datasets of the model's own.
  GridModel(const TConfig& config, TChoices& choices, TPeopleData* data = nullptr);
  ~GridModel();

  void Start();
  // One step chosen from the step table.
  void Step(int number);
  // The comparison with the records, and every disagreement a step noticed
  // on its way; empty when they agree.
  std::string Verify();
  const std::vector<std::string>& Log() const { return FLog; }
  // The last steps of the log, one indented line each (every step when
  // TULVO_GRID_MODEL_TRACE is set).
  std::string LogTail(std::size_t count) const {
    const std::size_t shown = std::getenv("TULVO_GRID_MODEL_TRACE") != nullptr ? FLog.size() : count;
    std::string log;
    for (std::size_t i = FLog.size() > shown ? FLog.size() - shown : 0; i < FLog.size(); ++i)
      log += "  " + FLog[i] + "\n";
    return log;
  }

 private:
  int Pick(int low, int high) { return FChoices.Pick(low, high); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }
  std::ostringstream& Fail();
  Variant RandomValue(const std::string& field);
  TRec RandomRecord(int id);
  void WriteFields(const TRec& rec, bool all);
  TRec ReadCurrent() const;
  int CurrentId() const;
  int IndexOf(int id) const;
  TdxDBTreeListColumn* Column(const std::string& field) const;
  bool LoadAllOn() const;
  bool Loaded() const { return LoadAllOn() || !FGrouping.empty(); }
  bool PartialOn() const;
  bool Navigates() const;
  bool DbOption(TdxDBGridOptionDB option) const;
  std::vector<const TRec*> InDataSet() const;
  bool DataSetPasses(const TRec& rec) const;
  std::vector<TdxTreeListNode*> Leaves() const;
  std::vector<TdxTreeListNode*> GroupRows() const;
  int RowId(const TdxTreeListNode* node) const;
  void Note(const std::string& text) { FLog.push_back(text); }
  void CheckDataSet();
  void Reread();
  std::string RandomPresentColumn(bool withId);
  void MakeColumn(const std::string& field);
  void MakeTotals();
  void ColumnGone(const std::string& field);
  void Ungrouped(const std::string& column);
  void SortCleared(const std::string& column);
  void LeftTheFilter(const TRec& rec);
  void SmartRefreshReload();
  bool LeavesOneInView(std::size_t taken) const;
  // A record row a user's key or edit can act on, chosen among the leaves;
  // nullptr when the grid would take none.
  TdxTreeListNode* RowToActOn();
  void AdoptDataSetOrder();
  std::string ExpectedRecordsText(std::vector<const TRec*> records, bool exactOrder);

  // The steps.
  void ProgramInsert(bool append);
  void ProgramAppendRecord();
  void ProgramDelete();
  bool LocateRecord(int id);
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
  void SwitchOption();
  void DataSetFilter();
  void ColumnChange();
  void BandChange();
  void Layout();
  void DefaultFieldsRoundTrip();
  // A user's input: a click on a header, keys, typing that searches, and
  // typing into the cell editor; each predicts what the grid then shows.
  void HeaderClick();
  void Keystroke();
  void IncrementalSearch();
  void TypeIntoEditor();

  // Input as the window system delivers it to a control: a message through
  // its window procedure. An exception it raises is what the application
  // shows the user; the text is kept in `raised` (or taken as a fault).
  bool Deliver(TWinControl& to, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
               std::string* raised = nullptr);
  // A key as typed: its key-down message and, when it types one, its
  // character; to the editor while it is open, else to the grid.
  bool PressKey(unsigned short key, TShiftState shift, char typed = 0, std::string* raised = nullptr);
  // The rows in the order the user sees them (collapsed groups hide theirs).
  std::vector<TdxTreeListNode*> ShownRows() const;
  std::string RowName(const TdxTreeListNode* node) const;
  bool ColumnOnScreen(const std::string& field) const;
  bool MovedToCollapsedGroup(int id) const;
  bool ActivateForm();

  TConfig FConfig;
  TChoices& FChoices;
  std::unique_ptr<TForm> FForm;
  std::unique_ptr<TPeopleData> FOwnData;
  TPeopleData& FPeople;
  TDataSource FSource{nullptr};
  TAnsweringDialogService FDialogs;
  std::optional<TMessageDialogScope> FDialogScope;
  TdxDBGrid* FGrid = nullptr;
  TDataSet& FData = FPeople.People();
  std::vector<TRec> FRecords;  // every record, in the dataset's order
  int FNextId = 1;
  std::vector<std::string> FGrouping;          // grouping columns, top level first
  std::map<std::string, bool> FGroupDown;      // a grouping column's direction
  // The sorted columns that do not group, in the order they were sorted,
  // each with its direction (true: down).
  std::vector<std::pair<std::string, bool>> FSorts;
  std::map<std::string, TCondition> FFilter;
  std::map<std::string, bool> FHidden;         // columns hidden (by grouping or by the program)
  std::vector<std::string> FMissing;           // the model's columns freed
  // The dataset's own filter (OnFilterRecord): 0 none, else which test.
  int FDataSetFilter = 0;
  // The dataset's Filter text does that test (the handler keeps all).
  bool FFilteredByText = false;
  std::vector<std::string> FLog;
  std::ostringstream FFailures;
  // The totals the reshaping step changes.
  TTotalSetting FNameFooter{"RENT", cstSum};
  TTotalSetting FOwnTotal{"QTY", cstSum};
  TTotalSetting FLastItem{"RENT", cstSum};
  TdxDBGridMaskColumn* FExtra = nullptr;
  // A stored layout and what the model knew when it was stored.
  struct TStored;
  std::unique_ptr<TStored> FStored;
  // Counts the changes of the columns' set and fields: a layout is loaded
  // only over the columns it was stored from.
  int FColumnEpoch = 0;
  std::string FFolder;
};

}  // namespace grid_model
