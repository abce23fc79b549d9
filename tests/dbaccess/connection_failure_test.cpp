// The connection and the transaction when the client library fails calls on
// purpose (the fake client), for the failures a real engine will not stage.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbaccess/connection/database.h"
#include "dbaccess/client/errors.h"
#include "dbaccess/connection/fib_base.h"
#include "dbaccess/connection/transaction.h"
#include "dbaccess/statement/savepoint.h"
#include "tests/dbaccess/fake_client.h"
#include "tests/support/raised.h"

namespace {

// The one server error code used for every failure staged below.
constexpr ISC_STATUS LockConflict = isc_lock_conflict;

class ConnectionFailureTest : public FakeConnectionTest {
 protected:
  // Each test runs on a connection bound to the full fake client.
  void SetUp() override { Connect(FakeClientFull); }

  // Clears every staged failure of the ending calls first, so that the base teardown can commit,
  // roll back and detach without one of them failing.
  void TearDown() override {
    Fake().Fail("isc_commit_transaction", 0);
    Fake().Fail("isc_rollback_transaction", 0);
    Fake().Fail("isc_detach_database", 0);
    FakeConnectionTest::TearDown();
  }
};

// The states the links see in the two end hooks.
struct TStateLog {
  // Link is a component with no owner, attached to the transaction. Each hook appends the
  // transaction's state at that moment, so Seen lists the hooks in the order they fired.
  explicit TStateLog(TFIBTransaction& transaction) : Link(nullptr) {
    Link.SetTransaction(&transaction);
    Link.OnTransactionEnding = [this, &transaction](TObject*) {
      Seen.push_back("ending " + std::to_string(transaction.TransactionState()));
    };
    Link.OnTransactionEnded = [this, &transaction](TObject*) {
      Seen.push_back("ended " + std::to_string(transaction.TransactionState()));
    };
  }
  TFIBBase Link;
  std::vector<std::string> Seen;
};

// A forced commit whose commit call fails falls back to a single rollback call and clears the
// handle. Only then does it raise the commit's error, with the transaction as its sender.
TEST_F(ConnectionFailureTest, ForcedCommitThatFailsIsReportedAsRollback) {
  TStateLog log(TR());
  TR().StartTransaction();
  Fake().Fail("isc_commit_transaction", LockConflict);
  try {
    TR().EndTransaction(TACommit, true);
    ADD_FAILURE() << "a failed commit passed for a commit";
  } catch (const EFIBInterBaseError& e) {
    EXPECT_EQ(e.ServerErrorCode(), LockConflict);
    EXPECT_EQ(e.ErrorSender(), &TR());
    // The error comes after the clean-up.
    EXPECT_FALSE(TR().Active());
  }
  EXPECT_EQ(TR().TransactionState(), tsInactive);
  EXPECT_EQ(TR().Handle(), 0u);
  EXPECT_EQ(Fake().Calls("isc_rollback_transaction"), 1);
  // The numbers are the TransactionState values seen in each hook: the ending hook fires before
  // the rollback, the ended hook after it.
  EXPECT_EQ(log.Seen, (std::vector<std::string>{"ending 4", "ended 2"}));
}

// An unforced Commit that fails raises and keeps the transaction active, and only the ending hook
// fires. Once the failure is cleared, the same transaction commits.
TEST_F(ConnectionFailureTest, FailedCommitLeavesTheTransactionActive) {
  TStateLog log(TR());
  TR().StartTransaction();
  Fake().Fail("isc_commit_transaction", LockConflict);
  EXPECT_THROW(TR().Commit(), EFIBInterBaseError);
  EXPECT_TRUE(TR().Active());
  EXPECT_EQ(TR().TransactionState(), tsActive);
  EXPECT_EQ(log.Seen, (std::vector<std::string>{"ending 4"}));

  Fake().Fail("isc_commit_transaction", 0);
  TR().Commit();
  EXPECT_FALSE(TR().Active());
}

// A forced rollback swallows its failure and still ends the transaction. The rollback entry point
// is reached twice.
TEST_F(ConnectionFailureTest, ForcedRollbackThatFailsStillEndsQuietly) {
  TR().StartTransaction();
  Fake().Fail("isc_rollback_transaction", LockConflict);
  TR().EndTransaction(TARollback, true);
  EXPECT_FALSE(TR().Active());
  EXPECT_EQ(Fake().Calls("isc_rollback_transaction"), 2);
}

// A failed start leaves no handle and no active state, so a later start begins from scratch.
TEST_F(ConnectionFailureTest, FailedStartLeavesTheTransactionInactive) {
  Fake().Fail("isc_start_multiple", LockConflict);
  EXPECT_THROW(TR().StartTransaction(), EFIBInterBaseError);
  EXPECT_FALSE(TR().Active());
  EXPECT_EQ(TR().Handle(), 0u);
  Fake().Fail("isc_start_multiple", 0);
  TR().StartTransaction();
  EXPECT_TRUE(TR().Active());
  TR().Commit();
}

// With a commit timeout action, closing ends the transaction by force, which rolls it back. The
// commit's failure still aborts the close, and the database stays connected until a forced
// CloseConnection.
TEST_F(ConnectionFailureTest, ClosingWithAFailingCommitStopsUnlessForced) {
  TR().SetTimeoutAction(TACommit);
  TR().StartTransaction();
  Fake().Fail("isc_commit_transaction", LockConflict);
  // The transaction's end is always forced: it is rolled back, and the
  // failure of its commit stops the normal close.
  EXPECT_THROW(DB().SetConnected(false), EFIBInterBaseError);
  EXPECT_FALSE(TR().Active());
  EXPECT_TRUE(DB().Connected());

  TR().StartTransaction();
  DB().CloseConnection(true);
  EXPECT_FALSE(TR().Active());
  EXPECT_FALSE(DB().Connected());
}

// An unforced close whose detach fails raises, with a message that starts with the database's
// component path, and keeps the connection. A forced close clears the handle.
TEST_F(ConnectionFailureTest, FailedDetachKeepsTheConnectionUnlessForced) {
  Fake().Fail("isc_detach_database", LockConflict);
  const std::string message = MessageOf<EFIBInterBaseError>([&] { DB().CloseConnection(false); });
  EXPECT_EQ(message.rfind("MainForm.DB:\r\n", 0), 0u) << message;
  EXPECT_TRUE(DB().Connected());

  DB().CloseConnection(true);
  EXPECT_FALSE(DB().Connected());
  EXPECT_EQ(DB().Handle(), 0u);
}

// Once the handle is marked released, the timeout action reads as rollback and Commit is refused
// with the transaction left active. Rollback ends it without calling the server and clears the
// released flag.
TEST_F(ConnectionFailureTest, ReleasedHandleEndsWithoutTheServer) {
  TR().StartTransaction();
  TR().SetHandleReleased(true);
  EXPECT_EQ(TR().TimeoutAction(), TARollback);
  EXPECT_EQ(RaisedBy<EFIBClientError>([&] { TR().Commit(); }).Code, ceCantEndSharedTransaction)
      << "ended a shared transaction by another action";
  EXPECT_TRUE(TR().Active());
  TR().Rollback();
  EXPECT_FALSE(TR().Active());
  EXPECT_FALSE(TR().HandleReleased());
  EXPECT_EQ(Fake().Calls("isc_rollback_transaction"), 0);
}

TEST_F(ConnectionFailureTest, ClientCallRaisesOnlyWhenAsked) {
  Fake().Fail("isc_commit_retaining", LockConflict);
  TR().StartTransaction();
  // Given a status code and false, ClientCall returns the code unchanged instead of raising.
  EXPECT_EQ(DB().ClientCall(LockConflict, false), LockConflict);
  EXPECT_THROW(TR().CommitRetaining(), EFIBInterBaseError);
  EXPECT_TRUE(TR().Active());
  EXPECT_EQ(TR().TransactionState(), tsActive);
  TR().Rollback();
}

// The layer's savepoints go to the server as they are, with nothing
// prepared, and a failure of theirs (the connection gone under the first
// statement of a post) names the component they work for, as the errors of
// its own statements do.
TEST_F(ConnectionFailureTest, ASavepointThatFailsNamesTheComponentItWorksFor) {
  TComponent owner(nullptr);
  owner.SetName("MainForm");
  auto* data = new TComponent(&owner);  // owned by owner
  data->SetName("fdsT");
  TR().StartTransaction();
  {
    // The savepoint's whole life, set and then kept, takes two immediate executions and no
    // prepared or allocated statement.
    TSavepoint savepoint(&DB(), TR(), data);
    savepoint.Keep();
  }
  EXPECT_EQ(Fake().Calls("isc_dsql_execute_immediate"), 2);
  EXPECT_EQ(Fake().Calls("isc_dsql_prepare"), 0);
  EXPECT_EQ(Fake().Calls("isc_dsql_alloc_statement2"), 0);

  // With immediate execution failing, the constructor itself raises. The error names data as its
  // sender, and its message starts with the owner's and data's names.
  Fake().Fail("isc_dsql_execute_immediate", isc_network_error);
  try {
    TSavepoint savepoint(&DB(), TR(), data);
    ADD_FAILURE() << "a savepoint was set on a connection that is gone";
  } catch (const EFIBInterBaseError& e) {
    EXPECT_EQ(e.ErrorSender(), data);
    EXPECT_EQ(e.Message().rfind("MainForm.fdsT:\r\n", 0), 0u) << e.Message();
    EXPECT_EQ(e.ServerErrorCode(), isc_network_error);
  }
  // The failure is cleared before the rollback and the teardown.
  Fake().Fail("isc_dsql_execute_immediate", 0);
  TR().Rollback();
}

class OldClientTest : public ConnectionFailureTest {
 protected:
  // The older fake client, whose later entry points raise on use.
  void SetUp() override { Connect(FakeClientVersion5); }
};

// RollbackRetaining raises a missing function client error and leaves the transaction active and
// in its state, so an ordinary rollback can still end it.
TEST_F(OldClientTest, RollbackRetainingNeedsANewerClient) {
  TR().StartTransaction();
  EXPECT_EQ(RaisedBy<EFIBClientError>([&] { TR().RollbackRetaining(); }).Code, ceClientFunctionMissing)
      << "rolled back retaining on an old client";
  EXPECT_TRUE(TR().Active());
  EXPECT_EQ(TR().TransactionState(), tsActive);
  TR().Rollback();
}

}  // namespace
