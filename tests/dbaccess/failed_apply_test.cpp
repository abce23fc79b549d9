// A failed automatic post leaves nothing behind. With AutoCommit each post
// or delete goes to the server at once (under cached updates as an apply of
// every change still pending) and is committed; when any step of that fails
// (the statement, a statement run beside it, the refresh of the record, the
// commit) the user is told so, the server's transaction holds nothing of
// what was tried, so no later commit saves it, and the next apply runs each
// pending change exactly once.
//
// Each case runs with and without a refresh text, and with the changes
// committed retaining in the dataset's own transaction or through an update
// transaction of their own that each commit ends. The server's side is read
// through the text query on an attachment of its own: only what was
// committed shows there. Triggers count the updates of each row (CNT) and
// write an audit row for every change that took place.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dbaccess/client/errors.h"
#include "dbaccess/connection/transaction.h"
#include "dbaccess/dataset/pfib_dataset.h"
#include "dbaccess/metadata/dataset_info.h"
#include "dbaccess/metadata/metadata_caches.h"
#include "dbaccess/metadata/metadata_reads.h"
#include "dbaccess/metadata/repository.h"
#include "dbaccess/metadata/table_info_collect.h"
#include "dbaccess/statement/query.h"
#include "dbaccess/statement/query_ext.h"
#include "dbaccess/util/helpers.h"
#include "tests/dbaccess/pfib_dataset_fixture.h"
#include "tests/support/raised.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// One thing the user or someone else does.
struct TStep {
  // 'E' edit ID's NAME, 'I' insert ID with NAME, 'D' delete ID, 'C' a
  // commit of the update transaction by someone else, 'X' the child row
  // that holds ID 5 removed on the server.
  char Op;
  int Id = 0;
  const char* Name = "";
  bool Fails = false;
};

struct TFailedPostCase {
  const char* Title;
  std::vector<TStep> Steps;
  // The server's rows (ID, NAME, CNT) and audit (ID, WHAT, NAME) after the
  // last step.
  TRows Rows;
  TRows Audit;
  // Only with an update transaction of its own, whose commits end it (the
  // server runs its commit triggers at those alone), or only with a refresh
  // text.
  bool HardCommitsOnly = false;
  bool RefreshOnly = false;
};

std::ostream& operator<<(std::ostream& os, const TFailedPostCase& c) { return os << c.Title; }

// The rows not named stay as they were: ID, "n" + ID, CNT 0.
TRows RowsWith(const TRows& changed, const std::vector<int>& gone = {}) {
  TRows rows;
  for (int id = 1; id <= 30; ++id) {
    if (std::find(gone.begin(), gone.end(), id) != gone.end()) continue;
    const auto row = std::find_if(changed.begin(), changed.end(),
                                  [id](const std::vector<std::string>& r) { return r[0] == std::to_string(id); });
    if (row != changed.end())
      rows.push_back(*row);
    else if (id <= 9)
      rows.push_back({std::to_string(id), "n" + std::to_string(id), "0"});
  }
  return rows;
}

// What makes a step fail, and where: the check constraint (the name "bad"),
// the child row of ID 5 (its delete), the statement run after the dataset's
// own (the name "nodetail", and the delete of ID 7), the refresh of the
// record ("norefresh"), the commit ("nocommit", and the delete of ID 4).
class FailedPostTest : public ProgramDataSetTest {
 protected:
  void SetUp() override {
    ProgramDataSetTest::SetUp();
    ExecuteSQL("create exception E_REFUSED 'refused'");
    ExecuteSQL("create table T (ID integer not null primary key, NAME varchar(30) check (NAME <> 'bad'), "
               "CNT integer default 0)");
    ExecuteSQL("create table AUDIT (N integer, ID integer, WHAT char(1), NAME varchar(30))");
    ExecuteSQL("create table CHILD (ID integer references T (ID))");
    ExecuteSQL("create generator GEN_AUDIT");
    ExecuteSQL("create trigger T_BU for T before update as begin new.CNT = coalesce(old.CNT, 0) + 1; end");
    ExecuteSQL("create trigger T_AU for T after update as begin "
               "insert into AUDIT values (gen_id(GEN_AUDIT, 1), new.ID, 'U', new.NAME); end");
    ExecuteSQL("create trigger T_AI for T after insert as begin "
               "insert into AUDIT values (gen_id(GEN_AUDIT, 1), new.ID, 'I', new.NAME); end");
    ExecuteSQL("create trigger T_AD for T after delete as begin "
               "insert into AUDIT values (gen_id(GEN_AUDIT, 1), old.ID, 'D', old.NAME); end");
    ExecuteSQL("create procedure P_REFUSE (V varchar(30)) as begin "
               "if (V in ('nodetail', 'n7')) then exception E_REFUSED; end");
    ExecuteSQL("create procedure P_READ (V varchar(30)) returns (R integer) as begin "
               "if (V = 'norefresh') then exception E_REFUSED; R = 1; suspend; end");
    ExecuteSQL("create trigger T_COMMIT on transaction commit as begin "
               "if (exists (select 1 from T where NAME = 'nocommit') or "
               "exists (select 1 from AUDIT where ID = 4 and WHAT = 'D')) then exception E_REFUSED; end");
    ResetRows();
    // A connection learns of the database's commit triggers when it attaches.
    DB().CloseConnection(false);
    DB().OpenConnection();
  }

