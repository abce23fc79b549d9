/*
 * Tests the extended statement's execution events and the text-blob helpers against a live
 * connection. The first fixture builds a PEOPLE table holding one row, then opens a database and a
 * transaction. It wires BeforeExecute and AfterExecute to append to Log, so each test can read
 * which events ran and in what order. Per-test OnExecuteError handlers choose fail, retry or
 * abort, and Count shows whether a failed insert left a row behind. The second fixture builds a
 * NOTES table with text, binary and null text blobs, and passes an unexecuted select to
 * ReadTextBlobField and TextBlobFieldValue.
 */
#include "dbaccess/statement/query_ext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbaccess/client/errors.h"
#include "framework/core/base/exceptions.h"
#include "framework/core/component/strings.h"
#include "framework/core/text/text.h"
#include "tests/dbaccess/connection_fixture.h"
#include "tests/support/raised.h"

namespace {

class ExecutionEventsTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    // NAME holds at most five characters, which the retry test uses to provoke a string
    // truncation.
    ExecuteSQL("create table PEOPLE (ID integer not null primary key, NAME varchar(5))");
    // Row 1 is the key that SetDuplicate clashes with.
    ExecuteSQL("insert into PEOPLE values (1, 'Ann')");
    FDatabase = &NewDatabase("Db");
    FDatabase->OpenConnection();
    FTransaction = &NewTransaction("Tr", FDatabase);
    FTransaction->StartTransaction();
    FQuery = new TpFIBQuery(&Form());  // owned by the form
    FQuery->SetName("Insert");
    FQuery->SetDatabase(FDatabase);
    FQuery->SetTransaction(FTransaction);
    FQuery->SQL().SetText("insert into PEOPLE (ID, NAME) values (:ID, :NAME)");
    // The handlers capture this, so Log records each event in the order it fired; tests compare it
    // with whole expected sequences.
    FQuery->BeforeExecute = [this](TObject*) { Log.push_back("before"); };
    FQuery->AfterExecute = [this](TObject*) { Log.push_back("after"); };
  }

  TpFIBQuery& Query() { return *FQuery; }
  TFIBTransaction& Transaction() { return *FTransaction; }
  // Parameters that break the primary key.
  void SetDuplicate() {
    Query().ParamByName("ID").SetAsInteger(1);
    Query().ParamByName("NAME").SetAsString("Bob");
  }
  // Count runs through the base class's Query overload on the fixture's connection, not through
  // the statement under test. The using declaration keeps that overload visible beside the
  // zero-argument Query.
  std::int64_t Count() { return Query(*FDatabase, *FTransaction, "select count(*) from PEOPLE"); }
  using ConnectionTest::Query;

  std::vector<std::string> Log;

 private:
  // Set in SetUp and valid only after it; the objects themselves come from the base fixture and
  // the form.
  TFIBDatabase* FDatabase = nullptr;
  TFIBTransaction* FTransaction = nullptr;
  TpFIBQuery* FQuery = nullptr;
};

// The SQL codes of the two failures the tests provoke.
constexpr int DuplicateKey = -803;
constexpr int StringTruncation = -303;

