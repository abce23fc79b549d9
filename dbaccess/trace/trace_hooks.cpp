#include "dbaccess/trace/trace_hooks.h"

#include <cstdint>
#include <exception>

#include "dbaccess/connection/database.h"
#include "dbaccess/client/errors.h"
#include "dbaccess/trace/sql_monitor.h"
#include "dbaccess/connection/transaction.h"

namespace {

using TTransactionTrace = void (TFIBSQLMonitorHook::*)(std::string_view, std::int64_t, bool) noexcept;

// Creating the hook on first use can only fail for want of memory.
TFIBSQLMonitorHook* Hook() noexcept {
  try {
    return MonitorHook();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The hook that takes a message of the transaction, with the transaction's
// number; nullptr when no such message is sent. The number costs a server
// call: asked only for a message that is sent.
TFIBSQLMonitorHook* TransactionHook(TFIBTransaction& transaction, std::int64_t& number) noexcept {
  TFIBSQLMonitorHook* hook = Hook();
  if (!hook || !transaction.DefaultDatabase()) return nullptr;
  try {
    if (!hook->Admits(TTraceKind::Transaction)) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  number = 0;
  try {
    number = transaction.TransactionNumber();
  } catch (const EFIBError&) {
    // The message goes out with 0 rather than fail what it reports.
  }
  return hook;
}

void TraceTransaction(TFIBTransaction& transaction, TTransactionTrace trace) noexcept {
  std::int64_t number = 0;
  if (TFIBSQLMonitorHook* hook = TransactionHook(transaction, number)) (hook->*trace)(transaction.Name(), number, true);
}

}  // namespace

void TraceConnect(TFIBDatabase& database) noexcept {
  if (TFIBSQLMonitorHook* hook = Hook()) hook->TraceConnect(database.Name());
}

void TraceDisconnect(TFIBDatabase& database) noexcept {
  if (TFIBSQLMonitorHook* hook = Hook()) hook->TraceDisconnect(database.Name());
}

void TraceStartTransaction(TFIBTransaction& transaction) noexcept {
  TraceTransaction(transaction, &TFIBSQLMonitorHook::TraceStartTransaction);
}

void TraceCommit(TFIBTransaction& transaction) noexcept {
  TraceTransaction(transaction, &TFIBSQLMonitorHook::TraceCommit);
}

void TraceCommitRetaining(TFIBTransaction& transaction) noexcept {
  TraceTransaction(transaction, &TFIBSQLMonitorHook::TraceCommitRetaining);
}

void TraceRollback(TFIBTransaction& transaction) noexcept {
  TraceTransaction(transaction, &TFIBSQLMonitorHook::TraceRollback);
}

void TraceRollbackRetaining(TFIBTransaction& transaction) noexcept {
  TraceTransaction(transaction, &TFIBSQLMonitorHook::TraceRollbackRetaining);
}

void TraceSavepoint(TFIBTransaction& transaction, std::string_view savepoint,
                    TSavepointTraceOperation operation) noexcept {
  std::int64_t number = 0;
  if (TFIBSQLMonitorHook* hook = TransactionHook(transaction, number))
    hook->TraceSavepoint(transaction.Name(), number, true, savepoint, operation);
}
