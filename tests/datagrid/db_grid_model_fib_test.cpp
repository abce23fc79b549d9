// The grid's model (tests/datagrid/grid_model.h) over the database layer's
// dataset on the embedded engine: the people and their cities are tables,
// every insert, edit and delete of a step is posted to the server through
// the dataset's modify texts (given, or made from the table's metadata),
// the dataset's own filter is a Filter text or its handler, and the records
// come as the dataset fetches them: the grid meets a dataset that has
// fetched only what was asked for, in the record window, the partial window
// (a few records, so that it moves) and with every record loaded. Reading
// again is a refresh of the current record, fetching ahead, or reopening.
//
// The seeds of CI are 1..N (TULVO_GRID_MODEL_DB_SEEDS=N raises N);
// TULVO_GRID_MODEL_SEEDS (a comma-separated list) runs those seeds alone,
// to replay a failure, and TULVO_GRID_MODEL_TRACE=1 traces every step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbaccess/dataset/fib_fields.h"
#include "dbaccess/dataset/pfib_dataset.h"
#include "framework/core/text/text.h"
#include "tests/datagrid/grid_model.h"
#include "tests/dbaccess/pfib_dataset_fixture.h"

namespace {

using grid_model::GridModel;
using grid_model::TConfig;
using grid_model::TRec;

// How the dataset writes to its table.
enum class TTexts {
  Given,         // modify texts of the program's own
  Generated,     // made from the table's metadata when the dataset opens
  OnlyModified,  // made for each post from the fields it changes
};

struct TFibConfig {
  TConfig Grid;
  TTexts Texts;
  // The dataset's filter by its Filter text where a test has one.
  bool FilterTexts;
};

std::string FibConfigName(const TFibConfig& c) {
  const char* const texts[] = {"Given", "Generated", "OnlyModified"};
  return grid_model::ConfigName(c.Grid) + texts[static_cast<int>(c.Texts)] + (c.FilterTexts ? "FilterText" : "Handler");
}

void PrintTo(const TFibConfig& c, std::ostream* out) { *out << FibConfigName(c); }

// The record window, the moving partial window and every record loaded,
// each with and without smart refresh; keys and bookmarks, grouping, the
// ways to write and to filter spread over them.
std::vector<TFibConfig> FibConfigs() {
  constexpr int buffer = 8;
  TConfig window{false, false, true, false};
  TConfig partial{false, false, false, false, true};
  TConfig loadAll{false, true, false, true};
  std::vector<TFibConfig> configs;
  for (bool smart : {false, true}) {
    for (TConfig grid : {window, partial, loadAll}) {
      grid.Smart = smart;
      grid.PartialBuffer = buffer;
      if (smart) grid.Bookmarks = !grid.Bookmarks;
      const TTexts texts = static_cast<TTexts>(configs.size() % 3);
      configs.push_back({grid, texts, configs.size() % 2 == 1});
    }
  }
  return configs;
}

// The people and cities as tables, read and written through the
// application's dataset on a write transaction that commits each change.
class TFibPeople : public grid_model::TPeopleData {
 public:
  using TQuery = std::function<std::vector<std::vector<std::string>>(std::string_view)>;

  TFibPeople(TFIBDatabase& database, TFIBTransaction& transaction, const TFibConfig& config, TQuery query)
      : FConfig(config), FQuery(std::move(query)) {
    FCities = NewDataSet(database, transaction, "fdsCities", "select CODE, TITLE from CITIES order by CODE", "CITIES",
                         "CODE", {"CODE", "TITLE"});
    FCities->Open();
    FPeople = NewDataSet(database, transaction, "fdsPeople",
                         "select ID, CITY, NAME, QTY, BIG, PRICE, \"DAY\", NOTE, RENT, FEE from PEOPLE order by ID",
                         "PEOPLE", "ID",
                         {"ID", "CITY", "NAME", "QTY", "BIG", "PRICE", "\"DAY\"", "NOTE", "RENT", "FEE"});
    for (const char* name : {"ID", "CITY"}) AddField(name, ftInteger, 0);
    auto* title = new TStringField(&FOwner);  // owned by FOwner
    title->SetFieldName("CITY_TITLE");
    title->SetSize(30);
    title->SetFieldKind(fkLookup);
    title->SetLookupDataSet(FCities);
    title->SetKeyFields("CITY");
    title->SetLookupKeyFields("CODE");
    title->SetLookupResultField("TITLE");
    title->SetDataSet(FPeople);
  }
  ~TFibPeople() override {
    if (FPeople->Active()) FPeople->Close();
    if (FCities->Active()) FCities->Close();
  }

