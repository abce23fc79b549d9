// The edit state machine with its events, and calculated and lookup fields.

#include <gtest/gtest.h>

#include "tests/framework_core/dataset_fixture.h"
#include "tests/support/city_lookup.h"
#include "tests/support/raised.h"

namespace {

using Events = std::vector<std::string>;

class Editing : public ::testing::Test {
 protected:
  void SetUp() override {
    FillPeople(Data, 5);
    const auto note = [this](const char* name) {
      return TDataSetNotifyEvent([this, name](TDataSet*) { Log.push_back(name); });
    };
    Data.BeforeInsert = note("BeforeInsert");
    Data.AfterInsert = note("AfterInsert");
    Data.BeforeEdit = note("BeforeEdit");
    Data.AfterEdit = note("AfterEdit");
    Data.BeforePost = note("BeforePost");
    Data.AfterPost = note("AfterPost");
    Data.BeforeCancel = note("BeforeCancel");
    Data.AfterCancel = note("AfterCancel");
    Data.BeforeDelete = note("BeforeDelete");
    Data.AfterDelete = note("AfterDelete");
    Data.BeforeScroll = note("BeforeScroll");
    Data.AfterScroll = note("AfterScroll");
    Data.OnNewRecord = note("OnNewRecord");
    Data.BeforeRefresh = note("BeforeRefresh");
    Data.AfterRefresh = note("AfterRefresh");
  }

  Events Take() {
    Events events = std::move(Log);
    Log.clear();
    return events;
  }

  std::vector<int> AllIds() {
    std::vector<int> ids;
    TDisableControlsScope quiet(Data);
    const TBookmark mark = Data.Bookmark();
    for (Data.First(); !Data.Eof(); Data.Next()) ids.push_back(CurrentId(Data));
    Data.GotoBookmark(mark);
    Take();
    return ids;
  }