  // IDs 1 to 9 named "n1" to "n9", none updated yet, ID 5 held by a child
  // row, and no audit.
  void ResetRows() {
    ExecuteSQL("execute block as declare I integer = 1; begin "
               "delete from CHILD; delete from T; "
               "while (I <= 9) do begin insert into T (ID, NAME) values (:I, 'n' || :I); I = I + 1; end "
               "insert into CHILD values (5); delete from AUDIT; end");
  }

  // The dataset reads through the write transaction; its changes go there
  // too (committed retaining), or, with hardCommits, through an update
  // transaction of their own that each commit ends.
  TpFIBDataSet& DataSet(bool cached, bool refresh, bool hardCommits) {
    TpFIBDataSet& data = NewDataSet({"select ID, NAME, CNT from T order by ID"}, "fdsT", &WriteTransaction());
    if (hardCommits) {
      TFIBTransaction& update = NewTransaction("TRU" + std::to_string(++FUpdateTransactions), &DB());
      update.TRParams().SetText("write\nread_committed\nrec_version\nnowait");
      update.SetTimeoutAction(TACommit);
      data.SetUpdateTransaction(&update);
    }
    data.UpdateSQL().SetText("update T set NAME = ?NAME where ID = ?OLD_ID");
    data.InsertSQL().SetText("insert into T (ID, NAME) values (?ID, ?NAME)");
    data.DeleteSQL().SetText("delete from T where ID = ?OLD_ID");
    if (refresh)
      data.RefreshSQL().SetText("select ID, NAME, CNT from T where ID = ?ID and (select R from P_READ(T.NAME)) = 1");
    const auto after = [&](TUpdateKind kind, const char* text) { AddDetailStatement(data, kind, text, true, true); };
    after(ukModify, "execute procedure P_REFUSE ?NAME");
    after(ukInsert, "execute procedure P_REFUSE ?NAME");
    after(ukDelete, "execute procedure P_REFUSE ?OLD_NAME");
    data.SetCachedUpdates(cached);
    data.SetAutoCommit(true);
    return data;
  }

  TRows ServerRows() { return QueryRows("select ID, NAME, CNT from T order by ID"); }
  TRows ServerAudit() { return QueryRows("select ID, WHAT, NAME from AUDIT order by N"); }

  // What the dataset shows: ID, NAME and (with a refresh text, which reads
  // what the triggers made) CNT of every visible record.
  static TRows Shown(TDataSet& data, bool withCount) {
    TRows rows;
    for (data.First(); !data.Eof(); data.Next()) {
      rows.push_back({data.FieldByName("ID")->AsString(), data.FieldByName("NAME")->AsString()});
      if (withCount) rows.back().push_back(data.FieldByName("CNT")->AsString());
    }
    return rows;
  }
  static TRows Named(TRows rows, bool withCount) {
    if (!withCount)
      for (std::vector<std::string>& row : rows) row.resize(2);
    return rows;
  }

  // The record of id in edit, the fields given set; the caller posts.
  static void EditRecord(TDataSet& data, int id, std::initializer_list<std::pair<const char*, std::string>> fields) {
    ASSERT_TRUE(data.Locate("ID", Variant(id), {})) << id;
    data.Edit();
    for (const auto& [field, value] : fields) data.FieldByName(field)->SetAsString(value);
  }

  // Each record named anew and posted, in turn.
  static void Rename(TDataSet& data, std::initializer_list<std::pair<int, std::string>> names) {
    for (const auto& [id, name] : names) {
      EditRecord(data, id, {{"NAME", name}});
      data.Post();
    }
  }

  // The dataset gone and whatever its transactions still hold taken back,
  // so that the rows are free and as they were for what runs next.
  void Finish(TpFIBDataSet& data) {
    TFIBTransaction& update = *data.UpdateTransaction();
    data.Close();
    data.Free();
    for (TFIBTransaction* transaction : {&update, &WriteTransaction()})
      if (transaction->Active()) transaction->Rollback();
    ResetRows();
  }

  // Runs one step; true when it raised (a failed edit or insert is then
  // given up, as the user would).
  bool Run(TpFIBDataSet& data, const TStep& step) {
    try {
      switch (step.Op) {
        case 'E':
          Rename(data, {{step.Id, step.Name}});
          break;
        case 'I':
          data.Append();
          data.FieldByName("ID")->SetAsInteger(step.Id);
          data.FieldByName("NAME")->SetAsString(step.Name);
          data.Post();
          break;
        case 'D':
          EXPECT_TRUE(data.Locate("ID", Variant(step.Id), {})) << step.Id;
          data.Delete();
          break;
        case 'C':
          if (data.UpdateTransaction()->Active()) data.UpdateTransaction()->CommitRetaining();
          break;
        case 'X':
          ExecuteSQL("delete from CHILD");
          break;
        default:
          break;
      }
    } catch (const EDatabaseError&) {
      if (data.State() != dsBrowse) data.Cancel();
      return true;
    }
    return false;
  }

