#include "dbaccess/statement/savepoint.h"

#include <ibase.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>

#include "dbaccess/client/client_api.h"
#include "dbaccess/client/errors.h"
#include "dbaccess/client/status_vector.h"
#include "dbaccess/connection/database.h"
#include "dbaccess/connection/fib_base.h"
#include "dbaccess/connection/transaction.h"
#include "dbaccess/trace/trace_hooks.h"
#include "framework/core/component/component.h"

namespace {

std::atomic<std::uint64_t> SavepointsSet{0};

// 48 bits drawn once per process. Together with the prefix and the running
// number the name stays within the 31 characters every server version
// takes for an identifier.
const std::string& ProcessPart() {
  static const std::string part = [] {
    std::random_device device;
    std::uint64_t bits = (std::uint64_t{device()} << 32) ^ device();
    bits ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char text[16];
    std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(bits & 0xFFFFFFFFFFFFull));
    return std::string(text);
  }();
  return part;
}

std::string NextName() {
  char number[24];
  std::snprintf(number, sizeof number, "%llX", static_cast<unsigned long long>(++SavepointsSet));
  return "TULVO_" + ProcessPart() + "_" + number;
}

}  // namespace

TSavepoint::TSavepoint(TFIBDatabase* database, TFIBTransaction& transaction, TComponent* sender)
    : FDatabase(database), FTransaction(transaction), FSender(sender), FName(NextName()) {
  Set();
}

TSavepoint::~TSavepoint() {
  FLink.reset();
  if (!Held()) return;
  // Only a scope left by an error gets here, and that error is the one the
  // caller hears; an undo that fails as well (the connection gone) has
  // nothing to add to it.
  try {
    RollBack();
  } catch (...) {
  }
}

bool TSavepoint::Held() const {
  return FSet && !FDone && FTransaction.Active() && FTransaction.EndCount() == FEndCount;
}

void TSavepoint::Set() {
  FEndCount = FTransaction.EndCount();
  Run("SAVEPOINT " + FName);
  FSet = true;
  TraceSavepoint(FTransaction, FName, TSavepointTraceOperation::Set);
}

void TSavepoint::RollBack() {
  if (!Held()) return;
  Run("ROLLBACK TO SAVEPOINT " + FName);
  FDone = true;
  TraceSavepoint(FTransaction, FName, TSavepointTraceOperation::RollBackTo);
  Run("RELEASE SAVEPOINT " + FName + " ONLY");
}

void TSavepoint::Keep() {
  FLink.reset();
  if (!Held()) return;
  // A release that fails leaves the scope to undo the work on its way out:
  // the caller hears of a failure, and nothing of it may stay.
  Run("RELEASE SAVEPOINT " + FName + " ONLY");
  FDone = true;
  TraceSavepoint(FTransaction, FName, TSavepointTraceOperation::Release);
}

void TSavepoint::Run(const std::string& text) {
  const TStatusWord result = FTransaction.ClientCall(
      ClientAPI().isc_dsql_execute_immediate(StatusVector(), FDatabase->HandleAddress(),
                                             FTransaction.HandleAddress(), 0, text.c_str(),
                                             static_cast<unsigned short>(FDatabase->SQLDialect()), nullptr),
      false);
  if (result > 0) RaiseStatusError(FSender);
}

// ---- Following the transaction's ends ------------------------------------------------------

void TSavepoint::FollowEnds() {
  if (FLink) return;
  FLink = std::make_unique<TFIBBase>(FSender);
  FLink->SetDatabase(FDatabase);
  FLink->SetTransaction(&FTransaction);
  FLink->OnTransactionEnding = [this](TObject*) { TransactionEnding(); };
  FLink->OnTransactionEnded = [this](TObject*) { TransactionEnded(); };
  FLink->OnTransactionStarted = [this](TObject*) { TransactionStarted(); };
}

void TSavepoint::StopFollowingEnds() { FLink.reset(); }

std::vector<bool> TSavepoint::TakeEnds() {
  if (FRenewFailure) {
    const std::exception_ptr failure = FRenewFailure;
    FRenewFailure = nullptr;
    std::rethrow_exception(failure);
  }
  std::vector<bool> ends;
  ends.swap(FEnds);
  return ends;
}

void TSavepoint::TransactionEnding() {
  // A lost connection ends the transaction as a commit no server made.
  FEndingLost = FTransaction.HandleReleased();
}

void TSavepoint::TransactionEnded() {
  const TTransactionState state = FTransaction.TransactionState();
  FEnds.push_back(!FEndingLost && (state == tsDoCommit || state == tsDoCommitRetaining));
  FEndingLost = false;
  FSet = false;
  if (!FDone && FTransaction.Active()) TransactionStarted();
}

void TSavepoint::TransactionStarted() {
  if (FDone || FSet || FRenewFailure) return;
  // Raised out of here it would fail the commit or start that already took
  // place; the apply hears of it at its next look at the ends.
  try {
    Set();
  } catch (...) {
    FRenewFailure = std::current_exception();
  }
}
