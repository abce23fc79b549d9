#include "dbaccess/statement/savepoint.h"

#include <atomic>

#include "dbaccess/connection/transaction.h"

namespace {

std::atomic<std::uint64_t> SavepointsSet{0};

}  // namespace

TSavepoint::TSavepoint(TFIBDatabase* database, TFIBTransaction& transaction, std::string_view purpose)
    : FTransaction(transaction),
      FName("TULVO_" + std::string(purpose) + "_" + std::to_string(++SavepointsSet)),
      FEndCount(transaction.EndCount()) {
  FQuery.SetDatabase(database);
  FQuery.SetTransaction(&transaction);
  FQuery.SetParamCheck(false);
  Run("SAVEPOINT " + FName);
}

TSavepoint::~TSavepoint() {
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
  return !FDone && FTransaction.Active() && FTransaction.EndCount() == FEndCount;
}

void TSavepoint::RollBack() {
  if (!Held()) return;
  Run("ROLLBACK TO SAVEPOINT " + FName);
  FDone = true;
  Run("RELEASE SAVEPOINT " + FName + " ONLY");
}

void TSavepoint::Keep() {
  if (!Held()) return;
  // A release that fails leaves the scope to undo the work on its way out:
  // the caller hears of a failure, and nothing of it may stay.
  Run("RELEASE SAVEPOINT " + FName + " ONLY");
  FDone = true;
}

void TSavepoint::Run(const std::string& text) {
  FQuery.SQL().SetText(text);
  FQuery.ExecQuery();
}