  TDataSet& Cities() override { return *FCities; }
  TDataSet& People() override { return *FPeople; }

  void AddField(const char* name, TFieldType type, int size) override {
    TField* field = nullptr;
    switch (type) {
      case ftString: field = new TFIBStringField(&FOwner); break;
      case ftInteger: field = new TFIBIntegerField(&FOwner); break;
      case ftLargeint: field = new TFIBBCDField(&FOwner); break;  // BIGINT: NUMERIC(18,0)
      case ftFloat: field = new TFIBFloatField(&FOwner); break;
      case ftDate: field = new TFIBDateField(&FOwner); break;
      default: field = new TMemoField(&FOwner); break;
    }
    field->SetFieldName(name);
    if (type == ftString) field->SetSize(size);
    field->SetDataSet(FPeople);
  }

  // The records as the server sends them, fetched as they are asked for.
  void Built() override {
    FPeople->Close();
    FPeople->Open();
  }

  std::string FilterText(int test) const override {
    if (!FConfig.FilterTexts) return {};
    switch (test) {
      case 1: return "QTY > 3";
      case 2: return "NAME IS NOT NULL";
      case 4: return "ID < 0";
      default: return {};  // odd ids: the handler's
    }
  }

  TReread Reread(grid_model::TChoices& choices) override {
    switch (choices.Pick(0, 2)) {
      case 0:
        FPeople->Refresh();
        return Refreshed;
      case 1:
        FPeople->FetchMore(choices.Pick(1, 6));
        return Fetched;
      default:
        FPeople->Close();
        FPeople->Open();
        return Reopened;
    }
  }

  // The table as another attachment sees it, row by row against the
  // records in the order of their ids.
  std::string StoredDiffers(const std::vector<TRec>& records) override {
    const auto rows = FQuery(
        "select ID, NAME, QTY, BIG, PRICE, datediff(day from date '1899-12-30' to \"DAY\"), cast(NOTE as varchar(60)),"
        " CITY, RENT, FEE from PEOPLE order by ID");
    std::vector<const TRec*> sorted;
    for (const TRec& rec : records) sorted.push_back(&rec);
    std::sort(sorted.begin(), sorted.end(), [](const TRec* a, const TRec* b) { return a->Id < b->Id; });
    std::ostringstream out;
    if (rows.size() != sorted.size()) out << "the table holds " << rows.size() << " rows, the model " << sorted.size();
    for (std::size_t i = 0; i < std::min(rows.size(), sorted.size()); ++i) {
      const TRec& rec = *sorted[i];
      const std::vector<std::string>& row = rows[i];
      const Variant values[] = {Variant(rec.Id), rec.Name, rec.Qty, rec.Big, rec.Price,
                                rec.Day,         rec.Note, rec.City, rec.Rent, rec.Fee};
      for (std::size_t column = 0; column < row.size(); ++column)
        if (!Same(row[column], values[column], column == 1 || column == 6)) {
          out << (out.tellp() > 0 ? "; " : "") << "record " << rec.Id << " column " << column << ": the table holds "
              << row[column] << ", the model " << (values[column].IsNull() ? "<null>" : values[column].AsString());
          break;
        }
    }
    return out.str();
  }

 private:
  TpFIBDataSet* NewDataSet(TFIBDatabase& database, TFIBTransaction& transaction, const char* name,
                           const std::string& select, const char* table, const char* key,
                           const std::vector<std::string>& columns) {
    auto* data = new TpFIBDataSet(&FOwner);  // owned by FOwner
    data->SetName(name);
    data->SetDatabase(&database);
    data->SetTransaction(&transaction);
    data->SelectSQL().SetText(select);
    data->SetAutoCommit(true);
    if (FConfig.Texts == TTexts::Given) {
      // A column whose name is a word of the language is quoted; its field,
      // and so its parameter, is named without the quotes.
      std::string list, values, sets;
      for (const std::string& column : columns) {
        std::string field = column;
        field.erase(std::remove(field.begin(), field.end(), '"'), field.end());
        list += (list.empty() ? "" : ", ") + column;
        values += (values.empty() ? ":" : ", :") + field;
        sets += (sets.empty() ? "" : ", ") + column + " = :" + field;
      }
      data->InsertSQL().SetText(std::string("insert into ") + table + " (" + list + ") values (" + values + ")");
      data->UpdateSQL().SetText(std::string("update ") + table + " set " + sets + " where " + key + " = :OLD_" + key);
      data->DeleteSQL().SetText(std::string("delete from ") + table + " where " + key + " = :OLD_" + key);
      data->RefreshSQL().SetText(std::string("select ") + list + " from " + table + " where " + key + " = :" + key);
    } else {
      TAutoUpdateOptions& options = data->AutoUpdateOptions();
      options.SetUpdateTableName(table);
      options.SetKeyFields(key);
      options.SetAutoReWriteSqls(true);
      options.SetCanChangeSQLs(true);
      options.SetUpdateOnlyModifiedFields(FConfig.Texts == TTexts::OnlyModified);
    }
    return data;
  }

