// Editing through the application dataset: the kinds of change it allows,
// the probe of the user's rights on the server, generator values for new
// records, the statements run beside its own, and what a retaining end of
// its transaction does to the records it changed.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dbaccess/client/errors.h"
#include "dbaccess/connection/transaction.h"
#include "dbaccess/dataset/pfib_dataset.h"
#include "dbaccess/statement/query.h"
#include "tests/dbaccess/pfib_dataset_fixture.h"
#include "tests/support/raised.h"

namespace {

class EditingTest : public ProgramDataSetTest {
 protected:
  TpFIBDataSet& Homes(const char* name = "fdsHomes") {
    TpFIBDataSet& data = NewDataSet({"select HOME_ID, NAME from HOME_PHONES where HOME_ID <= 3 order by HOME_ID"},
                                    name, &WriteTransaction());
    data.UpdateSQL().SetText("update HOME_PHONES set NAME = ?NAME where HOME_ID = ?OLD_HOME_ID");
    data.InsertSQL().SetText("insert into HOME_PHONES (HOME_ID, NAME) values (?HOME_ID, ?NAME)");
    data.DeleteSQL().SetText("delete from HOME_PHONES where HOME_ID = ?OLD_HOME_ID");
    return data;
  }

  std::vector<int> Ids(TDataSet& data) {
    std::vector<int> ids;
    for (data.First(); !data.Eof(); data.Next()) ids.push_back(data.FieldByName("HOME_ID")->AsInteger());
    return ids;
  }
};

TEST_F(EditingTest, EachKindOfChangeNeedsItsBitAndAText) {
  TpFIBDataSet& data = Homes();
  data.SetAllowedUpdateKinds({ukModify});
  data.Open();
  EXPECT_TRUE(data.CanModify());
  EXPECT_THROW(data.Insert(), EAbort);
  EXPECT_THROW(data.Delete(), EAbort);
  data.Edit();
  EXPECT_EQ(data.State(), dsEdit);
  data.Cancel();
  data.SetAllowedUpdateKinds({ukModify, ukDelete});
  data.DeleteSQL().Clear();
  EXPECT_THROW(data.Delete(), EAbort);
  EXPECT_EQ(Ids(data), (std::vector<int>{1, 2, 3}));
}

TEST_F(EditingTest, AKindTheUserMayNotUseIsDroppedAtTheFirstTry) {
  const std::string guest = CreateUser("guest");
  ExecuteSQL("grant select on HOME_PHONES to " + guest);
  ExecuteSQL("grant delete on HOME_PHONES to " + guest);
  TFIBDatabase& guestDB = NewDatabase("GuestDB");
  guestDB.DBParams().SetText("user_name=" + guest + "\npassword=guest\nlc_ctype=WIN1251");
  TFIBTransaction& guestTR = NewTransaction("GuestTR", &guestDB);
  guestTR.TRParams().SetText("write\nread_committed\nrec_version\nnowait");
  guestDB.OpenConnection();
  TpFIBDataSet& data = Homes("fdsGuest");
  data.SetTransaction(nullptr);
  data.SetDatabase(&guestDB);
  data.SetTransaction(&guestTR);
  data.Open();
  EXPECT_THROW(data.Edit(), EAbort);
  EXPECT_FALSE(data.AllowedUpdateKinds().Contains(ukModify));
  EXPECT_TRUE(data.AllowedUpdateKinds().Contains(ukDelete));
  // Delete is granted: the probe lets it through.
  data.Delete();
  EXPECT_EQ(Ids(data), (std::vector<int>{2, 3}));
  EXPECT_THROW(data.Edit(), EAbort);
  guestTR.Rollback();
}

TEST_F(EditingTest, ANewRecordTakesTheGeneratorsNextValueWhenAsked) {
  ExecuteSQL("create generator GEN_HOME_ID");
  ExecuteSQL("set generator GEN_HOME_ID to 500");
  TpFIBDataSet& data = Homes();
  data.AutoUpdateOptions().SetKeyFields("HOME_ID");
  data.AutoUpdateOptions().SetWhenGetGenID(wgOnNewRecord);
  data.AutoUpdateOptions().SetUpdateTableName("HOME");
  EXPECT_EQ(data.AutoUpdateOptions().GeneratorName(), "GEN_HOME_ID");
  data.Open();
  data.Insert();
  EXPECT_EQ(data.FieldByName("HOME_ID")->AsInteger(), 501);
  data.Cancel();
  // Before posting: only the key's Required is cleared now.
  data.AutoUpdateOptions().SetWhenGetGenID(wgBeforePost);
  data.FieldByName("HOME_ID")->SetRequired(true);
  data.Insert();
  EXPECT_TRUE(data.FieldByName("HOME_ID")->IsNull());
  EXPECT_FALSE(data.FieldByName("HOME_ID")->Required());
  data.AssignGeneratorValue();
  EXPECT_EQ(data.FieldByName("HOME_ID")->AsInteger(), 502);
  // A key with a value keeps it.
  data.AssignGeneratorValue();
  EXPECT_EQ(data.FieldByName("HOME_ID")->AsInteger(), 502);
  data.Cancel();
}

TEST_F(EditingTest, DetailStatementsRunBeforeAndAfterTheDatasetsOwn) {
  ExecuteSQL("create table LOG (N integer, WHAT varchar(20))");
  ExecuteSQL("create generator GEN_LOG");
  TpFIBDataSet& data = Homes();
  const auto detail = [&](const char* text, bool after, bool active) {
    AddDetailStatement(data, ukDelete, text, after, active);
  };
  // The first sees the row still there, the last sees it gone.
  detail("insert into LOG select gen_id(GEN_LOG, 1), 'before ' || count(*) from HOME_PHONES where HOME_ID = ?OLD_HOME_ID",
         false, true);
  detail("insert into LOG select gen_id(GEN_LOG, 1), 'after ' || count(*) from HOME_PHONES where HOME_ID = ?OLD_HOME_ID",
         true, true);
  detail("insert into LOG values (99, 'inactive')", false, false);
  data.Open();
  data.Delete();
  WriteTransaction().Commit();
  EXPECT_EQ(QueryRows("select WHAT from LOG order by N"),
            (std::vector<std::vector<std::string>>{{"before 1"}, {"after 0"}}));
}

TEST_F(EditingTest, ARetainingEndBringsNoDeletedRecordBack) {
  TpFIBDataSet& data = Homes();
  data.SetOptions(data.Options() + poProtectedEdit);
  data.Open();
  data.Delete();
  EXPECT_EQ(Ids(data), (std::vector<int>{2, 3}));
  WriteTransaction().CommitRetaining();
  ASSERT_TRUE(data.Active());
  EXPECT_EQ(Ids(data), (std::vector<int>{2, 3}));
  WriteTransaction().RollbackRetaining();
  EXPECT_EQ(Ids(data), (std::vector<int>{2, 3}));
}

// Cached changes reach the server, applied by hand or, with AutoCommit, at
// once; a new record through the insert statement though applying browses.
class CachedChange : public EditingTest, public ::testing::WithParamInterface<std::tuple<char, bool, const char*>> {};

TEST_P(CachedChange, ReachesTheServer) {
  const auto [step, autoCommit, check] = GetParam();
  TpFIBDataSet& data = Homes();
  data.SetCachedUpdates(true);
  data.SetAutoCommit(autoCommit);
  data.Open();
  if (step == 'D') {
    data.Delete();
  } else {
    step == 'I' ? data.Insert() : data.Edit();
    data.FieldByName("HOME_ID")->SetAsInteger(step == 'I' ? 200 : 1);
    data.FieldByName("NAME")->SetAsString("New");
    data.Post();
  }
  if (!autoCommit) {
    data.ApplyUpdates();
    WriteTransaction().CommitRetaining();
  }
  EXPECT_EQ(OtherQuery(check), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CachedChange,
    ::testing::Values(std::tuple('I', false, "select count(*) from HOME_PHONES where HOME_ID = 200 and NAME = 'New'"),
                      std::tuple('I', true, "select count(*) from HOME_PHONES where HOME_ID = 200 and NAME = 'New'"),
                      std::tuple('E', true, "select count(*) from HOME_PHONES where HOME_ID = 1 and NAME = 'New'"),
                      std::tuple('D', true, "select count(*) + 1 from HOME_PHONES where HOME_ID = 1")));

// A posted record shows what the server's trigger made of it when a refresh
// text and poRefreshAfterPost are there.
TEST_F(EditingTest, RefreshAfterPostShowsWhatATriggerChanged) {
  ExecuteSQL("create trigger HOME_UPPER for HOME_PHONES before update as begin new.NAME = upper(new.NAME); end");
  for (const bool refresh : {false, true}) {
    TpFIBDataSet& data = Homes(refresh ? "fdsRefreshing" : "fdsPlain");
    data.RefreshSQL().SetText("select HOME_ID, NAME from HOME_PHONES where HOME_ID = ?HOME_ID");
    data.SetOptions(refresh ? data.Options() + poRefreshAfterPost : data.Options() - poRefreshAfterPost);
    data.Open();
    data.Edit();
    data.FieldByName("NAME")->SetAsString("anna");
    data.Post();
    EXPECT_EQ(data.FieldByName("NAME")->AsString(), refresh ? "ANNA" : "anna");
    data.Close();
  }
}

// Posting through the core's post (the editing layer): a record locked
// and posted under protected editing is marked changed, and a retaining
// end makes it a plain record again. Enable once the core posts through
// PostBySQL.
// A posted record keeps its modified mark until the transaction ends; the
// core's post clears it at once today, so this waits for the two to agree.
TEST_F(EditingTest, ARetainingEndClearsTheMarkOfAPostedRecord) {
  TpFIBDataSet& data = Homes();
  data.SetOptions(data.Options() + poProtectedEdit);
  data.Open();
  data.Edit();
  data.FieldByName("NAME")->SetAsString("changed");
  data.Post();
  WriteTransaction().CommitRetaining();
  EXPECT_EQ(data.UpdateStatus(), usUnmodified);
}

// The core's post with the affected-row check: the dataset stays in edit
// when the record was gone. Enable once the core posts through PostBySQL.
TEST_F(EditingTest, APostThatFindsNoRowLeavesTheDatasetInEdit) {
  TpFIBDataSet& data = Homes();
  data.Open();
  data.Edit();
  data.FieldByName("NAME")->SetAsString("changed");
  OtherExecute("delete from HOME_PHONES where HOME_ID = 1");
  OtherTR().Commit();
  EXPECT_THROW(data.Post(), EDatabaseError);
  EXPECT_EQ(data.State(), dsEdit);
  data.Cancel();
}

}  // namespace
