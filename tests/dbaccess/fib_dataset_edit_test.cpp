// Editing a dataset through its modify statements on the embedded engine:
// what another connection sees after edit, insert, append and delete, the
// OLD_/NEW_ parameters, refreshing a record, the update transaction, the
// error actions of a post the server refuses, and the mended faults.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "dbaccess/blob/blob_stream.h"
#include "dbaccess/cache/records_cache.h"
#include "dbaccess/client/errors.h"
#include "dbaccess/connection/transaction.h"
#include "dbaccess/dataset/fib_dataset.h"
#include "dbaccess/dataset/pfib_dataset.h"
#include "dbaccess/statement/query.h"
#include "tests/dbaccess/fib_dataset_fixture.h"
#include "tests/support/raised.h"

namespace {

using People = std::vector<std::string>;

// The five rows in ID|NAME|PHONE form, as the tests expect them before any change; cancels and
// refused posts are checked against this list on both the dataset and the server.
const People OriginalPeople{"1|Person 1|101", "2|Person 2|102", "3|Person 3|103", "4|Person 4|104",
                            "5|Person 5|105"};

// Fields are set by name; in Insert or Append state the values only fill the new record's buffer,
// and nothing reaches the server until Post.
void SetPerson(TDataSet& data, int id, const std::string& name, int phone) {
  data.FieldByName("ID")->SetAsInteger(id);
  data.FieldByName("NAME")->SetAsString(name);
  data.FieldByName("PHONE")->SetAsInteger(phone);
}

TEST_F(EditDataSetTest, EditInsertAppendAndDeleteReachAnotherConnection) {
  TFIBDataSet& data = NewPeople();
  data.Open();
  // An open cursor of the writing transaction would show the rows inserted
  // through it once more: the records are all read first.
  data.FetchAll();
  // From the first record, MoveBy(1) lands on the second (ID 2), which is why ServerPeople()[1] is
  // the row checked after the post.
  data.MoveBy(1);
  data.Edit();
  data.FieldByName("NAME")->SetAsString("Renamed");
  data.Post();
  // An unmodified status and a false Modified right after Post show the change was written at once
  // rather than held as a cached update.
  EXPECT_EQ(data.CachedUpdateStatus(), cusUnmodified);
  EXPECT_FALSE(data.Modified());
  EXPECT_EQ(ServerPeople()[1], "2|Renamed|102");

  // Insert goes before the current record (the third).
  data.Next();
  // Next moved to the third record (ID 3), so the inserted record takes position 3 and ID 3 slides
  // to 4, giving RecNo 3 after the post.
  data.Insert();
  SetPerson(data, 10, "Inserted", 110);
  data.Post();
  EXPECT_EQ(data.RecNo(), 3);
  EXPECT_EQ(data.FieldByName("ID")->AsInteger(), 10);
  data.Append();
  SetPerson(data, 11, "Appended", 111);
  data.Post();
  // Five rows, plus the inserted one, plus the appended one, make 7; the appended record is the
  // last, so RecNo is 7 as well.
  EXPECT_EQ(data.RecNo(), 7);
  EXPECT_EQ(data.RecordCount(), 7);
  EXPECT_EQ(DataSetPeople(data), People({"1|Person 1|101", "2|Renamed|102", "10|Inserted|110", "3|Person 3|103",
                                         "4|Person 4|104", "5|Person 5|105", "11|Appended|111"}));

  data.First();
  // Deleting the first record (ID 1) leaves the cursor on the record that followed it, ID 2.
  // DeletedCount counts the removed record, and nothing stays pending.
  data.Delete();
  EXPECT_EQ(data.FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(data.RecordCount(), 6);
  EXPECT_EQ(data.DeletedCount(), 1);
  EXPECT_FALSE(data.UpdatesPending());
  // The server list is ordered by ID, so 10 and 11 come last, while the dataset keeps them where
  // they were inserted.
  EXPECT_EQ(ServerPeople(), People({"2|Renamed|102", "3|Person 3|103", "4|Person 4|104", "5|Person 5|105",
                                    "10|Inserted|110", "11|Appended|111"}));
  data.CheckInvariants();
}

TEST_F(EditDataSetTest, WholeRecordsInsertedAndAppendedArePostedAtOnce) {
  TFIBDataSet& data = NewPeople();
  data.Open();
  data.FetchAll();
  data.Next();
  // InsertRecord and AppendRecord take values in field order (ID, NAME, PHONE) and post at once,
  // so the state is back to dsBrowse. The insert lands at position 2 because Next moved there.
  data.InsertRecord({Variant(7), Variant("Seventh"), Variant(107)});
  EXPECT_EQ(data.State(), dsBrowse);
  EXPECT_EQ(data.RecNo(), 2);
  // A null Variant leaves PHONE null, which shows as <null>; the record count becomes 5 + 2 = 7 on
  // both sides.
  data.AppendRecord({Variant(8), Variant("Eighth"), Variant::Null()});
  EXPECT_EQ(data.RecNo(), 7);
  EXPECT_EQ(DataSetPeople(data), People({"1|Person 1|101", "7|Seventh|107", "2|Person 2|102", "3|Person 3|103",
                                         "4|Person 4|104", "5|Person 5|105", "8|Eighth|<null>"}));
  EXPECT_EQ(ServerPeople().back(), "8|Eighth|<null>");
  EXPECT_EQ(ServerPeople().size(), 7U);
  data.CheckInvariants();
}

// A record inserted (directly, or cached and applied) while the cursor, which
// walks the table or an index, still has rows to give is held once.
class EarlyInsert : public EditDataSetTest, public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

// The parameter's first member is the ordering appended to the select (empty for none); the second
// turns on cached updates, which then need ApplyUpdates to reach the server.
TEST_P(EarlyInsert, TheNewRowComesOnce) {
  TFIBDataSet& data = NewPeople();
  data.SelectSQL().SetText(std::string("select ID, NAME, PHONE, NOTE, NAME_UPPER, MEMO from PEOPLE") + GetParam().first);
  data.SetCachedUpdates(GetParam().second);
  data.Open();
  // Unlike the tests that call FetchAll, only two rows are fetched here, so the open cursor still
  // has rows to give when the insert is posted.
  data.Next();
  data.Insert();
  SetPerson(data, 10, "Inserted", 110);
  data.Post();
  if (GetParam().second) data.ApplyUpdates();
  EXPECT_EQ(DataSetPeople(data), People({"1|Person 1|101", "10|Inserted|110", "2|Person 2|102", "3|Person 3|103",
                                         "4|Person 4|104", "5|Person 5|105"}));
}

// The three cases are: ordered and posted directly, unordered and posted directly, and ordered
// with cached updates.
INSTANTIATE_TEST_SUITE_P(Walks, EarlyInsert,
                         ::testing::Values(std::pair(" order by ID", false), std::pair("", false),
                                           std::pair(" order by ID", true)));

TEST_F(EditDataSetTest, WithoutAutoCommitOthersSeeTheChangeOnlyAfterTheCommit) {
  TFIBDataSet& data = NewPeople();
  // With auto-commit off, Post runs the statement inside the write transaction without committing
  // it. Until CommitRetaining, the other connection still reads 101. The retaining commit keeps
  // the transaction, so the dataset stays open.
  data.SetAutoCommit(false);
  data.Open();
  data.Edit();
  data.FieldByName("PHONE")->SetAsInteger(999);
  data.Post();
  EXPECT_EQ(ServerPeople()[0], "1|Person 1|101");
  WriteTR().CommitRetaining();
  EXPECT_EQ(ServerPeople()[0], "1|Person 1|999");
  EXPECT_TRUE(data.Active());
}

TEST_F(EditDataSetTest, OldParametersReadTheRecordBeforeTheEdit) {
  TFIBDataSet& data = NewPeople();
  // OLD_NAME reads the value before the edit ("Person 5"), while NEW_NAME and plain NAME read the
  // edited one ("Fifth"), so NOTE becomes "Person 5>Fifth". The casts give the concatenated
  // parameters a type.
  data.UpdateSQL().SetText("update PEOPLE set NAME = :NEW_NAME, NOTE = cast(:OLD_NAME as varchar(20)) || '>' || cast(:NAME as varchar(20))"
      " where ID = :OLD_ID");
  data.Open();
  data.Last();
  data.Edit();
  data.FieldByName("NAME")->SetAsString("Fifth");
  data.Post();
  EXPECT_EQ(QueryRows("select NAME, NOTE from PEOPLE where ID = 5"),
            std::vector<std::vector<std::string>>({{"Fifth", "Person 5>Fifth"}}));
}

TEST_F(EditDataSetTest, ChangingTheKeyFindsTheRowByItsOldKey) {
  TFIBDataSet& data = NewPeople();
  data.Open();
  data.Edit();
  // The update finds the row by its old key, 1, and writes 50; the server list is ordered by ID,
  // so the changed row comes last.
  data.FieldByName("ID")->SetAsInteger(50);
  data.Post();
  EXPECT_EQ(ServerPeople().back(), "50|Person 1|101");
  // The delete finds the row by the ID it has now.
  data.Delete();
  // Five rows minus the one deleted leave 4.
  EXPECT_EQ(ServerPeople().size(), 4U);
}

TEST_F(EditDataSetTest, RefreshAfterPostReadsWhatTheServerComputed) {
  for (const bool refresh : {false, true}) {
    SCOPED_TRACE(refresh);
    TFIBDataSet& data = NewPeople(refresh ? "fdsRefreshing" : "fdsPlain");
    TpFIBDsOptions options = data.Options();
    // Without poRefreshAfterPost the record keeps the NAME_UPPER read at open ("PERSON 1"); with
    // it, Post reads the row back and shows the server's value ("ANNA").
    if (!refresh) options.Exclude(poRefreshAfterPost);
    data.SetOptions(options);
    data.Open();
    data.Edit();
    data.FieldByName("NAME")->SetAsString(refresh ? "anna" : "olga");
    data.Post();
    EXPECT_EQ(data.FieldByName("NAME_UPPER")->AsString(), refresh ? "ANNA" : "PERSON 1");
    data.Close();
  }
}

// RowGone makes another statement delete the row of ID 3 instead of changing it; RefreshDeleted
// adds poRefreshDeletedRecord; RecordCount and Shown are the expected count and third record after
// Refresh.
struct RefreshCase {
  const char* Name;
  bool RowGone;
  bool RefreshDeleted;
  int RecordCount;
  const char* Shown;
};

class RefreshRecord : public EditDataSetTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshRecord, ReadsTheCurrentRowAgain) {
  const RefreshCase& c = GetParam();
  TFIBDataSet& data = NewPeople();
  if (c.RefreshDeleted) data.SetOptions(data.Options() + poRefreshDeletedRecord);
  data.Open();
  // MoveBy(2) from the first record puts the cursor on ID 3, the row that the statement below
  // changes or deletes.
  data.MoveBy(2);
  if (c.RowGone)
    ExecuteSQL("delete from PEOPLE where ID = 3");
  else
    ExecuteSQL("update PEOPLE set NAME = 'Elsewhere', PHONE = null where ID = 3");
  int refreshed = 0;
  data.AfterRefresh = [&](TDataSet*) { ++refreshed; };
  data.Refresh();
  const People shown = DataSetPeople(data);
  EXPECT_EQ(shown.size(), static_cast<std::size_t>(c.RecordCount));
  EXPECT_EQ(data.RecordCount(), c.RecordCount);
  // Index 2 is where ID 3 stood. In the GoneAndRemoved case ID 4 slides into it; in the
  // GoneAndKept case the old values stay.
  EXPECT_EQ(shown[2], c.Shown);
  EXPECT_GE(refreshed, 1);
  data.CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(
    ChangedOrGone, RefreshRecord,
    ::testing::Values(RefreshCase{"Changed", false, false, 5, "3|Elsewhere|<null>"},
                      RefreshCase{"GoneAndKept", true, false, 5, "3|Person 3|103"},
                      RefreshCase{"GoneAndRemoved", true, true, 4, "4|Person 4|104"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditDataSetTest, RefreshWithoutRefreshTextRaises) {
  TFIBDataSet& data = NewPeople();
  // With the refresh text cleared, Refresh raises ceCannotRefresh instead of rereading the record.
  data.RefreshSQL().Clear();
  data.Open();
  EXPECT_EQ(ClientErrorOf([&] { data.Refresh(); }), ceCannotRefresh);
}

struct UpdateTransactionCase {
  const char* Name;
  TTransactionAction TimeoutAction;
  // The update transaction is still running after the auto-commit.
  bool ActiveAfter;
};

class SeparateUpdateTransaction : public EditDataSetTest,
                                  public ::testing::WithParamInterface<UpdateTransactionCase> {};

// The dataset reads through TR() and writes through its own update transaction, which is still
// idle after Open and starts only when Post runs. The case table shows auto-commit leaving it
// running only when its timeout action is TARollback. In both cases the other connection already
// sees 77.
TEST_P(SeparateUpdateTransaction, StartsBeforeTheChangeAndCommitsAfter) {
  const UpdateTransactionCase& c = GetParam();
  TFIBTransaction& updates = NewTransaction("UpdateTR", &DB());
  updates.TRParams().SetText("write\nread_committed\nrec_version\nnowait");
  updates.SetTimeoutAction(c.TimeoutAction);
  TFIBDataSet& data = NewPeople();
  data.SetTransaction(&TR());
  data.SetUpdateTransaction(&updates);
  data.Open();
  EXPECT_FALSE(updates.Active());
  data.Edit();
  data.FieldByName("PHONE")->SetAsInteger(77);
  data.Post();
  EXPECT_EQ(updates.Active(), c.ActiveAfter);
  EXPECT_EQ(ServerPeople()[0], "1|Person 1|77");
  // Commits a transaction that was left running.
  if (updates.Active()) updates.Commit();
}

INSTANTIATE_TEST_SUITE_P(
    TimeoutActions, SeparateUpdateTransaction,
    ::testing::Values(UpdateTransactionCase{"RollsBackOnTimeout", TARollback, true},
                      UpdateTransactionCase{"CommitsOnTimeout", TACommit, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Empty modify texts make Edit, Delete, Insert and AppendRecord end in a silent EAbort rather than
// a client error. CanModify stays true while the insert text remains, and turns false once all
// three texts are empty.
TEST_F(EditDataSetTest, EmptyModifyTextsStopEditingSilently) {
  TFIBDataSet& data = NewPeople();
  data.UpdateSQL().Clear();
  data.DeleteSQL().Clear();
  data.Open();
  EXPECT_TRUE(data.CanModify());
  EXPECT_TRUE(RaisedBy<EAbort>([&] { data.Edit(); }).Caught);
  EXPECT_TRUE(RaisedBy<EAbort>([&] { data.Delete(); }).Caught);
  data.InsertSQL().Clear();
  EXPECT_TRUE(RaisedBy<EAbort>([&] { data.Insert(); }).Caught);
  EXPECT_FALSE(data.CanModify());
  EXPECT_EQ(data.State(), dsBrowse);
  EXPECT_TRUE(RaisedBy<EAbort>([&] { data.AppendRecord({Variant(9)}); }).Caught);
}

// Outside edit state the error is ceNotInEditMode. While editing, a cleared update text gives
// ceCannotUpdate, and Post raises the same error. In insert state, a cleared insert text gives
// ceCannotInsert. The Cancels leave the rows untouched.
TEST_F(EditDataSetTest, CheckEditStateNamesWhatIsMissing) {
  TFIBDataSet& data = NewPeople();
  data.Open();
  EXPECT_EQ(ClientErrorOf([&] { data.CheckEditState(); }), ceNotInEditMode);
  data.Edit();
  EXPECT_NO_THROW(data.CheckEditState());
  data.UpdateSQL().Clear();
  EXPECT_EQ(ClientErrorOf([&] { data.CheckEditState(); }), ceCannotUpdate);
  EXPECT_EQ(ClientErrorOf([&] { data.Post(); }), ceCannotUpdate);
  data.Cancel();
  data.Insert();
  data.InsertSQL().Clear();
  EXPECT_EQ(ClientErrorOf([&] { data.CheckEditState(); }), ceCannotInsert);
  data.Cancel();
  EXPECT_EQ(DataSetPeople(data), OriginalPeople);
}

TEST_F(EditDataSetTest, CancelTakesTheTypedValuesAndTheirCountBack) {
  TFIBDataSet& data = NewPeople();
  data.Open();
  data.Edit();
  data.FieldByName("NAME")->SetAsString("Typed");
  // One typed field makes one pending update; Cancel restores "Person 1" and brings the count back
  // to 0.
  EXPECT_EQ(data.PendingUpdateCount(), 1);
  data.Cancel();
  EXPECT_EQ(data.FieldByName("NAME")->AsString(), "Person 1");
  EXPECT_EQ(data.PendingUpdateCount(), 0);
  data.Last();
  data.Append();
  SetPerson(data, 20, "Gone", 120);
  // Cancelling an append drops the new record and returns to the last one (ID 5), leaving the
  // count at PeopleRows and the server unchanged.
  data.Cancel();
  EXPECT_EQ(data.FieldByName("ID")->AsInteger(), 5);
  EXPECT_EQ(data.RecordCount(), PeopleRows);
  EXPECT_EQ(data.PendingUpdateCount(), 0);
  EXPECT_EQ(ServerPeople(), OriginalPeople);
}

struct PostErrorCase {
  const char* Name;
  TDataAction Action;
  bool Append;
  // What Post ends with: 0 posted, 1 the server's error, 2 the silent abort.
  int Outcome;
};

class PostError : public EditDataSetTest, public ::testing::WithParamInterface<PostErrorCase> {};

// The handler must be offered the refused post exactly once, with an EFIBInterBaseError, and it
// chooses the action. On daRetry it replaces the refused PHONE of -1 with 130, so the second
// attempt posts.
TEST_P(PostError, DecidesWhatAPostTheServerRefusesDoes) {
  const PostErrorCase& c = GetParam();
  TFIBDataSet& data = NewPeople();
  data.Open();
  data.FetchAll();
  // HighRecord is taken after FetchAll, so a refused post can be shown to leave the cache exactly
  // as it was.
  const int highBefore = data.Cache()->HighRecord();
  int offered = 0;
  data.OnPostError = [&](TDataSet*, EDatabaseError& e, TDataAction& action) {
    ++offered;
    EXPECT_NE(dynamic_cast<EFIBInterBaseError*>(&e), nullptr);
    action = c.Action;
    // A retry after the value is put right succeeds.
    if (action == daRetry) data.FieldByName("PHONE")->SetAsInteger(130);
  };
  // MoveBy(2) puts an Insert in the middle of the records, while Append still goes to the end;
  // both paths are covered.
  data.MoveBy(2);
  if (c.Append)
    data.Append();
  else
    data.Insert();
  SetPerson(data, 30, "Refused", -1);
  bool failed = false;
  bool aborted = false;
  try {
    // daFail lets the server's error through, daAbort turns it into EAbort, and daRetry runs the
    // post again.
    data.Post();
  } catch (const EAbort&) {
    aborted = true;
  } catch (const EFIBInterBaseError&) {
    failed = true;
  }
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(failed, c.Outcome == 1);
  EXPECT_EQ(aborted, c.Outcome == 2);
  if (c.Outcome == 0) {
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_EQ(ServerPeople().back(), "30|Refused|130");
    EXPECT_EQ(DataSetPeople(data).size(), static_cast<std::size_t>(PeopleRows + 1));
  } else {
    // The cache is as it was before the insert, and the insert goes on.
    EXPECT_EQ(data.State(), dsInsert);
    EXPECT_EQ(data.Cache()->HighRecord(), highBefore);
    // Cancel drops the insert that stayed open after the refusal.
    data.Cancel();
    EXPECT_EQ(DataSetPeople(data), OriginalPeople);
    EXPECT_EQ(ServerPeople(), OriginalPeople);
  }
  data.CheckInvariants();
  data.Cache()->CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(
    FailAbortRetry, PostError,
    ::testing::Values(PostErrorCase{"InsertFails", daFail, false, 1},
                      PostErrorCase{"InsertAborts", daAbort, false, 2},
                      PostErrorCase{"InsertRetries", daRetry, false, 0},
                      PostErrorCase{"AppendFails", daFail, true, 1},
                      PostErrorCase{"AppendAborts", daAbort, true, 2},
                      PostErrorCase{"AppendRetries", daRetry, true, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditDataSetTest, FailedAppendIsTakenBackFromTheCache) {
  TFIBDataSet& data = NewPeople();
  data.Open();
  data.Last();
  const int highBefore = data.Cache()->HighRecord();
  data.Append();
  // ID 1 already exists, so the server refuses the append. The cache falls back to its old
  // HighRecord, and after the key is changed to 6 the same record posts and grows the cache by
  // exactly one.
  SetPerson(data, 1, "Duplicate key", 150);
  EXPECT_TRUE(RaisedBy<EFIBInterBaseError>([&] { data.Post(); }).Caught);
  EXPECT_EQ(data.Cache()->HighRecord(), highBefore);
  data.FieldByName("ID")->SetAsInteger(6);
  data.Post();
  EXPECT_EQ(data.RecordCount(), PeopleRows + 1);
  EXPECT_EQ(DataSetPeople(data).back(), "6|Duplicate key|150");
  EXPECT_EQ(data.Cache()->HighRecord(), highBefore + 1);
  data.Cache()->CheckInvariants();
}

// Puts a blob stream of the test's into the current record, as the
// dataset's blob streams sit in their records.
// A dataset that shows the blob id its active buffer holds.
class TBlobProbe : public TFIBDataSet {
 public:
  using TFIBDataSet::TFIBDataSet;
  // Reads the 8-byte blob id from the active buffer at the column's offset, high half first, then
  // low half. The memcpy calls avoid assuming that the offset is aligned for 4-byte reads. The
  // column is the position in the select, so 1 is MEMO.
  TISCQuad ActiveBlobId(int column) const {
    TISCQuad id;
    const std::byte* at = ActiveBuffer() + ColumnDescriptors()[static_cast<std::size_t>(column)].Offset;
    std::memcpy(&id.High, at, 4);
    std::memcpy(&id.Low, at + 4, 4);
    return id;
  }
};

TEST_F(EditDataSetTest, ModifiedBlobStreamsAreWrittenBeforeTheStatementRuns) {
  // Row 1 gets a memo before the open, so there is an old blob id to compare with.
  ExecuteSQL("update PEOPLE set MEMO = 'old memo' where ID = 1");
  auto* data = new TBlobProbe(&Form());
  data->SetName("fdsBlob");
  data->SetDatabase(&DB());
  data->SetTransaction(&WriteTR());
  data->SelectSQL().SetText("select ID, MEMO from PEOPLE order by ID");
  data->UpdateSQL().SetText("update PEOPLE set MEMO = :MEMO where ID = :OLD_ID");
  data->SetAutoCommit(true);
  data->Open();
  const TISCQuad oldId = data->ActiveBlobId(1);
  data->Edit();
  {
    // The inner block destroys the stream before Post. The post must write the new blob itself,
    // and the record then holds a different blob id.
    std::unique_ptr<TStream> stream = data->CreateBlobStream(data->FieldByName("MEMO"), bmWrite);
    const std::string text = "new memo";
    stream->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  }
  data->Post();
  EXPECT_FALSE(data->ActiveBlobId(1) == oldId);
  EXPECT_EQ(QueryRows("select cast(MEMO as varchar(20)) from PEOPLE where ID = 1"),
            std::vector<std::vector<std::string>>({{"new memo"}}));
  data->Close();
}

TEST_F(EditDataSetTest, ChangedPropertiesOfAnOpenDatasetAreRefused) {
  TFIBDataSet& data = NewPeople();
  data.Open();
  // While open, adding psSQLINT64ToBCD is refused but adding pfSetRequiredFields is accepted.
  // Cached updates, database, transaction and unidirectional are all refused too.
  EXPECT_EQ(ClientErrorOf([&] { data.SetPrepareOptions(data.PrepareOptions() + psSQLINT64ToBCD); }), ceDatasetOpen);
  EXPECT_NO_THROW(data.SetPrepareOptions(data.PrepareOptions() + pfSetRequiredFields));
  EXPECT_EQ(ClientErrorOf([&] { data.SetCachedUpdates(true); }), ceDatasetOpen);
  EXPECT_EQ(ClientErrorOf([&] { data.SetDatabase(nullptr); }), ceDatasetOpen);
  EXPECT_EQ(ClientErrorOf([&] { data.SetTransaction(&TR()); }), ceDatasetOpen);
  EXPECT_EQ(ClientErrorOf([&] { data.SetUniDirectional(true); }), ceDatasetOpen);
  data.Close();
  // A buffer chunk count of 0 reads back as 32.
  data.SetBufferChunks(0);
  EXPECT_EQ(data.BufferChunks(), 32);
  // Cached updates keep the select cursor open when its transaction ends; turning them off
  // restores closing on transaction end.
  data.SetCachedUpdates(true);
  EXPECT_FALSE(data.SelectQuery().CloseOnTransactionEnd());
  data.SetCachedUpdates(false);
  EXPECT_TRUE(data.SelectQuery().CloseOnTransactionEnd());
}

TEST_F(EditDataSetTest, ADatabaseWithAnUpdateTransactionGivesItToTheDataset) {
  TFIBDatabase& other = NewDatabase("OtherDB");
  TFIBTransaction& updates = NewTransaction("OtherUpdates", &other);
  // Once the database has a default update transaction, assigning that database gives the dataset
  // and its insert query that transaction, with no explicit SetUpdateTransaction.
  other.SetDefaultUpdateTransaction(&updates);
  TFIBDataSet& data = NewPeople();
  data.SetDatabase(&other);
  EXPECT_EQ(data.UpdateTransaction(), &updates);
  EXPECT_EQ(data.InsertQuery().Transaction(), &updates);
}

// Keys of bytes (CHARACTER SET OCTETS or NONE) that hold zero bytes, end in
// a byte below a blank, or start with a zero: every road that finds a row
// by the key finds that row and no other, even where a row whose key is the
// cut or trimmed value stands beside it; an untouched column of bytes goes
// back as it was read, and bytes written through a field arrive whole.
struct TBytesKeyCase {
  const char* Name;
  // The same type is used for the key column K and the bytes column B.
  const char* Type;
  const char* Key;        // hex
  const char* Lookalike;  // hex: what a cut or trimmed key would find
};

// Lets gtest print a case by its name.
void PrintTo(const TBytesKeyCase& c, std::ostream* os) { *os << c.Name; }

// Two hex digits per byte; a trailing odd digit is skipped by the i + 1 bound. For example, "4100"
// becomes 'A' followed by a zero byte, which std::string holds.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Upper-case hex, high nibble first. The unsigned char keeps bytes above 7F from going negative,
// so 0x8F gives "8F".
std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

class BytesKey : public EditDataSetTest, public ::testing::WithParamInterface<TBytesKeyCase> {
 protected:
  // HandWritten posts through hand-written texts with auto-commit, Cached holds changes until
  // Commit, and Generated lets TpFIBDataSet write the texts from the table and key.
  enum TWay { HandWritten, Cached, Generated };

  void SetUp() override {
    EditDataSetTest::SetUp();
    const TBytesKeyCase& c = GetParam();
    ExecuteSQL(std::string("create table BKEYS (K ") + c.Type + " not null, N integer, B " + c.Type + ")");
    // Both rows start with N 0; the key's row has B 00000001 and the lookalike's row has B
    // 41004200, so either row can be told apart after a change.
    ExecuteSQL("insert into BKEYS values (" + Literal(c.Key) + ", 0, " + Literal("00000001") + ")");
    ExecuteSQL("insert into BKEYS values (" + Literal(c.Lookalike) + ", 0, " + Literal("41004200") + ")");
  }

  std::string Literal(const std::string& hex) const {
    // Casting each hex literal to the case's type makes CHAR, VARCHAR, OCTETS and NONE keys
    // compare as the column does.
    return std::string("cast(x'") + hex + "' as " + GetParam().Type + ")";
  }

  // N and B (hex) of the row with the key, "none" without one.
  std::string Row(const std::string& hex) {
    const auto rows = QueryRows("select N, B from BKEYS where K = " + Literal(hex));
    // The first row's N and the hex of its B, or "none" when no row has the key.
    return rows.empty() ? "none" : rows.at(0).at(0) + "|" + ToHex(rows.at(0).at(1));
  }

  TFIBDataSet& Keys(TWay way) {
    TFIBDataSet* data = way == Generated ? new TpFIBDataSet(&Form()) : new TFIBDataSet(&Form());
    data->SetName(std::string("fdsKeys") + std::to_string(way));
    data->SetDatabase(&DB());
    data->SetTransaction(&WriteTR());
    data->SelectSQL().SetText("select K, N, B from BKEYS");
    data->InsertSQL().SetText("insert into BKEYS (K, N, B) values (:K, :N, :B)");
    if (way == Generated) {
      // The generated way gets its modify and refresh texts from the update table BKEYS and the
      // key field K, with rewriting of the texts allowed.
      auto& options = static_cast<TpFIBDataSet*>(data)->AutoUpdateOptions();
      options.SetUpdateTableName("BKEYS");
      options.SetKeyFields("K");
      options.SetAutoReWriteSqls(true);
      options.SetCanChangeSQLs(true);
    } else {
      data->UpdateSQL().SetText("update BKEYS set N = :N, B = :B where K = :OLD_K");
      data->DeleteSQL().SetText("delete from BKEYS where K = :OLD_K");
      data->RefreshSQL().SetText("select K, N, B from BKEYS where K = :K");
    }
    // Only the cached way turns auto-commit off, so the other ways already commit on each Post.
    data->SetCachedUpdates(way == Cached);
    data->SetAutoCommit(way != Cached);
    data->Open();
    return *data;
  }

  void Commit(TFIBDataSet& data, TWay way) {
    // The cached way must apply its updates, mark them committed, and commit WriteTR; it then
    // restarts WriteTR so the next step has a running transaction.
    if (way == Cached) {
      data.ApplyUpdates();
      data.CommitUpdates();
      WriteTR().Commit();
      WriteTR().StartTransaction();
    }
  }
};

TEST_P(BytesKey, FindsChangesAndDeletesTheRowOfTheExactKey) {
  const TBytesKeyCase& c = GetParam();
  const std::string key = FromHex(c.Key);
  // Each way ends by appending the key's row again, so the next way starts from the same two rows.
  for (TWay way : {HandWritten, Cached, Generated}) {
    SCOPED_TRACE(way);
    TFIBDataSet& data = Keys(way);
    // Locate and Lookup search the cache with a key holding zero or low bytes.
    ASSERT_TRUE(data.Locate("K", Variant(key), {})) << "the key is found in the cache";
    EXPECT_EQ(ToHex(data.FieldByName("K")->AsString()), ToHex(key)) << "the key is read whole";
    EXPECT_EQ(ToHex(data.FieldByName("B")->AsString()), "00000001");
    EXPECT_EQ(ToHex(data.Lookup("K", Variant(key), "B").AsString()), "00000001");
    data.Edit();
    data.FieldByName("N")->SetAsInteger(5);
    data.Post();
    Commit(data, way);
    EXPECT_EQ(Row(c.Key), "5|00000001") << "the row changes, its untouched bytes stay";
    EXPECT_EQ(Row(c.Lookalike), "0|41004200") << "the row of the cut key stays";

    // Refresh is skipped for the cached way.
    if (way != Cached) {
      // Refresh reads the row of the key again.
      ExecuteSQL("update BKEYS set N = 7 where K = " + Literal(c.Key));
      data.Refresh();
      EXPECT_EQ(data.FieldByName("N")->AsInteger(), 7);
    }

    // Bytes written through the field, a leading zero among them, arrive
    // whole and are not taken for an empty text.
    data.Edit();
    data.FieldByName("B")->SetAsString(FromHex("00410001"));
    data.Post();
    Commit(data, way);
    // Cutting at '|' compares only the hex of B.
    EXPECT_EQ(Row(c.Key).substr(Row(c.Key).find('|')), "|00410001");

    data.Delete();
    Commit(data, way);
    EXPECT_EQ(Row(c.Key), "none");
    // The delete removes only the row of the exact key; the lookalike's row keeps its values.
    EXPECT_EQ(Row(c.Lookalike), "0|41004200");

    // Inserted again through the field, for the next way.
    data.Append();
    data.FieldByName("K")->SetAsString(key);
    data.FieldByName("N")->SetAsInteger(0);
    data.FieldByName("B")->SetAsString(FromHex("00000001"));
    data.Post();
    Commit(data, way);
    EXPECT_EQ(Row(c.Key), "0|00000001");
    // Each way opens a new dataset under its own name, so this one is closed first.
    data.Close();
  }
}

// Each lookalike is the key cut at its first zero byte, or trimmed of its low last byte, then
// padded as the type pads. For example, octets 41424301 trims to 414243 and is padded with a zero
// to 41424300, while NONE char 8000FF01 cuts to 80 and is padded with blanks to 80202020.
INSTANTIATE_TEST_SUITE_P(
    Types, BytesKey,
    ::testing::Values(
        TBytesKeyCase{"OctetsCharZeroInside", "char(4) character set octets", "41004200", "41000000"},
        TBytesKeyCase{"OctetsCharEndsBelowBlank", "char(4) character set octets", "41424301", "41424300"},
        TBytesKeyCase{"OctetsCharZeroFirst", "char(4) character set octets", "00000001", "00000000"},
        // The server pads bytes with zeros to compare them: 4100 is 41.
        TBytesKeyCase{"OctetsVarcharZeroInside", "varchar(4) character set octets", "410042", "41"},
        TBytesKeyCase{"OctetsVarcharLong", "varchar(16) character set octets",
                      "8F00A1B2C3D4E5F60718293A4B5C6D01", "8F"},
        TBytesKeyCase{"NoneCharZeroInside", "char(4) character set none", "8000FF01", "80202020"},
        TBytesKeyCase{"NoneVarcharZeroInside", "varchar(4) character set none", "8000FF", "80"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