  // A value of the table (as text) and the model's: texts as they are,
  // numbers by value.
  static bool Same(const std::string& stored, const Variant& value, bool text) {
    if (stored == "<null>" || value.IsNull() || value.IsEmpty())
      return stored == "<null>" && (value.IsNull() || value.IsEmpty());
    if (text) return stored == value.AsString();
    return std::stod(stored) == value.AsDouble();
  }

  TFibConfig FConfig;
  TQuery FQuery;
  TComponent FOwner{nullptr};
  TpFIBDataSet* FCities = nullptr;
  TpFIBDataSet* FPeople = nullptr;
};

std::vector<std::uint32_t> Seeds() {
  std::vector<std::uint32_t> seeds;
  if (const char* list = std::getenv("TULVO_GRID_MODEL_SEEDS")) {
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
      if (!item.empty()) seeds.push_back(static_cast<std::uint32_t>(std::stoul(item)));
    return seeds;
  }
  int count = 5;
  if (const char* text = std::getenv("TULVO_GRID_MODEL_DB_SEEDS")) count = std::max(count, std::atoi(text));
  for (int seed = 1; seed <= count; ++seed) seeds.push_back(static_cast<std::uint32_t>(seed));
  return seeds;
}

constexpr int StepsPerRun = 110;

class FibGridModelTest : public ProgramDataSetTest, public ::testing::WithParamInterface<TFibConfig> {
 protected:
  void SetUp() override {
    ProgramDataSetTest::SetUp();
    ExecuteSQL("create table CITIES (CODE integer not null primary key, TITLE varchar(30))");
    ExecuteSQL(
        "create table PEOPLE (ID integer not null primary key, CITY integer, NAME varchar(30), QTY integer,"
        " BIG bigint, PRICE double precision, \"DAY\" date, NOTE blob sub_type 1, RENT double precision,"
        " FEE double precision)");
  }

  // Empty tables but for the first two cities, as the in-memory pair starts.
  void Restart() {
    ExecuteSQL("delete from PEOPLE");
    ExecuteSQL("delete from CITIES");
    ExecuteSQL("insert into CITIES values (1, 'Tulvo')");
    ExecuteSQL("insert into CITIES values (2, 'Kelvorsk')");
  }
};

TEST_P(FibGridModelTest, RowsGroupsAndTotalsFollowTheServersRecords) {
  for (const std::uint32_t seed : Seeds()) {
    Restart();
    std::string problems;
    {
      TFibPeople people(DB(), WriteTransaction(), GetParam(),
                        [this](std::string_view select) { return QueryRows(select); });
      grid_model::TSeededChoices choices(seed);
      GridModel model(GetParam().Grid, choices, &people);
      try {
        model.Start();
        problems = model.Verify();
      } catch (const std::exception& error) {
        problems = std::string("start raised: ") + error.what() + "\n";
      }
      int step = 1;
      for (; step <= StepsPerRun && problems.empty(); ++step) {
        try {
          model.Step(step);
        } catch (const std::exception& error) {
          problems = std::string("step raised: ") + error.what() + "\n";
        }
        if (problems.empty()) problems = model.Verify();
      }
      if (!problems.empty()) {
        const std::string log = model.LogTail(12);
        ADD_FAILURE() << FibConfigName(GetParam()) << " seed " << seed << " step " << step - 1 << ":\n"
                      << problems << "last steps:\n"
                      << log;
      }
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Server, FibGridModelTest, ::testing::ValuesIn(FibConfigs()),
                         [](const auto& info) { return FibConfigName(info.param); });

}  // namespace