  // Every case in each arrangement; check runs after each step with the
  // dataset, whether the step raised, and the rows and audit committed
  // after the last step that succeeded.
  template <class Check>
  void RunCase(const TFailedPostCase& c, bool cached, const Check& check) {
    for (const int arrangement : {0, 1, 2, 3}) {
      const bool refresh = (arrangement & 1) != 0;
      const bool hardCommits = (arrangement & 2) != 0;
      if ((c.HardCommitsOnly && !hardCommits) || (c.RefreshOnly && !refresh)) continue;
      SCOPED_TRACE(std::string(refresh ? "with" : "without") + " a refresh text, " +
                   (hardCommits ? "commits ending the update transaction" : "commits retaining"));
      TpFIBDataSet& data = DataSet(cached, refresh, hardCommits);
      data.Open();
      TRows rows = ServerRows();
      TRows audit = ServerAudit();
      for (std::size_t i = 0; i < c.Steps.size(); ++i) {
        const TStep& step = c.Steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.Op + std::to_string(step.Id) + " " + step.Name);
        const bool failed = Run(data, step);
        EXPECT_EQ(failed, step.Fails);
        if (!failed && step.Op != 'C' && step.Op != 'X') {
          rows = ServerRows();
          audit = ServerAudit();
        }
        // A commit by anyone saves nothing of what failed.
        if (step.Op == 'C') {
          EXPECT_EQ(ServerRows(), rows);
          EXPECT_EQ(ServerAudit(), audit);
        }
        check(data, step, failed, refresh, rows);
      }
      EXPECT_EQ(ServerRows(), c.Rows);
      EXPECT_EQ(ServerAudit(), c.Audit);
      EXPECT_EQ(Shown(data, refresh), Named(c.Rows, refresh));
      Finish(data);
    }
  }

 private:
  int FUpdateTransactions = 0;
};

// ---- AutoCommit with cached updates -----------------------------------------------------------

class FailedCachedApply : public FailedPostTest, public ::testing::WithParamInterface<TFailedPostCase> {};

