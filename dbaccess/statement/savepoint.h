#pragma once
// A savepoint of one transaction on one connection, as a scope for the
// layer's own work that must be all or nothing: what runs in the
// transaction while the scope is open is undone when the scope ends without
// `Keep` (a failure on the way out of it), leaving the transaction's
// earlier work as it was. Each is named afresh, so scopes nest.
//
// Held on the stack by the bracket that opens it. An end of the transaction
// inside the scope (an automatic commit) takes the savepoint with it: the
// scope then has nothing left to keep or undo.

#include <cstdint>
#include <string>
#include <string_view>

#include "dbaccess/statement/query.h"

class TFIBDatabase;
class TFIBTransaction;

class TSavepoint {
 public:
  // Sets the savepoint in the active transaction; the server's error
  // propagates.
  TSavepoint(TFIBDatabase* database, TFIBTransaction& transaction, std::string_view purpose);
  // Rolls back to the savepoint and releases it, unless kept.
  ~TSavepoint();
  TSavepoint(const TSavepoint&) = delete;
  TSavepoint& operator=(const TSavepoint&) = delete;

  const std::string& Name() const { return FName; }
  // Undoes what was done since the savepoint was set, and releases it.
  void RollBack();
  // Releases the savepoint: what was done since stays in the transaction.
  void Keep();

 private:
  // Still set: neither kept nor undone, and the transaction has not ended.
  bool Held() const;
  void Run(const std::string& text);

  TFIBTransaction& FTransaction;
  TFIBQuery FQuery{nullptr};
  std::string FName;
  std::uint64_t FEndCount = 0;
  bool FDone = false;
};
