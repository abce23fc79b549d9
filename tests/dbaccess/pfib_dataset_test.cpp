// The application dataset as the directory program uses it: its two
// datasets opened with a search condition, closed and opened again, what
// editing may not do there; local filtering and the count and numbers of
// the records that pass; defaults of new records; the error relays and the
// container.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/client/errors.h"
#include "dbaccess/connection/transaction.h"
#include "dbaccess/dataset/fib_fields.h"
#include "dbaccess/dataset/pfib_dataset.h"
#include "dbaccess/statement/query.h"
#include "framework/core/base/scope_exit.h"
#include "framework/core/system/exception_hook.h"
#include "framework/core/text/datetime.h"
#include "framework/core/text/text.h"
#include "tests/dbaccess/pfib_dataset_fixture.h"
#include "tests/support/raised.h"

namespace {

// Walks the whole dataset from First to Eof and gathers the named field as integers, so the cursor
// is left past the last record; callers that need a current row afterwards move back first, as the
// lines after the first test's call do.
std::vector<int> Column(TDataSet& data, const char* name) {
  std::vector<int> values;
  for (data.First(); !data.Eof(); data.Next()) values.push_back(data.FieldByName(name)->AsInteger());
  return values;
}

// ---- The program's datasets ---------------------------------------------------------------

TEST_F(ProgramDataSetTest, OpenWithASearchConditionShowsTheRowsItSelects) {
  // As the search opens them: organisations first, then apartments.
  Org().OpenWithParams({Variant(RU("UPPER(NAME) LIKE UPPER('Организация 1%')"))});
  // Home opens after Org, in the same order as the search, each with its condition bound to the
  // select's macro parameter as the only value.
  Home().OpenWithParams({Variant("PHONE = 200042")});
  ASSERT_TRUE(Org().Active());
  // 'Организация 1' and 'Организация 10' .. '19': ids 3..5 and 30..59.
  std::vector<int> expected;
  // The expected ids follow from integer division: id 29 gives 9 and is left out, id 30 gives 10
  // and id 59 gives 19 and are kept, id 60 gives 20 and is left out again.
  for (int id = 1; id <= OrgRows; ++id)
    if (id / 3 == 1 || (id / 3 >= 10 && id / 3 <= 19)) expected.push_back(id);
  EXPECT_EQ(Column(Org(), "ORG_ID"), expected);
  // Phone 200042 belongs to one apartment only, so the walk yields just HOME_ID 42.
  EXPECT_EQ(Column(Home(), "HOME_ID"), std::vector<int>{42});
  Home().First();
  EXPECT_EQ(Home().FieldByName("NAME")->AsString(), RU("Жилец 42"));
  EXPECT_EQ(Home().FieldByName("NAME")->DisplayLabel(), RU("Фио"));
  EXPECT_FALSE(Home().FieldByName("HOME_ID")->Visible());
  // The persistent fields are the form's: opening made none.
  EXPECT_FALSE(Home().DefaultFields());
  // Eight fields are the fixture's persistent ones; had opening built default fields,
  // DefaultFields would be true and the count would follow the select instead.
  EXPECT_EQ(Home().FieldCount(), 8);
  // The fixture allows no kind of update, so CanModify is false even though the dataset is open.
  EXPECT_FALSE(Home().CanModify());
}

TEST_F(ProgramDataSetTest, ReopenedWithAnotherConditionTheServerGetsTheNewOne) {
  // BUILD = 7 matches ids 6, 46, 86 and 126, which shows BUILD as id % 40 + 1 in the fixture's
  // listings; the loop below reads STREET_ID as id % 7 the same way.
  Home().OpenWithParams({Variant("BUILD = 7")});
  const std::vector<int> first = Column(Home(), "HOME_ID");
  EXPECT_EQ(first, (std::vector<int>{6, 46, 86, 126}));
  // Closing before opening again with other values is what makes the server get the new condition
  // rather than reuse the old result.
  Home().CloseDataSet();
  Home().OpenWithParams({Variant("STREET_ID = 3 and BUILD > 30")});
  std::vector<int> expected;
  // Traced over 1..130: ids with id % 7 == 3 are 3, 10, 17 and so on, and of these only 31, 38, 73
  // and 115 have id % 40 + 1 above 30, so the list is {31, 38, 73, 115}.
  for (int id = 1; id <= HomeRows; ++id)
    if (id % 7 == 3 && id % 40 + 1 > 30) expected.push_back(id);
  EXPECT_EQ(Column(Home(), "HOME_ID"), expected);
  // Column has already walked to Eof, so every row is fetched and RecordCount must equal the
  // walked size.
  EXPECT_EQ(Home().RecordCount(), static_cast<int>(expected.size()));
}

TEST_F(ProgramDataSetTest, WithoutValuesTheMacroDefaultSelectsNothing) {
  // With no values at all the macro keeps its default, which selects no row, yet the dataset still
  // opens.
  Home().OpenWithParams({});
  EXPECT_TRUE(Home().Active());
  EXPECT_TRUE(Home().IsEmpty());
  Home().Close();
  // More values than parameters: the rest are not used.
  Home().OpenWithParams({Variant("HOME_ID = 5"), Variant("ignored"), Variant(3)});
  EXPECT_EQ(Column(Home(), "HOME_ID"), std::vector<int>{5});
}

TEST_F(ProgramDataSetTest, ABadConditionRaisesAndLeavesTheDatasetClosed) {
  // The server refuses the text; a stray quote is refused before it goes.
  for (const char* condition : {"NAME = = 'x'", "NAME = 'O'Brien'"}) {
    SCOPED_TRACE(condition);
    // RaisedBy runs the open and records whether an EFIBError came out and its message, so the
    // checks below can run without the test stopping.
    const TRaised raised = RaisedBy<EFIBError>([&] { Org().OpenWithParams({Variant(condition)}); });
    ASSERT_TRUE(raised.Caught);
    // The message must name the dataset together with its owner's name, so a user can tell which
    // dataset failed.
    EXPECT_NE(raised.Message.find("MainForm.fdsOrg"), std::string::npos) << raised.Message;
    EXPECT_FALSE(Org().Active());
    // The values stay as assigned.
    EXPECT_EQ(Org().SelectQuery().Params()[0].AsString(), condition);
  }
  // A good condition after two failures opens normally, so the failures left nothing that blocks
  // the next open.
  Org().OpenWithParams({Variant("ORG_ID < 3")});
  EXPECT_EQ(Column(Org(), "ORG_ID"), (std::vector<int>{1, 2}));
}

TEST_F(ProgramDataSetTest, WithNoUpdatesAllowedEditingAbortsSilentlyBeforeAnyStatement) {
  Home().OpenWithParams({Variant("HOME_ID < 4")});
  // Even with texts to run, the empty set of allowed kinds wins.
  Home().UpdateSQL().SetText("update HOME_PHONES set NAME = ?NAME where HOME_ID = ?OLD_HOME_ID");
  Home().InsertSQL().SetText("insert into HOME_PHONES (HOME_ID) values (?HOME_ID)");
  Home().DeleteSQL().SetText("delete from HOME_PHONES where HOME_ID = ?OLD_HOME_ID");
  EXPECT_THROW(Home().Edit(), EAbort);
  EXPECT_THROW(Home().Insert(), EAbort);
  EXPECT_THROW(Home().Delete(), EAbort);
  // Each of the three calls aborted before the state changed, so the dataset is still browsing.
  EXPECT_EQ(Home().State(), dsBrowse);
  // The update statement was never prepared, which shows the abort came before any statement was
  // touched.
  EXPECT_FALSE(Home().UpdateQuery().Prepared());
  Home().Last();
  // Last fetches every row, so the count of 3 is final and matches HOME_ID < 4.
  EXPECT_EQ(Home().RecordCount(), 3);
  EXPECT_FALSE(Home().CanModify());
}

TEST_F(ProgramDataSetTest, FieldsAreFoundByNameOrQuotedNameAndByTable) {
  Home().OpenWithParams({Variant("HOME_ID = 1")});
  EXPECT_EQ(Home().FieldByNameCached("NAME"), Home().FieldByName("NAME"));
  // A name in double quotes finds the same field as the bare name.
  EXPECT_EQ(Home().FieldByNameCached("\"PHONE\""), Home().FieldByName("PHONE"));
  // A lone opening quote is accepted too and still finds BUILD.
  EXPECT_EQ(Home().FieldByNameCached("\"BUILD"), Home().FieldByName("BUILD"));
  EXPECT_EQ(Home().FieldByNameCached("none"), nullptr);
  // The HOME_PHONES table yields the HOME_ID field, while a table the select does not read yields
  // null.
  EXPECT_EQ(Home().FieldOfTable("HOME_PHONES"), Home().FieldByName("HOME_ID"));
  EXPECT_EQ(Home().FieldOfTable("ORG_PHONES"), nullptr);
  Home().AutoUpdateOptions().SetKeyFields("HOME_ID");
  // Once key fields are set, KeyField returns the field named there.
  EXPECT_EQ(Home().KeyField(), Home().FieldByName("HOME_ID"));
}

TEST_F(ProgramDataSetTest, AFieldFreedWhileCachedIsForgotten) {
  TpFIBDataSet& data = NewDataSet({"select HOME_ID, NAME from HOME_PHONES where HOME_ID < 3"}, "fdsFields");
  // The fields are made by hand and given the form as owner, so the form frees whatever the test
  // leaves behind.
  auto* name = new TFIBStringField(&Form());  // owned by the form, freed below
  name->SetFieldName("NAME");
  name->SetSize(40);
  name->SetDataSet(&data);
  auto* id = new TFIBIntegerField(&Form());  // owned by the form
  id->SetFieldName("HOME_ID");
  id->SetDataSet(&data);
  // This first lookup puts NAME into the name cache, so the lookup after the delete tests that the
  // cache forgets it.
  EXPECT_EQ(data.FieldByNameCached("NAME"), name);
  // Freeing the field must drop it from the dataset's cache; otherwise the next lookup would
  // return a pointer to freed memory.
  delete name;  // a persistent field taken away by its owner's code
  EXPECT_EQ(data.FieldByNameCached("NAME"), nullptr);
}

// A dataset on a form being designed: a failed open must not stop the
// form from loading.
class TDesignedDataSet : public TpFIBDataSet {
 public:
  explicit TDesignedDataSet(TComponent* owner) : TpFIBDataSet(owner) {
    // The designing state makes the dataset behave as it does while a form is being designed,
    // where an error when opening must not stop the form from loading.
    IncludeComponentState(TComponentStateItem::csDesigning);
  }
};

TEST_F(ProgramDataSetTest, AnOpenFailingWhileAFormLoadsGoesToTheApplicationsHandler) {
  const auto load = [this](const char* name) {
    // The loading scope marks the form as being loaded until Finish; the open inside it is the
    // case being tested.
    TLoadingScope loading;
    auto* data = new TDesignedDataSet(&Form());  // owned by the form
    data->SetName(name);
    data->SetDatabase(&DB());
    data->SetTransaction(&TR());
    data->SelectSQL().SetText("select * from NO_SUCH_TABLE");
    // Setting Active during loading tries to open at once, against a table that does not exist.
    data->SetActive(true);
    loading.Finish();
    return data;
  };
  // Without a handler the error reaches the caller.
  EXPECT_THROW(load("fdsFirst"), EFIBError);
  std::vector<std::string> shown;
  // The bare throw inside the handler rethrows the exception now being handled so its message can
  // be read, so it works only while the handler is called from within a catch.
  const TApplicationExceptionHandler previous = SetApplicationExceptionHandler([&shown](TObject*) {
    try {
      throw;
    } catch (const Exception& e) {
      shown.push_back(e.Message());
    }
  });
  // The previous handler is put back even if a check fails, so later tests do not inherit this
  // one.
  const TAtScopeExit restore([&previous] { SetApplicationExceptionHandler(previous); });
  TDesignedDataSet* data = load("fdsSecond");
  // With a handler set, the load returns normally and the handler saw exactly one error, the one
  // naming the missing table.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("NO_SUCH_TABLE"), std::string::npos) << shown[0];
  EXPECT_FALSE(data->Active());
}

// ---- Events to the container, user events ---------------------------------------------------

TEST_F(ProgramDataSetTest, TheContainerHearsEveryEventInOrder) {
  TDataSetsContainer container(&Form());
  std::vector<int> heard;
  // Events are stored as plain ints so the expected order can be written as a list of enum values.
  container.OnDataSetEvent = [&](TDataSet*, TKindDataSetEvent event) { heard.push_back(event); };
  Home().SetContainer(&container);
  // Opening produces BeforeOpen and AfterOpen and then an AfterScroll for landing on the first
  // record; Next adds a before and after scroll pair, and Close a before and after close pair.
  Home().OpenWithParams({Variant("HOME_ID < 3")});
  Home().Next();
  Home().Close();
  EXPECT_EQ(heard, (std::vector<int>{deBeforeOpen, deAfterOpen, deAfterScroll, deBeforeScroll, deAfterScroll,
                                     deBeforeClose, deAfterClose}));
}

TEST_F(ProgramDataSetTest, UserEventsOpenAndCloseAndGoOnToTheHandler) {
  TDataSetsContainer container(&Form());
  Home().SetContainer(&container);
  // The condition is set before the broadcast so that the open it triggers already selects HOME_ID
  // 9.
  Home().SelectQuery().SetParamValues({Variant("HOME_ID = 9")});
  std::vector<std::string> events;
  Home().OnUserEvent = [&](TObject*, TDataSet*, const std::string& name, std::string&) { events.push_back(name); };
  std::string info;
  // An empty target name reaches the dataset, and the lowercase "open" opens it.
  container.Broadcast(nullptr, "", "open", info);
  EXPECT_TRUE(Home().Active());
  EXPECT_EQ(Column(Home(), "HOME_ID"), std::vector<int>{9});
  // Addressed by owner and name, the capitalised "Close" closes it, and OnUserEvent still receives
  // both names exactly as sent.
  container.Broadcast(nullptr, "MainForm.fdsHome", "Close", info);
  EXPECT_FALSE(Home().Active());
  EXPECT_EQ(events, (std::vector<std::string>{"open", "Close"}));
}

// ---- Local filtering ------------------------------------------------------------------------------

struct FilterCase {
  // Used as the instance name in the test's name.
  const char* Name;
  const char* Filter;
  // When true, the case filters with foCaseInsensitive, otherwise with no options.
  bool CaseInsensitive;
  // Expected HOME_IDs among 1..30.
  std::function<bool(int)> Passes;
};

// One run per FilterCase listed below, each over HOME_ID 1..30.
class LocalFilter : public ProgramDataSetTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(LocalFilter, ShowsCountsAndNumbersOnlyThePassingRecords) {
  const FilterCase& c = GetParam();
  // poVisibleRecno makes RecNo number only the records that pass the filter.
  Home().SetOptions(Home().Options() + poVisibleRecno);
  Home().OpenWithParams({Variant("HOME_ID <= 30")});
  Home().SetFilterOptions(c.CaseInsensitive ? TFilterOptions{foCaseInsensitive} : TFilterOptions{});
  Home().SetFilter(RU(c.Filter));
  Home().SetFiltered(true);
  std::vector<int> expected;
  for (int id = 1; id <= 30; ++id)
    if (c.Passes(id)) expected.push_back(id);
  // Counted over the records fetched, before walking them.
  Home().FetchAll();
  EXPECT_EQ(Home().RecordCount(), static_cast<int>(expected.size()));
  std::vector<int> seen;
  int recNo = 0;
  for (Home().First(); !Home().Eof(); Home().Next()) {
    seen.push_back(Home().FieldByName("HOME_ID")->AsInteger());
    // The numbers run 1, 2, 3 over the records that pass, with no gaps where records are hidden.
    EXPECT_EQ(Home().RecNo(), ++recNo);
  }
  EXPECT_EQ(seen, expected);
  if (expected.size() >= 2) {
    Home().SetRecNo(2);
    EXPECT_EQ(Home().FieldByName("HOME_ID")->AsInteger(), expected[1]);
    // A number past the end lands on the last record that passes rather than failing.
    Home().SetRecNo(1000);
    EXPECT_EQ(Home().FieldByName("HOME_ID")->AsInteger(), expected.back());
    EXPECT_EQ(Home().RecNo(), static_cast<int>(expected.size()));
  }
  // Unfiltered again: all records and their own numbers.
  Home().SetFiltered(false);
  // Turning the filter off brings back every row, and RecNo 7 is again the seventh record, HOME_ID
  // 7.
  EXPECT_EQ(Home().RecordCount(), 30);
  Home().SetRecNo(7);
  EXPECT_EQ(Home().FieldByName("HOME_ID")->AsInteger(), 7);
}

// Traced over 1..30: Equal keeps only id 4, NullCorp keeps 5, 10 up to 30, CaseInsensitive keeps
// 2, 9, 16, 23 and 30, and Like keeps 2 and 20..29. CaseSensitive and Nothing keep none, so the
// RecNo checks are skipped for them.
INSTANTIATE_TEST_SUITE_P(
    Texts, LocalFilter,
    ::testing::Values(
        FilterCase{"Equal", "BUILD = 5", false, [](int id) { return id % 40 + 1 == 5; }},
        FilterCase{"Range", "HOME_ID > 10 and HOME_ID <= 14", false, [](int id) { return id > 10 && id <= 14; }},
        FilterCase{"NullCorp", "CORP IS NULL", false, [](int id) { return id % 5 == 0; }},
        FilterCase{"CaseInsensitive", "STREET_NAME = 'УЛИЦА 2'", true, [](int id) { return id % 7 == 2; }},
        FilterCase{"CaseSensitive", "STREET_NAME = 'УЛИЦА 2'", false, [](int) { return false; }},
        FilterCase{"Like", "NAME LIKE 'Жилец 2%'", false,
                   [](int id) { return id == 2 || (id >= 20 && id <= 29); }},
        FilterCase{"In", "PHONE IN (200003, 200017, 200030)", false,
                   [](int id) { return id == 3 || id == 17 || id == 30; }},
        FilterCase{"Nothing", "HOME_ID > 1000", false, [](int) { return false; }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A filter sees bytes (OCTETS, NONE) whole: a zero byte or a low last byte
// does not make another value equal to the constant.
TEST_F(ProgramDataSetTest, AFilterComparesBytesWhole) {
  // One column holds raw bytes (OCTETS) and one holds text with no character set (NONE), so both
  // comparisons are over bytes.
  ExecuteSQL("create table FBYTES (ID integer, B varchar(4) character set octets, C char(4) character set none)");
  // Rows 1 and 4 hold the same single byte; rows 2 and 3 start with that byte and carry more after
  // it.
  for (const char* row : {"1, x'41', x'41'", "2, x'410042', x'410042'", "3, x'4101', x'4101'", "4, x'41', x'41'"})
    ExecuteSQL(std::string("insert into FBYTES values (") + row + ")");
  TpFIBDataSet& data = NewDataSet({"select ID, B, C from FBYTES order by ID"}, "fdsBytes");
  data.Open();
  const struct {
    const char* Filter;
    const char* Ids;
  } cases[] = {{"B = 'A'", "1,4"}, {"B <> 'A'", "2,3"}, {"C = 'A'", "1,4"}, {"C <> 'A'", "2,3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Filter);
    data.SetFilter(c.Filter);
    data.SetFiltered(true);
    std::string ids;
    for (data.First(); !data.Eof(); data.Next())
      ids += (ids.empty() ? "" : ",") + data.FieldByName("ID")->AsString();
    EXPECT_EQ(ids, c.Ids);
    // The filter is switched off before the next text is set, so each case starts unfiltered.
    data.SetFiltered(false);
  }
}

TEST_F(ProgramDataSetTest, OnFilterRecordDecidesAfterTheExpression) {
  Home().OpenWithParams({Variant("HOME_ID <= 20")});
  Home().SetFilter("HOME_ID > 10");
  // The expression keeps 11..20 and the handler then drops the odd ids, leaving 12 to 20 in steps
  // of two.
  Home().OnFilterRecord = [](TDataSet* data, bool& accept) {
    accept = data->FieldByName("HOME_ID")->AsInteger() % 2 == 0;
  };
  Home().SetFiltered(true);
  EXPECT_EQ(Column(Home(), "HOME_ID"), (std::vector<int>{12, 14, 16, 18, 20}));
}

// What changes the records that pass, and how the count must follow.
struct CountChange {
  // Used as the instance name in the test's name.
  const char* Name;
  // Makes the change; the dataset is open and filtered with "HOME_ID <= 10"
  // (10 of 20 records) and a handler that lets through what `limit` allows.
  std::function<void(ProgramDataSetTest&, TpFIBDataSet&, int& limit)> Change;
  // The count, and the number of records walked, expected after the change.
  int Expected;
};

class FilteredCount : public ProgramDataSetTest, public ::testing::WithParamInterface<CountChange> {
 protected:
  // A dataset on the writable transaction with update, delete and refresh texts, so the changes
  // below can reach the server.
  TpFIBDataSet& Writable() {
    TpFIBDataSet& data = NewDataSet({"select HOME_ID, NAME, BUILD from HOME_PHONES where HOME_ID <= 20"},
                                    "fdsWritable", &WriteTransaction());
    data.UpdateSQL().SetText("update HOME_PHONES set NAME = ?NAME, BUILD = ?BUILD where HOME_ID = ?OLD_HOME_ID");
    data.DeleteSQL().SetText("delete from HOME_PHONES where HOME_ID = ?OLD_HOME_ID");
    data.RefreshSQL().SetText("select HOME_ID, NAME, BUILD from HOME_PHONES where HOME_ID = ?OLD_HOME_ID");
    return data;
  }
};

TEST_P(FilteredCount, IsCountedAgainAfterEveryChangeThatMayChangeIt) {
  const CountChange& c = GetParam();
  TpFIBDataSet& data = Writable();
  data.SetOptions(data.Options() + poVisibleRecno);
  // Starting at 1000 lets the handler pass every record, so at first only the expression "HOME_ID
  // <= 10" filters.
  int limit = 1000;
  data.OnFilterRecord = [&limit](TDataSet* d, bool& accept) {
    accept = d->FieldByName("HOME_ID")->AsInteger() <= limit;
  };
  data.Open();
  data.SetFilter("HOME_ID <= 10");
  data.SetFiltered(true);
  // Last fetches every row, so the count of 10 checked next is the full filtered count.
  data.Last();
  ASSERT_EQ(data.RecordCount(), 10);
  c.Change(*this, data, limit);
  EXPECT_EQ(data.RecordCount(), c.Expected);
  // Walking agrees with the count.
  int walked = 0;
  for (data.First(); !data.Eof(); data.Next()) ++walked;
  EXPECT_EQ(walked, c.Expected);
}

// Each case changes something the filter depends on: FilterText gives 4; FilterOptions ends at 1;
// Reopen, Refresh and Cancel pick up the new limit of 3, 6 and 5; Delete removes one of the ten;
// FilterFlagAgain brings in limit 2.
INSTANTIATE_TEST_SUITE_P(
    Changes, FilteredCount,
    ::testing::Values(
        CountChange{"FilterText", [](ProgramDataSetTest&, TpFIBDataSet& d, int&) { d.SetFilter("HOME_ID <= 4"); },
                    4},
        CountChange{"FilterOptions",
                    [](ProgramDataSetTest&, TpFIBDataSet& d, int&) {
                      // The lowercase name matches nothing while the filter is case sensitive.
                      d.SetFilter(RU("NAME = 'жилец 3'"));
                      d.Last();
                      // Counting here stores a count under the old options, so the check after the
                      // options change tests that the count is made again and now finds one
                      // record.
                      d.RecordCount();
                      d.SetFilterOptions({foCaseInsensitive});
                    },
                    1},
        CountChange{"Reopen",
                    [](ProgramDataSetTest&, TpFIBDataSet& d, int& limit) {
                      limit = 3;
                      d.Close();
                      d.Open();
                      d.Last();
                    },
                    3},
        CountChange{"Refresh",
                    [](ProgramDataSetTest&, TpFIBDataSet& d, int& limit) {
                      limit = 6;
                      d.Refresh();
                    },
                    6},
        CountChange{"Cancel",
                    [](ProgramDataSetTest&, TpFIBDataSet& d, int& limit) {
                      d.First();
                      // Changing the limit while editing and then cancelling shows that Cancel
                      // counts again, giving 5.
                      d.Edit();
                      limit = 5;
                      d.Cancel();
                    },
                    5},
        CountChange{"Delete",
                    [](ProgramDataSetTest&, TpFIBDataSet& d, int&) {
                      d.First();
                      // With limit still 1000, deleting the first record of the ten leaves 9.
                      d.Delete();
                    },
                    9},
        CountChange{"FilterFlagAgain",
                    [](ProgramDataSetTest&, TpFIBDataSet& d, int& limit) {
                      limit = 2;
                      d.SetFiltered(false);
                      // Turning the filter off and on runs the handler again with limit 2.
                      d.SetFiltered(true);
                    },
                    2}),
    [](const auto& info) { return std::string(info.param.Name); });

// Posting through the core's post (the editing layer) recounts as well;
// enable once the core posts through PostBySQL.
TEST_F(FilteredCount, IsCountedAgainAfterAPost) {
  TpFIBDataSet& data = Writable();
  data.SetOptions(data.Options() + poVisibleRecno);
  data.Open();
  // The expression alone decides here, since no OnFilterRecord handler is set.
  data.SetFilter("BUILD > 5");
  data.SetFiltered(true);
  data.Last();
  const int before = data.RecordCount();
  data.First();
  data.Edit();
  // Setting BUILD to 1 makes the first record fail "BUILD > 5", so after posting the count should
  // drop by exactly one.
  data.FieldByName("BUILD")->SetAsInteger(1);
  data.Post();
  EXPECT_EQ(data.RecordCount(), before - 1);
}

TEST_F(ProgramDataSetTest, AFilterThatFailsOnARecordLeavesTheDatasetBrowsing) {
  Home().OpenWithParams({Variant("HOME_ID <= 5")});
  // Compiles, but the function is not one the evaluator knows.
  Home().SetFilter("TIME(NAME) = 1");
  // Evaluating the expression on a record raises, and the dataset must stay in browse state rather
  // than be left half filtered.
  EXPECT_THROW(Home().SetFiltered(true), EDatabaseError);
  EXPECT_EQ(Home().State(), dsBrowse);
  Home().SetFilter("");
  // A handler that throws is the second kind of failure, reached with the expression cleared.
  Home().OnFilterRecord = [](TDataSet*, bool&) { throw EDatabaseError("handler failed"); };
  EXPECT_THROW(Home().SetFiltered(true), EDatabaseError);
  EXPECT_EQ(Home().State(), dsBrowse);
  Home().OnFilterRecord = nullptr;
  Home().SetFiltered(false);
  // With the handler cleared and the filter off, all five rows are back in order.
  EXPECT_EQ(Column(Home(), "HOME_ID"), (std::vector<int>{1, 2, 3, 4, 5}));
}

// ---- Defaults of new records ------------------------------------------------------------------

struct DefaultCase {
  const char* Name;
  // Placed after the column name V in CREATE TABLE, so it includes type and default clause.
  const char* Column;  // column definition in a table of its own
  std::function<void(TField*)> Check;
};

class NewRecordDefault : public ProgramDataSetTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(NewRecordDefault, ComesFromTheColumnsDefault) {
  const DefaultCase& c = GetParam();
  // Each instance creates its own DEFAULTS table, so one case's column cannot affect another's.
  ExecuteSQL(std::string("create table DEFAULTS (ID integer not null primary key, V ") + c.Column + ")");
  TpFIBDataSet& data = NewDataSet({"select ID, V from DEFAULTS"}, "fdsDefaults", &WriteTransaction());
  data.InsertSQL().SetText("insert into DEFAULTS (ID, V) values (?ID, ?V)");
  data.Open();
  data.Insert();
  c.Check(data.FieldByName("V"));
  // Cancelling drops the new record, which IsEmpty then confirms, so nothing was ever inserted.
  data.Cancel();
  EXPECT_TRUE(data.IsEmpty());
}

// A quoted word, even USER, null or now, stays text as written, with a doubled quote becoming one;
// unquoted USER and current_user give the connected user's name; Now must be within an hour; Today
// is a whole day with no time; 1.5 can be compared exactly because it is exact in binary.
INSTANTIATE_TEST_SUITE_P(
    Columns, NewRecordDefault,
    ::testing::Values(
        DefaultCase{"TextKeepsItsCase", "varchar(20) default 'Mixed Case'",
                    [](TField* f) { EXPECT_EQ(f->AsString(), "Mixed Case"); }},
        DefaultCase{"QuotedWordIsText", "varchar(20) default 'USER'",
                    [](TField* f) { EXPECT_EQ(f->AsString(), "USER"); }},
        DefaultCase{"QuotedLowerWordIsText", "varchar(20) default 'now'",
                    [](TField* f) { EXPECT_EQ(f->AsString(), "now"); }},
        DefaultCase{"QuotedNullIsText", "varchar(20) default 'null'",
                    [](TField* f) { EXPECT_EQ(f->AsString(), "null"); }},
        DefaultCase{"QuoteInside", "varchar(20) default 'O''Brien'",
                    [](TField* f) { EXPECT_EQ(f->AsString(), "O'Brien"); }},
        DefaultCase{"UserWord", "varchar(20) default USER", [](TField* f) { EXPECT_EQ(f->AsString(), "SYSDBA"); }},
        DefaultCase{"CurrentUserWord", "varchar(20) default current_user",
                    [](TField* f) { EXPECT_EQ(f->AsString(), "SYSDBA"); }},
        DefaultCase{"NullWord", "varchar(20) default null", [](TField* f) { EXPECT_TRUE(f->IsNull()); }},
        DefaultCase{"Number", "integer default 42", [](TField* f) { EXPECT_EQ(f->AsInteger(), 42); }},
        DefaultCase{"Decimal", "double precision default 1.5", [](TField* f) { EXPECT_EQ(f->AsFloat(), 1.5); }},
        DefaultCase{"Now", "timestamp default current_timestamp",
                    [](TField* f) { EXPECT_NEAR(f->AsDateTime(), Now(), 1.0 / 24); }},
        DefaultCase{"Today", "date default current_date",
                    [](TField* f) { EXPECT_EQ(f->AsDateTime(), std::trunc(Now())); }},
        DefaultCase{"NoDefault", "varchar(20)", [](TField* f) { EXPECT_TRUE(f->IsNull()); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Error relays ------------------------------------------------------------------------------------

TEST_F(ProgramDataSetTest, DeleteErrorsGoToTheContainerThenTheHandlerWhichMayRetry) {
  TpFIBDataSet& data = NewDataSet({"select HOME_ID from HOME_PHONES where HOME_ID <= 3"}, "fdsRelay",
                                  &WriteTransaction());
  // The statement fails when it runs; the handler mends the text and retries.
  data.DeleteSQL().SetText("delete from HOME_PHONES where HOME_ID = ?OLD_HOME_ID and 1 / 0 = 1");
  TDataSetsContainer container(&Form());
  data.SetContainer(&container);
  std::vector<std::string> heard;
  container.OnDataSetError = [&](TDataSet*, TKindDataSetError kind, EDatabaseError&, TDataAction&) {
    heard.push_back("container " + std::to_string(kind));
  };
  // The handler swaps in a working text and asks for a retry, so the second attempt deletes the
  // row.
  data.OnDeleteError = [&](TDataSet*, EDatabaseError&, TDataAction& action) {
    heard.push_back("handler");
    data.DeleteSQL().SetText("delete from HOME_PHONES where HOME_ID = ?OLD_HOME_ID");
    action = daRetry;
  };
  data.Open();
  data.Delete();
  // The container hears the error before the dataset's own handler, and each hears it once.
  EXPECT_EQ(heard, (std::vector<std::string>{"container 2", "handler"}));
  // The other connection sees only committed data, so it still counts three rows until the write
  // transaction commits and then two.
  EXPECT_EQ(OtherQuery("select count(*) from HOME_PHONES where HOME_ID <= 3"), 3);
  WriteTransaction().Commit();
  EXPECT_EQ(OtherQuery("select count(*) from HOME_PHONES where HOME_ID <= 3"), 2);
}

TEST_F(ProgramDataSetTest, ADeleteErrorAbortedByTheHandlerIsSilent) {
  TpFIBDataSet& data = NewDataSet({"select HOME_ID from HOME_PHONES where HOME_ID <= 3"}, "fdsAbort",
                                  &WriteTransaction());
  data.DeleteSQL().SetText("delete from HOME_PHONES where HOME_ID = ?OLD_HOME_ID and 1 / 0 = 1");
  int calls = 0;
  data.OnDeleteError = [&](TDataSet*, EDatabaseError&, TDataAction& action) {
    ++calls;
    // Choosing daAbort ends the delete with a silent abort instead of the database error.
    action = daAbort;
  };
  data.Open();
  EXPECT_THROW(data.Delete(), EAbort);
  EXPECT_EQ(calls, 1);
  // The failed delete left all three records in the dataset.
  EXPECT_EQ(Column(data, "HOME_ID"), (std::vector<int>{1, 2, 3}));
}

}  // namespace