TEST_P(FailedCachedApply, LeavesNothingBehindAndRunsEachChangeOnce) {
  RunCase(GetParam(), true, [&](TpFIBDataSet& data, const TStep& step, bool failed, bool refresh, const TRows& rows) {
    if (step.Op == 'C' || step.Op == 'X') return;
    EXPECT_EQ(data.UpdatesPending(), failed);
    if (!failed) return;
    // Every change stays pending as the user made it, and no value read by
    // an undone refresh shows: the counts are the server's.
    if (step.Op == 'E') {
      ASSERT_TRUE(data.Locate("ID", Variant(step.Id), {}));
      EXPECT_EQ(data.FieldByName("NAME")->AsString(), step.Name);
    }
    if (!refresh) return;
    for (const std::vector<std::string>& shown : Shown(data, true)) {
      for (const std::vector<std::string>& row : rows) {
        if (row[0] == shown[0]) {
          EXPECT_EQ(shown[2], row[2]) << "CNT of " << shown[0];
        }
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCachedApply,
    ::testing::Values(
        // The record that fails comes after one that was applied.
        TFailedPostCase{"ALaterRecordFails",
                        {{'E', 8, "bad", true}, {'E', 2, "two", true}, {'C'}, {'E', 8, "good", false}},
                        RowsWith({{"2", "two", "1"}, {"8", "good", "1"}}),
                        {{"2", "U", "two"}, {"8", "U", "good"}}},
        // The first pending record fails, then records before and after it
        // are changed; the failed one is mended last.
        TFailedPostCase{"TheFirstRecordFails",
                        {{'E', 4, "bad", true}, {'E', 6, "six", true}, {'E', 2, "two", true}, {'C'},
                         {'E', 4, "four", false}},
                        RowsWith({{"2", "two", "1"}, {"4", "four", "1"}, {"6", "six", "1"}}),
                        {{"2", "U", "two"}, {"4", "U", "four"}, {"6", "U", "six"}}},
        // Two records fail; mending one still fails on the other.
        TFailedPostCase{"TwoFailedAppliesInARow",
                        {{'E', 2, "two", false}, {'E', 8, "bad", true}, {'E', 9, "bad", true},
                         {'E', 8, "eight", true}, {'C'}, {'E', 9, "nine", false}},
                        RowsWith({{"2", "two", "1"}, {"8", "eight", "1"}, {"9", "nine", "1"}}),
                        {{"2", "U", "two"}, {"8", "U", "eight"}, {"9", "U", "nine"}}},
        TFailedPostCase{"AnInsertFails",
                        {{'I', 20, "bad", true}, {'E', 1, "one", true}, {'C'}, {'E', 20, "twenty", false}},
                        RowsWith({{"1", "one", "1"}, {"20", "twenty", "0"}}),
                        {{"1", "U", "one"}, {"20", "I", "twenty"}}},
        TFailedPostCase{"ADeleteFails",
                        {{'D', 5, "", true}, {'E', 3, "three", true}, {'C'}, {'X'}, {'E', 6, "six", false}},
                        RowsWith({{"3", "three", "1"}, {"6", "six", "1"}}, {5}),
                        {{"3", "U", "three"}, {"5", "D", "n5"}, {"6", "U", "six"}}},
        // The statement beside the dataset's own fails after the update.
        TFailedPostCase{"AStatementAfterTheUpdateFails",
                        {{'E', 2, "two", false}, {'E', 3, "nodetail", true}, {'C'}, {'E', 3, "three", false}},
                        RowsWith({{"2", "two", "1"}, {"3", "three", "1"}}),
                        {{"2", "U", "two"}, {"3", "U", "three"}}},
        // The record is written, then reading it back fails.
        TFailedPostCase{"ARefreshFails",
                        {{'E', 3, "norefresh", true}, {'E', 1, "one", true}, {'C'}, {'E', 3, "three", false}},
                        RowsWith({{"1", "one", "1"}, {"3", "three", "1"}}),
                        {{"1", "U", "one"}, {"3", "U", "three"}}, false, true},
        // Everything applied, then the commit is refused.
        TFailedPostCase{"TheCommitFails",
                        {{'E', 2, "two", false}, {'E', 6, "nocommit", true}, {'C'}, {'E', 6, "six", false}},
                        RowsWith({{"2", "two", "1"}, {"6", "six", "1"}}),
                        {{"2", "U", "two"}, {"6", "U", "six"}}, true}),
    [](const auto& info) { return std::string(info.param.Title); });

// Applied by hand, without AutoCommit, an apply is all or nothing too: run
// again once the failing change is mended, it runs each change once.
TEST_F(FailedPostTest, AnApplyByHandThatFailedRunsEachChangeOnceWhenRunAgain) {
  TpFIBDataSet& data = DataSet(true, true, false);
  data.SetAutoCommit(false);
  data.Open();
  ASSERT_NO_FATAL_FAILURE(Rename(data, {{2, "two"}, {8, "bad"}, {9, "nine"}}));
  EXPECT_THROW(data.ApplyUpdates(), EDatabaseError);
  EXPECT_TRUE(data.UpdatesPending());
  ASSERT_NO_FATAL_FAILURE(Rename(data, {{8, "eight"}}));
  data.ApplyUpdates();
  WriteTransaction().CommitRetaining();
  data.CommitUpdates();
  EXPECT_FALSE(data.UpdatesPending());
  EXPECT_EQ(ServerRows(), RowsWith({{"2", "two", "1"}, {"8", "eight", "1"}, {"9", "nine", "1"}}));
  EXPECT_EQ(ServerAudit(), (TRows{{"2", "U", "two"}, {"8", "U", "eight"}, {"9", "U", "nine"}}));
  EXPECT_EQ(Shown(data, true), RowsWith({{"2", "two", "1"}, {"8", "eight", "1"}, {"9", "nine", "1"}}));
  data.Close();
  WriteTransaction().Rollback();
}

// ---- AutoCommit alone -------------------------------------------------------------------------

// A post or delete that fails is given up; the dataset shows what the
// server holds, and nothing of it reaches the server later.
class FailedAutoCommitPost : public FailedPostTest, public ::testing::WithParamInterface<TFailedPostCase> {};

TEST_P(FailedAutoCommitPost, LeavesNothingBehind) {
  RunCase(GetParam(), false, [&](TpFIBDataSet& data, const TStep& step, bool, bool refresh, const TRows& rows) {
    if (step.Op == 'X') return;
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_EQ(Shown(data, refresh), Named(rows, refresh));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedAutoCommitPost,
    ::testing::Values(
        TFailedPostCase{"TheStatementFails",
                        {{'E', 2, "bad", true}, {'C'}, {'D', 5, "", true}, {'C'}, {'E', 2, "two", false}},
                        RowsWith({{"2", "two", "1"}}),
                        {{"2", "U", "two"}}},
        TFailedPostCase{"AStatementAfterItFails",
                        {{'E', 3, "nodetail", true}, {'C'}, {'I', 20, "nodetail", true}, {'C'},
                         {'D', 7, "", true}, {'C'}, {'E', 3, "three", false}, {'I', 20, "twenty", false}},
                        RowsWith({{"3", "three", "1"}, {"20", "twenty", "0"}}),
                        {{"3", "U", "three"}, {"20", "I", "twenty"}}},
        TFailedPostCase{"TheRefreshFails",
                        {{'E', 4, "norefresh", true}, {'C'}, {'I', 21, "norefresh", true}, {'C'}, {'E', 4, "four", false}},
                        RowsWith({{"4", "four", "1"}}),
                        {{"4", "U", "four"}}, false, true},
        TFailedPostCase{"TheCommitFails",
                        {{'E', 6, "nocommit", true}, {'C'}, {'I', 21, "nocommit", true}, {'C'},
                         {'D', 4, "", true}, {'C'}, {'E', 6, "six", false}},
                        RowsWith({{"6", "six", "1"}}),
                        {{"6", "U", "six"}}, true}),
    [](const auto& info) { return std::string(info.param.Title); });

}  // namespace

namespace {

// A blob written with a change that failed reaches the server with the
// apply that succeeds: the content, not an id the undone apply used up.
TEST_F(FailedPostTest, ABlobOfAFailedApplyIsSavedByTheNextOne) {
  ExecuteSQL("alter table T add NOTE blob sub_type text");
  for (const bool refresh : {false, true}) {
    SCOPED_TRACE(refresh ? "with a refresh text" : "without a refresh text");
    TpFIBDataSet& data = NewDataSet({"select ID, NAME, CNT, NOTE from T order by ID"}, "fdsNotes", &WriteTransaction());
    data.UpdateSQL().SetText("update T set NAME = ?NAME, NOTE = ?NOTE where ID = ?OLD_ID");
    if (refresh) data.RefreshSQL().SetText("select ID, NAME, CNT, NOTE from T where ID = ?ID");
    data.SetCachedUpdates(true);
    data.SetAutoCommit(true);
    data.Open();
    ASSERT_NO_FATAL_FAILURE(EditRecord(data, 2, {{"NOTE", "a note"}}));
    data.Post();
    ASSERT_NO_FATAL_FAILURE(EditRecord(data, 8, {{"NOTE", "another note"}, {"NAME", "bad"}}));
    EXPECT_THROW(data.Post(), EDatabaseError);
    ASSERT_NO_FATAL_FAILURE(EditRecord(data, 2, {{"NOTE", "a second note"}}));
    EXPECT_THROW(data.Post(), EDatabaseError);
    ASSERT_NO_FATAL_FAILURE(Rename(data, {{8, "good"}}));
    EXPECT_EQ(QueryRows("select ID, NAME, cast(NOTE as varchar(30)) from T where NOTE is not null order by ID"),
              (TRows{{"2", "n2", "a second note"}, {"8", "good", "another note"}}));
    ASSERT_TRUE(data.Locate("ID", Variant(8), {}));
    EXPECT_EQ(data.FieldByName("NOTE")->AsString(), "another note");
    Finish(data);
  }
}

}  // namespace

namespace {

// ---- The connection lost on the way -----------------------------------------------------------

struct TLostConnectionCase {
  const char* Title;
  bool Cached;
  bool AutoCommit;
  bool Refresh;
  // The statement run beside the dataset's own.
  bool Beside;
  // 'E' edit and post ID 2, 'D' delete ID 3, 'A' edit IDs 2 and 3, then
  // apply by hand.
  char Op;
};

std::ostream& operator<<(std::ostream& os, const TLostConnectionCase& c) { return os << c.Title; }

class DroppedConnectionTest : public FailedPostTest {
 protected:
  // The server drops the dataset's connection, as an administrator would.
  void Drop() {
    std::int64_t id = 0;
    {
      TFIBQuery self(nullptr);
      self.SetDatabase(&DB());
      self.SetTransaction(&WriteTransaction());
      self.SQL().SetText("select current_connection from rdb$database");
      if (!WriteTransaction().Active()) WriteTransaction().StartTransaction();
      self.ExecQuery();
      id = self.Fields(0).AsInt64();
      self.CloseCursor();
    }
    ExecuteSQL("delete from mon$attachments where mon$attachment_id = " + std::to_string(id));
  }
};

class LostConnectionOnWrite : public DroppedConnectionTest,
                              public ::testing::WithParamInterface<TLostConnectionCase> {};

// Whichever statement is the first to meet the dropped connection (the
// layer's savepoint, the dataset's own statement), the error names the
// dataset as every other error of its statements does.
TEST_P(LostConnectionOnWrite, TheErrorNamesTheDataSet) {
  const TLostConnectionCase& c = GetParam();
  TpFIBDataSet& data = NewDataSet({"select ID, NAME, CNT from T order by ID"}, "fdsT", &WriteTransaction());
  data.UpdateSQL().SetText("update T set NAME = ?NAME where ID = ?OLD_ID");
  data.DeleteSQL().SetText("delete from T where ID = ?OLD_ID");
  if (c.Refresh) data.RefreshSQL().SetText("select ID, NAME, CNT from T where ID = ?ID");
  if (c.Beside) {
    AddDetailStatement(data, ukModify, "execute procedure P_REFUSE ?NAME", true, true);
    AddDetailStatement(data, ukDelete, "execute procedure P_REFUSE ?OLD_NAME", true, true);
  }
  data.SetCachedUpdates(c.Cached);
  data.SetAutoCommit(c.AutoCommit);
  data.Open();
  if (c.Op == 'A') Rename(data, {{2, "two"}, {3, "three"}});
  // Everything that could meet the dropped connection before the write is
  // done with: the rows fetched, the statements prepared.
  data.Last();
  data.First();
  if (!WriteTransaction().Active()) WriteTransaction().StartTransaction();
  for (TFIBQuery* statement : {&data.UpdateQuery(), &data.DeleteQuery(), &data.RefreshQuery()})
    if (!IsBlankText(statement->SQL().Text())) statement->Prepare();
  for (const TUpdateKind kind : {ukModify, ukDelete})
    for (TDetailStatement& beside : data.DetailStatements(kind)) {
      beside.Query->SetDatabase(&DB());
      beside.Query->SetTransaction(&WriteTransaction());
      beside.Query->Prepare();
    }
  Drop();
  const std::string message = MessageOf<EDatabaseError>([&] {
    switch (c.Op) {
      case 'E':
        Rename(data, {{2, "two"}});
        break;
      case 'D':
        ASSERT_TRUE(data.Locate("ID", Variant(3), {}));
        data.Delete();
        break;
      default:
        data.ApplyUpdates();
        break;
    }
  });
  EXPECT_EQ(message.rfind("MainForm.fdsT", 0), 0u) << message;
  EXPECT_EQ(message.find("\n:"), std::string::npos) << message;
  if (data.State() != dsBrowse) data.Cancel();
  EXPECT_NO_THROW(DB().CloseConnection(false));
  EXPECT_FALSE(DB().Connected());
  DB().OpenConnection();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, LostConnectionOnWrite,
    ::testing::Values(TLostConnectionCase{"APostAlone", false, false, false, false, 'E'},
                      TLostConnectionCase{"APostWithRefresh", false, false, true, false, 'E'},
                      TLostConnectionCase{"APostCommittedAtOnce", false, true, false, false, 'E'},
                      TLostConnectionCase{"APostWithAStatementBeside", false, false, false, true, 'E'},
                      TLostConnectionCase{"ADeleteAlone", false, false, false, false, 'D'},
                      TLostConnectionCase{"ADeleteCommittedAtOnce", false, true, false, true, 'D'},
                      TLostConnectionCase{"AnApplyByHand", true, false, false, false, 'A'},
                      TLostConnectionCase{"AnAutomaticApply", true, true, true, false, 'E'}),
    [](const auto& info) { return std::string(info.param.Title); });

// The statements and transactions the layer makes for itself have no name
// and no owner; when the connection dies under them their errors name the
// connection they work for, like every other error of the layer.
struct TInternalReadCase {
  const char* Title;
  std::function<void(TFIBDatabase&, TFIBTransaction&)> Read;
  // What the read needs learnt while the connection still lives.
  std::function<void(TFIBDatabase&)> Before;
};

std::ostream& operator<<(std::ostream& os, const TInternalReadCase& c) { return os << c.Title; }

class LostConnectionUnderInternalRead : public DroppedConnectionTest,
                                        public ::testing::WithParamInterface<TInternalReadCase> {};

TEST_P(LostConnectionUnderInternalRead, TheErrorNamesTheConnection) {
  // Nothing learnt before: each read goes to the server.
  RestartMetadataCaches();
  if (GetParam().Before) GetParam().Before(DB());
  if (!WriteTransaction().Active()) WriteTransaction().StartTransaction();
  Drop();
  const std::string message = MessageOf<EDatabaseError>([&] { GetParam().Read(DB(), WriteTransaction()); });
  const std::string connection = ComponentPath(&DB());
  EXPECT_EQ(message.rfind(connection + ":", 0), 0u) << message;
  EXPECT_EQ(message.find("\n:"), std::string::npos) << message;
  EXPECT_NO_THROW(DB().CloseConnection(false));
  DB().OpenConnection();
}

INSTANTIATE_TEST_SUITE_P(
    Reads, LostConnectionUnderInternalRead,
    ::testing::Values(
        TInternalReadCase{"TheRepositoryCheck",
                          [](TFIBDatabase& db, TFIBTransaction&) { RepositoryTableExists(&db, rtFieldsInfo); },
                          {}},
        TInternalReadCase{"TheRepositoryRows",
                          [](TFIBDatabase&, TFIBTransaction& transaction) {
                            TRepositoryRows rows;
                            ReadRepositoryRows(transaction, "T", rows);
                          },
                          {}},
        TInternalReadCase{"AQueryLeasedFromTheCache",
                          [](TFIBDatabase&, TFIBTransaction& transaction) {
                            TCachedQueryLease query(transaction, "select 1 from rdb$database");
                            query->ExecQuery();
                          },
                          {}},
        TInternalReadCase{"ATableDescription",
                          [](TFIBDatabase& db, TFIBTransaction&) { ListTableInfo().GetTableInfo(&db, "T", false); },
                          {}},
        TInternalReadCase{"ValidatingTheSchemaCache",
                          [](TFIBDatabase& db, TFIBTransaction&) { ListTableInfo().ValidateSchemaCache(&db, {}); },
                          [](TFIBDatabase& db) { ListTableInfo().GetTableInfo(&db, "T", false); }},
        TInternalReadCase{"ADataSetDescription",
                          [](TFIBDatabase& db, TFIBTransaction&) {
                            TpDataSetInfo info;
                            info.LoadFromDatabase(&db, 1, "fdsT");
                          },
                          {}}),
    [](const auto& info) { return std::string(info.param.Title); });

// ---- A handler that ends the transaction during an apply -------------------------------------

struct THandlerEndCase {
  std::string Title;
  // 'C' commit, 'c' commit retaining, 'R' rollback, 'r' rollback retaining.
  char End;
  // The record whose handler ends the transaction: 2, 4 or 6 (the first,
  // middle and last of the three edited; 8 follows, named "bad" when the
  // apply is to fail there).
  int At;
  bool LaterFailure;
  // The handler writes that record itself before the end (else the layer
  // writes it after).
  bool HandlerWrites;
};

std::ostream& operator<<(std::ostream& os, const THandlerEndCase& c) { return os << c.Title; }

std::vector<THandlerEndCase> HandlerEndCases() {
  std::vector<THandlerEndCase> cases;
  for (const char end : {'C', 'c', 'R', 'r'}) {
    for (const int at : {2, 4, 6}) {
      for (const bool failure : {false, true}) {
        for (const bool handlerWrites : {false, true}) {
          const char* endName = end == 'C'   ? "Commit"
                                : end == 'c' ? "CommitRetaining"
                                : end == 'R' ? "Rollback"
                                             : "RollbackRetaining";
          cases.push_back({std::string(endName) + (at == 2 ? "AtTheFirst" : at == 4 ? "AtTheMiddle" : "AtTheLast") +
                               (failure ? "ThenAFailure" : "") + (handlerWrites ? "WrittenByTheHandler" : ""),
                           end, at, failure, handlerWrites});
        }
      }
    }
  }
  return cases;
}

class HandlerEndsTheTransaction : public FailedPostTest, public ::testing::WithParamInterface<THandlerEndCase> {
 protected:
  // Edits 2, 4, 6 and 8 (8 "bad" for a later failure) under cached updates,
  // with a handler that ends the transaction once, at its record.
  TpFIBDataSet& Prepare(bool& ended) {
    const THandlerEndCase& c = GetParam();
    TpFIBDataSet& data = DataSet(true, false, false);
    data.SetAutoCommit(false);
    TFIBTransaction& transaction = WriteTransaction();
    data.OnUpdateRecord = [this, &c, &ended, &data, &transaction](TDataSet*, TUpdateKind, TUpdateAction& action) {
      action = uaApply;
      const int id = data.FieldByName("ID")->AsInteger();
      if (id != c.At || ended) return;
      ended = true;
      if (c.HandlerWrites) {
        Execute(DB(), transaction,
                "update T set NAME = '" + data.FieldByName("NAME")->AsString() + "' where ID = " + std::to_string(id));
        action = uaApplied;
      }
      switch (c.End) {
        case 'C':
          transaction.Commit();
          break;
        case 'c':
          transaction.CommitRetaining();
          break;
        case 'R':
          transaction.Rollback();
          break;
        default:
          transaction.RollbackRetaining();
          break;
      }
    };
    data.Open();
    Rename(data, {{2, "two"}, {4, "four"}, {6, "six"}, {8, c.LaterFailure ? "bad" : "eight"}});
    return data;
  }

  void Commit() {
    if (!WriteTransaction().Active()) WriteTransaction().StartTransaction();
    WriteTransaction().CommitRetaining();
  }

  // Each row's updates, as the audit counts them.
  std::vector<std::string> UpdatesPerRow() {
    std::vector<std::string> counts;
    for (const std::vector<std::string>& row : QueryRows("select ID, count(*) from AUDIT group by ID order by ID"))
      counts.push_back(row[0] + ":" + row[1]);
    return counts;
  }
};

// Whatever the handler did to the transaction: an apply that failed and is
// given up (a successful one committed) leaves on the server, after a
// commit, exactly what the dataset shows; and one applied again, the
// failing record mended, runs every change once.
TEST_P(HandlerEndsTheTransaction, TheMarksMatchTheServerAndNothingRunsTwice) {
  const THandlerEndCase& c = GetParam();
  // A rollback that took back records already written fails the apply too.
  const bool undone = (c.End == 'R' || c.End == 'r') && (c.At != 2 || c.HandlerWrites);
  for (const bool givenUp : {true, false}) {
    SCOPED_TRACE(givenUp ? "given up" : "applied again");
    bool ended = false;
    TpFIBDataSet& data = Prepare(ended);
    bool failed = false;
    try {
      data.ApplyUpdates();
    } catch (const EDatabaseError&) {
      failed = true;
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(failed, c.LaterFailure || undone);
    if (givenUp) {
      if (failed) data.CancelUpdates();
      Commit();
      if (!failed) data.CommitUpdates();
      TRows server = ServerRows();
      for (std::vector<std::string>& row : server) row.resize(2);
      EXPECT_EQ(server, Shown(data, false));
      for (const std::string& count : UpdatesPerRow()) EXPECT_EQ(count.substr(count.find(':')), ":1") << count;
    } else {
      if (c.LaterFailure) {
        ASSERT_NO_FATAL_FAILURE(Rename(data, {{8, "eight"}}));
      }
      if (failed) data.ApplyUpdates();
      Commit();
      data.CommitUpdates();
      EXPECT_FALSE(data.UpdatesPending());
      const TRows edited = RowsWith({{"2", "two", "1"}, {"4", "four", "1"}, {"6", "six", "1"}, {"8", "eight", "1"}});
      EXPECT_EQ(ServerRows(), edited);
      EXPECT_EQ(UpdatesPerRow(), (std::vector<std::string>{"2:1", "4:1", "6:1", "8:1"}));
      EXPECT_EQ(Shown(data, false), Named(edited, false));
    }
    Finish(data);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HandlerEndsTheTransaction, ::testing::ValuesIn(HandlerEndCases()),
                         [](const auto& info) { return info.param.Title; });

// ---- A program's own savepoints ---------------------------------------------------------------

// Every name the layer gave its savepoints before they held a part of their
// own: the purpose and a running number.
std::vector<std::string> NamesOfTheLayersKind() {
  std::vector<std::string> names;
  for (const char* purpose : {"POST", "DELETE", "APPLY", "RECORD_LOCK"})
    for (int n = 1; n <= 400; ++n) names.push_back("TULVO_" + std::string(purpose) + "_" + std::to_string(n));
  return names;
}

// Inside an apply: the program's savepoints, set by a handler after the
// first record was written, neither replace the layer's nor are undone in
// its place; the apply that fails later leaves nothing behind.
TEST_F(FailedPostTest, AProgramsSavepointsInsideAnApplyLeaveItAllOrNothing) {
  TpFIBDataSet& data = DataSet(true, false, false);
  data.SetAutoCommit(false);
  bool set = false;
  data.OnUpdateRecord = [&](TDataSet*, TUpdateKind, TUpdateAction& action) {
    action = uaApply;
    if (set || data.FieldByName("ID")->AsInteger() != 4) return;
    set = true;
    for (const std::string& name : NamesOfTheLayersKind()) Execute(DB(), WriteTransaction(), "savepoint " + name);
  };
  data.Open();
  ASSERT_NO_FATAL_FAILURE(Rename(data, {{2, "two"}, {4, "four"}, {8, "bad"}}));
  EXPECT_THROW(data.ApplyUpdates(), EDatabaseError);
  EXPECT_TRUE(set);
  data.CancelUpdates();
  WriteTransaction().CommitRetaining();
  EXPECT_EQ(ServerRows(), RowsWith({}));
  EXPECT_EQ(ServerAudit(), TRows{});
  data.Close();
  WriteTransaction().Rollback();
}

// Outside one: posts and deletes that set savepoints of their own leave
// every one of the program's in place.
TEST_F(FailedPostTest, AProgramsSavepointsOutsideTheLayersStayInPlace) {
  TpFIBDataSet& data = NewDataSet({"select ID, NAME, CNT from T order by ID"}, "fdsT", &WriteTransaction());
  data.UpdateSQL().SetText("update T set NAME = ?NAME where ID = ?OLD_ID");
  data.DeleteSQL().SetText("delete from T where ID = ?OLD_ID");
  data.RefreshSQL().SetText("select ID, NAME, CNT from T where ID = ?ID");
  AddDetailStatement(data, ukDelete, "execute procedure P_REFUSE ?OLD_NAME", true, true);
  data.Open();
  const std::vector<std::string> names = NamesOfTheLayersKind();
  for (const std::string& name : names) Execute(DB(), WriteTransaction(), "savepoint " + name);
  ASSERT_NO_FATAL_FAILURE(Rename(data, {{2, "two"}}));
  ASSERT_TRUE(data.Locate("ID", Variant(3), {}));
  data.Delete();
  // Each is there to go back to, the latest first.
  for (auto name = names.rbegin(); name != names.rend(); ++name)
    EXPECT_NO_THROW(Execute(DB(), WriteTransaction(), "rollback to savepoint " + *name)) << *name;
  EXPECT_EQ(Query(DB(), WriteTransaction(), "select count(*) from T where NAME = 'two' or ID = 3"), 1);
  data.Close();
  WriteTransaction().Rollback();
}

}  // namespace