  TMemoryDataSet Data{nullptr};
  Events Log;
};

// Next moves off the first record first, and Take then discards the scroll events from that move
// so the first expectation sees only the edit pair.
TEST_F(Editing, EachOperationFiresItsEventsInOrder) {
  Data.Next();
  Take();
  Data.Edit();
  EXPECT_EQ(Take(), Events({"BeforeEdit", "AfterEdit"}));
  Data.Post();
  EXPECT_EQ(Take(), Events({"BeforePost", "AfterPost"}));
  Data.Insert();
  // Insert makes a new record current, so the insert pair is wrapped in scroll events, with
  // OnNewRecord fired after BeforeScroll and before AfterInsert.
  EXPECT_EQ(Take(), Events({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
  Data.Cancel();
  // Cancelling an insert returns to the record that was current before, so scroll events fire;
  // cancelling a plain edit below fires none.
  EXPECT_EQ(Take(), Events({"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}));
  Data.Edit();
  Take();
  Data.Cancel();
  EXPECT_EQ(Take(), Events({"BeforeCancel", "AfterCancel"}));
  Data.Delete();
  EXPECT_EQ(Take(), Events({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
  Data.Refresh();
  EXPECT_EQ(Take(), Events({"BeforeRefresh", "AfterRefresh"}));
  Data.AppendRecord({Variant(9), Variant("Nine")});
  // AppendRecord runs an insert and a post in one call, and no AfterScroll follows the post in the
  // expected list.
  EXPECT_EQ(Take(), Events({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "BeforePost",
                            "AfterPost"}));
}

// MoveBy(2) from ID 1 lands on ID 3, so Insert places ID 30 between 2 and 3. Append adds at the
// end even though the cursor sits on the first record.
TEST_F(Editing, InsertGoesBeforeTheCurrentRecordAndAppendAtTheEnd) {
  Data.MoveBy(2);
  Data.Insert();
  EXPECT_EQ(Data.State(), dsInsert);
  Data.FieldByName("ID")->SetAsInteger(30);
  Data.Post();
  EXPECT_EQ(CurrentId(Data), 30);
  EXPECT_EQ(AllIds(), std::vector<int>({1, 2, 30, 3, 4, 5}));
  Data.First();
  Data.Append();
  Data.FieldByName("ID")->SetAsInteger(60);
  Data.Post();
  EXPECT_EQ(CurrentId(Data), 60);
  EXPECT_EQ(AllIds(), std::vector<int>({1, 2, 30, 3, 4, 5, 60}));
  Data.First();
  // With the cursor on the first record, InsertRecord puts ID 10 in front. AppendRecord gets a
  // single value, so NAME stays null on the record it leaves current.
  Data.InsertRecord({Variant(10), Variant("Ten")});
  Data.AppendRecord({Variant(70)});
  EXPECT_EQ(AllIds(), std::vector<int>({10, 1, 2, 30, 3, 4, 5, 60, 70}));
  EXPECT_EQ(Data.FieldByName("NAME")->IsNull(), true);
  Data.CheckInvariants();
}

// Cancel restores the stored value. A post that fails on a required field keeps the insert state,
// so the user can still fill in the field.
TEST_F(Editing, CancelAndFailedPostLoseNothingOfTheStoredRecord) {
  Data.Edit();
  Data.FieldByName("NAME")->SetAsString("Changed");
  EXPECT_TRUE(Data.Modified());
  Data.Cancel();
  EXPECT_EQ(Data.FieldByName("NAME")->AsString(), "Name1");
  Data.Insert();
  Data.FieldByName("NAME")->SetAsString("No id");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Data.Post(); }), "Field 'ID' must have a value")
      << "a required field without value was posted";
  EXPECT_EQ(Data.State(), dsInsert);
  Data.Cancel();
  EXPECT_EQ(AllIds(), Range(1, 5));
}

// Scrolling out of edit state posts a modified record. An insert left untouched is dropped rather
// than posted, so the ID list stays 1 to 5.
TEST_F(Editing, CheckBrowseModePostsChangesAndCancelsUntouchedInserts) {
  Data.Edit();
  Data.FieldByName("NAME")->SetAsString("Kept");
  Data.Next();
  EXPECT_EQ(Data.State(), dsBrowse);
  Data.Prior();
  EXPECT_EQ(Data.FieldByName("NAME")->AsString(), "Kept");
  Data.Insert();
  Data.Next();
  EXPECT_EQ(AllIds(), Range(1, 5));
}

// Post and field writes are refused in browse state. A read-only dataset refuses Edit, Insert and
// Delete without changing state or records. A read-only field refuses writes even while the
// dataset is editing.
TEST_F(Editing, MisuseIsRefused) {
  EXPECT_THROW(Data.Post(), EDatabaseError);
  EXPECT_THROW(Data.FieldByName("NAME")->SetAsString("x"), EDatabaseError);
  Data.SetReadOnly(true);
  EXPECT_THROW(Data.Edit(), EDatabaseError);
  EXPECT_THROW(Data.Insert(), EDatabaseError);
  EXPECT_THROW(Data.Delete(), EDatabaseError);
  EXPECT_EQ(Data.State(), dsBrowse);
  EXPECT_EQ(AllIds(), Range(1, 5));
  Data.SetReadOnly(false);
  Data.FieldByName("ID")->SetReadOnly(true);
  Data.Edit();
  EXPECT_THROW(Data.FieldByName("ID")->SetAsInteger(7), EDatabaseError);
  Data.Cancel();
}

// Edit on a dataset with no records switches to insert state instead. Deleting the only record
// leaves it empty, and a further Delete throws.
TEST_F(Editing, EditOnAnEmptyDatasetInsertsAndDeletingTheLastRecordEmptiesIt) {
  TMemoryDataSet empty(nullptr);
  FillPeople(empty, 0);
  empty.Edit();
  EXPECT_EQ(empty.State(), dsInsert);
  empty.FieldByName("ID")->SetAsInteger(1);
  empty.Post();
  EXPECT_EQ(empty.RecordCount(), 1);
  empty.Delete();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_THROW(empty.Delete(), EDatabaseError);
  empty.CheckInvariants();
}

// A throwing OnNewRecord aborts Insert back to browse state on the record that was current (ID 2).
// AppendRecord fails the same way and adds nothing.
TEST_F(Editing, ANewRecordHandlerThatFailsLeavesTheDatasetBrowsing) {
  Data.OnNewRecord = [](TDataSet*) { throw EDatabaseError("no new records today"); };
  Data.MoveBy(1);
  EXPECT_THROW(Data.Insert(), EDatabaseError);
  EXPECT_EQ(Data.State(), dsBrowse);
  EXPECT_EQ(CurrentId(Data), 2);
  Data.CheckInvariants();
  EXPECT_THROW(Data.AppendRecord({Variant(9)}), EDatabaseError);
  EXPECT_EQ(AllIds(), Range(1, 5));
  Data.CheckInvariants();
}

// OnValidate sees the proposed value before it is stored. Throwing from it keeps the previous
// value "good". OldValue is the stored record value, NewValue the edited one. After Post, the
// posted value becomes the old value.
TEST_F(Editing, OldAndNewValuesAndValidationSeeTheRightRecord) {
  TField* name = Data.FieldByName("NAME");
  std::string seen;
  name->OnValidate = [&](TField* field) {
    seen = field->AsString();
    if (seen == "bad") throw EDatabaseError("bad name");
  };
  Data.Edit();
  name->SetAsString("good");
  EXPECT_EQ(seen, "good");
  EXPECT_THROW(name->SetAsString("bad"), EDatabaseError);
  EXPECT_EQ(name->AsString(), "good");
  EXPECT_EQ(name->OldValue().AsString(), "Name1");
  EXPECT_EQ(name->NewValue().AsString(), "good");
  Data.Post();
  EXPECT_EQ(name->OldValue().AsString(), "good");
  int changes = 0;
  name->OnChange = [&](TField*) { ++changes; };
  Data.Edit();
  // SetNewValue stores the value without firing OnChange, while SetAsString fires it once.
  name->SetNewValue(Variant("quiet"));
  EXPECT_EQ(changes, 0);
  name->SetAsString("loud");
  EXPECT_EQ(changes, 1);
  Data.Cancel();
}

// Calculated fields: the buffer of a record that leaves the window is
// reused for the next one; a calculation that leaves a field unset must
// show it empty, not the value of the record that was there before.
TEST(CalculatedFields, NeverShowAPreviousRecordsValues) {
  TMemoryDataSet data(nullptr);
  DefinePeople(data);
  // The fields are created by hand, so the dataset does not make default ones, as the
  // DefaultFields check after filling shows.
  auto* id = new TIntegerField(&data);
  id->SetFieldName("ID");
  id->SetDataSet(&data);
  auto* name = new TStringField(&data);
  name->SetFieldName("NAME");
  name->SetDataSet(&data);
  auto* even = new TStringField(&data);
  even->SetFieldName("EVEN_NAME");
  even->SetFieldKind(fkCalculated);
  even->SetDataSet(&data);
  // The handler sets EVEN_NAME only for even IDs and leaves odd IDs untouched. An odd row showing
  // a value would mean a reused buffer kept the previous record's value.
  data.OnCalcFields = [&](TDataSet*) {
    if (id->AsInteger() % 2 == 0) even->SetAsString("even " + name->AsString());
  };
  TDataSource source(nullptr);
  source.SetDataSet(&data);
  // With four buffers, the link holds a window of at most four records, so moving through twelve
  // records forces buffers to be reused.
  RecordingLink link;
  link.SetBufferCount(4);
  link.SetDataSource(&source);
  FillPeople(data, 12);
  EXPECT_FALSE(data.DefaultFields());
  for (int step = 0; step < 12; ++step) {
    // Every buffered row is checked at each step, not only the current record.
    for (int row = 0; row < link.RecordCount(); ++row) {
      link.SetActiveRecord(row);
      const int current = id->AsInteger();
      if (current % 2 == 0)
        EXPECT_EQ(even->AsString(), "even Name" + std::to_string(current));
      else
        EXPECT_TRUE(even->IsNull()) << "record " << current << " shows " << even->AsString();
    }
    data.Next();
  }
  // Walking back with Prior checks the current record on the way down, where buffers are reused in
  // the opposite direction.
  for (int step = 0; step < 12; ++step) {
    EXPECT_EQ(even->IsNull(), id->AsInteger() % 2 != 0) << id->AsInteger();
    data.Prior();
  }
  // Editing recalculates from the edited values.
  data.First();
  data.Edit();
  // NAME is still Name1 during the edit, so ID 2 yields "even Name1". Changing ID to 3 then clears
  // the calculated value.
  id->SetAsInteger(2);
  EXPECT_EQ(even->AsString(), "even Name1");
  id->SetAsInteger(3);
  EXPECT_TRUE(even->IsNull());
  data.Cancel();
}

// The keys 2 and 1 show different titles from the lookup dataset. A null key and key 9 both show
// null. Lookup returns the lookup field's value by ID, and CanModify follows the dataset's
// read-only flag.
TEST(LookupFields, ShowTheLookupDatasetsValueForTheKey) {
  TCityLookup lookup;
  TMemoryDataSet& people = lookup.People;
  TStringField* title = lookup.Title;
  people.Open();
  people.AppendRecord({Variant(1), Variant(2)});
  people.AppendRecord({Variant(2), Variant(1)});
  people.AppendRecord({Variant(3), Variant::Null()});
  people.AppendRecord({Variant(4), Variant(9)});
  people.First();
  EXPECT_EQ(title->AsString(), "Kelvorsk");
  EXPECT_TRUE(title->IsLookupField());
  people.Next();
  EXPECT_EQ(title->AsString(), "Tulvo");
  people.Next();
  EXPECT_TRUE(title->IsNull());
  people.Next();
  EXPECT_TRUE(title->IsNull());
  EXPECT_EQ(people.Lookup("ID", Variant(2), "CITY_TITLE").AsString(), "Tulvo");
  EXPECT_TRUE(title->CanModify());
  people.SetReadOnly(true);
  EXPECT_FALSE(title->CanModify());
}

// A lookup field is given a name and kind but nothing else, so Open throws and the dataset stays
// inactive.
TEST(LookupFields, IncompleteDefinitionsAreRefusedAtOpening) {
  TMemoryDataSet people(nullptr);
  people.FieldDefs().Add("ID", ftInteger);
  auto* title = new TStringField(&people);
  title->SetFieldName("TITLE");
  title->SetFieldKind(fkLookup);
  title->SetDataSet(&people);
  EXPECT_THROW(people.Open(), EDatabaseError);
  EXPECT_FALSE(people.Active());
}

}  // namespace