TEST_F(ExecutionEventsTest, EventsSurroundASuccessfulExecution) {
  Query().ParamByName("ID").SetAsInteger(2);
  Query().ParamByName("NAME").SetAsString("Bob");
  Query().ExecQuery();
  EXPECT_EQ(Log, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(Count(), 2);
}

// With no OnExecuteError handler the server error reaches the caller with its code, and only
// BeforeExecute has run.
TEST_F(ExecutionEventsTest, WithoutAHandlerTheErrorPropagatesAndAfterExecuteIsNotRaised) {
  SetDuplicate();
  EXPECT_EQ(RaisedBy<EFIBInterBaseError>([&] { Query().ExecQuery(); }).Code, DuplicateKey)
      << "the duplicate was inserted";
  EXPECT_EQ(Log, (std::vector<std::string>{"before"}));
}

// Each call of the handler starts with daFail. The first call changes the parameters and asks for
// a retry; the second leaves daFail, so the second error is raised. BeforeExecute fires only once
// across both runs.
TEST_F(ExecutionEventsTest, RetryThenFailRunsTwiceAndRaisesTheSecondError) {
  SetDuplicate();
  std::vector<int> seen;
  Query().OnExecuteError = [&](TpFIBQuery* query, EFIBError& e, TDataAction& action) {
    EXPECT_EQ(query, &Query());
    EXPECT_EQ(action, daFail);
    seen.push_back(e.SQLCode());
    if (seen.size() == 1) {
      // A new key, but a name too long for the column: the next run fails
      // otherwise.
      query->ParamByName("ID").SetAsInteger(3);
      // Eleven characters against the five allowed for NAME make the retried run fail with a
      // truncation.
      query->ParamByName("NAME").SetAsString("Christopher");
      action = daRetry;
    }
  };
  EXPECT_EQ(RaisedBy<EFIBError>([&] { Query().ExecQuery(); }).Code, StringTruncation)
      << "the second run succeeded";
  EXPECT_EQ(seen, (std::vector<int>{DuplicateKey, StringTruncation}));
  EXPECT_EQ(Log, (std::vector<std::string>{"before"}));
  // Neither run stored a row, so only Ann remains.
  EXPECT_EQ(Count(), 1);
}

TEST_F(ExecutionEventsTest, RetryAfterARepairSucceedsAndRaisesAfterExecuteOnce) {
  SetDuplicate();
  int calls = 0;
  // ID 4 is free, so the single retry succeeds. The handler then runs once, AfterExecute fires
  // once, and the table holds two rows.
  Query().OnExecuteError = [&](TpFIBQuery* query, EFIBError&, TDataAction& action) {
    ++calls;
    query->ParamByName("ID").SetAsInteger(4);
    action = daRetry;
  };
  Query().ExecQuery();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Log, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(Count(), 2);
}

TEST_F(ExecutionEventsTest, AbortEndsSilently) {
  SetDuplicate();
  // daAbort replaces the server error with EAbort, and AfterExecute is still not raised.
  Query().OnExecuteError = [](TpFIBQuery*, EFIBError&, TDataAction& action) { action = daAbort; };
  EXPECT_THROW(Query().ExecQuery(), EAbort);
  EXPECT_EQ(Log, (std::vector<std::string>{"before"}));
}

// SetAbout is accepted but has no effect: About keeps reporting its own non-empty text.
TEST_F(ExecutionEventsTest, AboutCannotBeChanged) {
  const std::string about = Query().About();
  EXPECT_FALSE(about.empty());
  Query().SetAbout("something else");
  EXPECT_EQ(Query().About(), about);
}

// ---- Text blobs -------------------------------------------------------------------------

class TextBlobFieldTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    // MEMO is a text blob, DATA a binary blob, and EMPTY_MEMO a text blob that the insert leaves
    // null.
    ExecuteSQL(
        "create table NOTES (ID integer, MEMO blob sub_type 1, DATA blob sub_type 0, EMPTY_MEMO blob "
        "sub_type 1)");
    // The CR LF pair in MEMO is what splits it into two list lines.
    ExecuteSQL(
        "insert into NOTES (ID, MEMO, DATA) values (1, 'first line' || ascii_char(13) || ascii_char(10) || "
        "'second line', 'bytes')");
    FDatabase = &NewDatabase("Db");
    FDatabase->OpenConnection();
    FTransaction = &NewTransaction("Tr", FDatabase);
    FTransaction->StartTransaction();
    FQuery = new TFIBQuery(&Form());  // owned by the form
    FQuery->SetDatabase(FDatabase);
    FQuery->SetTransaction(FTransaction);
    FQuery->SQL().SetText("select ID, MEMO, DATA, EMPTY_MEMO from NOTES");
  }
  TFIBQuery& Query() { return *FQuery; }

 private:
  TFIBDatabase* FDatabase = nullptr;
  TFIBTransaction* FTransaction = nullptr;
  TFIBQuery* FQuery = nullptr;
};

TEST_F(TextBlobFieldTest, ATextBlobOfTheCurrentRowLoadsIntoTheList) {
  Query().ExecQuery();
  TStringList list;
  list.Add("left over");
  // The list's earlier line is replaced, not appended to, so exactly two lines remain.
  ASSERT_TRUE(ReadTextBlobField(Query(), "MEMO", &list));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(0), "first line");
  EXPECT_EQ(list.Strings(1), "second line");
  // TextBlobFieldValue returns the whole text with the CR LF kept.
  EXPECT_EQ(TextBlobFieldValue(Query(), "MEMO"), "first line\r\nsecond line");
  // A null text blob still gives true, and the list is left empty.
  ASSERT_TRUE(ReadTextBlobField(Query(), "EMPTY_MEMO", &list));
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(TextBlobFieldTest, OtherColumnsAndAClosedQueryGiveFalseAndLeaveTheList) {
  TStringList list;
  list.Add("kept");
  // False comes from a closed query, a binary blob, a non-blob column, an unknown name and a null
  // list. Every case leaves the list holding its one line, and TextBlobFieldValue returns an empty
  // string for the columns.
  EXPECT_FALSE(ReadTextBlobField(Query(), "MEMO", &list));  // no cursor
  Query().ExecQuery();
  for (const char* column : {"DATA", "ID", "MISSING"}) {
    EXPECT_FALSE(ReadTextBlobField(Query(), column, &list)) << column;
    EXPECT_EQ(TextBlobFieldValue(Query(), column), "") << column;
  }
  EXPECT_FALSE(ReadTextBlobField(Query(), "MEMO", nullptr));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Strings(0), "kept");
}

}  // namespace
