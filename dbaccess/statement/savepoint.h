#pragma once
// A savepoint of one transaction on one connection, as a scope for the
// layer's own work that must be all or nothing: what runs in the
// transaction while the scope is open is undone when the scope ends without
// `Keep` (a failure on the way out of it), leaving the transaction's
// earlier work as it was.
//
// Held on the stack by the bracket that opens it, so scopes nest. Each is
// named afresh, and every name holds a part drawn at random once per
// process: a program's own savepoints, whatever it calls them, can neither
// take the place of one of these nor be replaced by one.
//
// The three statements go to the server as they are (no statement handle,
// nothing prepared on the client's side): they cost one call each. Their
// errors carry the name of the component the scope works for.
//
// An end of the transaction inside the scope (an automatic commit) takes the
// savepoint with it: the scope then has nothing left to keep or undo. A scope
// that follows the ends (`FollowEnds`, for an apply whose handlers may end
// the transaction) notes each end, commit or rollback, and sets itself again
// at once in the transaction that goes on (or at its next start), so that
// what comes after the end stands or falls with the rest of the scope.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class TComponent;
class TFIBBase;
class TFIBDatabase;
class TFIBTransaction;

class TSavepoint {
 public:
  // Sets the savepoint in the active transaction; the server's error
  // propagates, naming the sender (the dataset the scope works for).
  TSavepoint(TFIBDatabase* database, TFIBTransaction& transaction, TComponent* sender);
  // Rolls back to the savepoint and releases it, unless kept.
  ~TSavepoint();
  TSavepoint(const TSavepoint&) = delete;
  TSavepoint& operator=(const TSavepoint&) = delete;

  const std::string& Name() const { return FName; }
  // Undoes what was done since the savepoint was set, and releases it.
  void RollBack();
  // Releases the savepoint: what was done since stays in the transaction.
  void Keep();

  // From now on every end of the transaction is noted, and the savepoint is
  // set again after it; `StopFollowingEnds` ends that (before an end the
  // scope itself asks for, such as an automatic commit).
  void FollowEnds();
  void StopFollowingEnds();
  // The ends noted since the last call, oldest first: true for a commit,
  // false for a rollback (and for a connection that was lost). When the
  // savepoint could not be set again after an end, that error is raised.
  std::vector<bool> TakeEnds();

 private:
  // Still set: neither kept nor undone, and the transaction has not ended.
  bool Held() const;
  void Set();
  void Run(const std::string& text);
  void TransactionEnding();
  void TransactionEnded();
  void TransactionStarted();

  TFIBDatabase* FDatabase;
  TFIBTransaction& FTransaction;
  TComponent* FSender;
  std::string FName;
  std::uint64_t FEndCount = 0;
  bool FSet = false;
  bool FDone = false;
  std::unique_ptr<TFIBBase> FLink;
  bool FEndingLost = false;
  std::vector<bool> FEnds;
  std::exception_ptr FRenewFailure;
};
