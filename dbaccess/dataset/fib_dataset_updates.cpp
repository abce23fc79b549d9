// TFIBCustomDataSet: cached updates. With CachedUpdates a post or delete
// changes only the record cache: the record's status says what happened
// (modified, inserted, deleted, un-inserted) and the cache's log keeps the
// version each record had before its first change. Applying runs the modify
// statements for the changed records; committing makes the changes the
// records' state and clears the log; cancelling and reverting put the
// logged versions back.

#include <cstring>
#include <utility>
#include <vector>

#include "dbaccess/cache/records_cache.h"
#include "dbaccess/client/errors.h"
#include "dbaccess/dataset/fib_dataset.h"
#include "dbaccess/statement/query.h"
#include "dbaccess/statement/savepoint.h"

namespace {

[[noreturn]] void RaiseUserAbort(const TFIBCustomDataSet& dataSet) {
  const TComponent* owner = dataSet.Owner();
  const std::string ownerPath = owner != nullptr ? ComponentPath(owner) + "." : std::string();
  throw EAbort("User abort apply updates for " + ownerPath + " " + dataSet.Name());
}

// A cached record whose change the server now holds: false when it had
// none pending.
bool MarkRecordApplied(char* record) {
  switch (static_cast<TCachedUpdateStatus>(record[0])) {
    case cusModified:
    case cusInserted:
      record[0] = static_cast<char>(cusUnmodified);
      return true;
    case cusDeleted:
      record[0] = static_cast<char>(cusDeletedApplied);
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- Reverting -------------------------------------------------------------------------------

void TFIBCustomDataSet::RevertRecord() {
  CheckOpen(" revert record ");
  CheckBrowseMode();
  if (IsEmpty()) return;
  RevertRecord(RecordIndexOf(ActiveBuffer()), false);
  UpdateCursorPos();
  Resync(TResyncMode{});
}

void TFIBCustomDataSet::RevertRecord(int recordIndex, bool alsoUninserted) {
  if (!FCache || !IsHeld(recordIndex)) return;
  const int number = CacheSlot(recordIndex) + 1;
  const auto status = static_cast<TCachedUpdateStatus>(FCache->RecordPointer(number)[0]);
  TCachedUpdateStatus reverted = cusUnmodified;
  switch (status) {
    case cusInserted:
      reverted = cusUninserted;
      ++FDeletedCount;
      break;
    case cusDeleted:
      reverted = cusUnmodified;
      --FDeletedCount;
      break;
    case cusUninserted:
      if (alsoUninserted) {
        reverted = cusInserted;
        --FDeletedCount;
        // The record is pending once again, as once before its deletion.
        ++FPendingUpdateCount;
      } else {
        reverted = cusUninserted;
      }
      break;
    case cusModified:
      reverted = cusUnmodified;
      break;
    default:
      reverted = status;
      break;
  }
  // The logged version comes back with the status the revert gives it (the
  // log holds the status of the time it was taken).
  TRecordBuffer old = OldVersionBuffer(recordIndex);
  old[5] = static_cast<std::byte>(reverted);
  FCache->WriteRecord(number, reinterpret_cast<const char*>(old), false);
  if (FScratchIndex == recordIndex) FScratchIndex = -1;
}

void TFIBCustomDataSet::CancelUpdates() {
  if (!Active()) {
    FPendingUpdateCount = 0;
    FUpdatesPending = false;
    return;
  }
  if (State() == dsEdit || State() == dsInsert) Cancel();
  if (!FCachedUpdates) {
    FPendingUpdateCount = 0;
    FUpdatesPending = false;
    return;
  }
  const bool wasVisible = !IsEmpty();
  for (int index = FirstHeldRecord(); index < FFetchedCount; ++index) {
    const auto status = static_cast<TCachedUpdateStatus>(FCache->RecordPointer(CacheSlot(index) + 1)[0]);
    if (status == cusModified || status == cusInserted || status == cusDeleted || status == cusUninserted)
      RevertRecord(index, false);
  }
  FPendingUpdateCount = 0;
  FUpdatesPending = false;
  FCache->ClearLog();
  // The window keeps its record and slot; the controls hear of a scroll
  // only when that record went away.
  bool currentGone = !wasVisible;
  if (wasVisible) {
    const int index = RecordIndexOf(ActiveBuffer());
    if (IsHeld(index)) {
      ReadCachedRecord(index, TempBuffer());
      currentGone = !RecordIsVisible(TempBuffer());
    }
  }
  if (currentGone) DoBeforeScroll();
  UpdateCursorPos();
  Resync(TResyncMode{});
  if (currentGone || IsEmpty()) DoAfterScroll();
}

// ---- Applying and committing -------------------------------------------------------------

void TFIBCustomDataSet::DoUpdateRecord(TUpdateKind kind, TUpdateAction& action) {
  if (OnUpdateRecord) OnUpdateRecord(this, kind, action);
}

void TFIBCustomDataSet::DoUpdateError(EDatabaseError& error, TUpdateKind kind, TUpdateAction& action) {
  if (OnUpdateError) OnUpdateError(this, error, kind, action);
}

void TFIBCustomDataSet::ApplyRecordUpdate(TRecordBuffer buffer, TUpdateKind kind) {
  // The status stays as it was: committing, not applying, changes it.
  const std::byte status = buffer[5];
  if (kind == ukDelete)
    DeleteRecordBySQL(buffer);
  else
    PostBySQL(buffer);
  buffer[5] = status;
  WriteRecordToCache(buffer);
}

// While a handler decides on a record being applied, the fields read that
// record: it stands in the active buffer, visible whatever its status.
class TFIBCustomDataSet::TShownRecord {
 public:
  TShownRecord(TFIBCustomDataSet& dataSet, TRecordBuffer record) : FDataSet(dataSet) {
    FSavedShowAll = dataSet.FShowAllRecords;
    if (dataSet.IsEmpty()) return;
    FActive = dataSet.ActiveBuffer();
    const auto size = static_cast<std::size_t>(dataSet.FRecordBufferSize);
    FSaved.assign(FActive, FActive + size);
    std::memcpy(FActive, record, size);
    dataSet.FShowAllRecords = true;
  }
  ~TShownRecord() {
    FDataSet.FShowAllRecords = FSavedShowAll;
    if (FActive != nullptr) std::memcpy(FActive, FSaved.data(), FSaved.size());
  }
  TShownRecord(const TShownRecord&) = delete;
  TShownRecord& operator=(const TShownRecord&) = delete;

 private:
  TFIBCustomDataSet& FDataSet;
  TRecordBuffer FActive = nullptr;
  std::vector<std::byte> FSaved;
  bool FSavedShowAll = false;
};

void TFIBCustomDataSet::ApplyUpdates() { ApplyCachedUpdates(false); }

struct TFIBCustomDataSet::TApplyUnit {
  // The savepoint that follows the ends of the transaction; nullptr when the
  // apply needs none (handlers then have no say).
  TSavepoint* Savepoint = nullptr;
  // Each record's logical index and the record as it stood before the apply.
  std::vector<std::pair<int, std::vector<std::byte>>> Records;
  // Statuses or records in the cache changed on the way.
  bool CacheChanged = false;

  void Add(int index, TRecordBuffer before, std::size_t size) { Records.push_back({index, {before, before + size}}); }
};

void TFIBCustomDataSet::ApplyCachedUpdates(bool autoCommit) {
  CheckOpen(" apply updates ");
  CheckBrowseMode();
  if (!FCachedUpdates) return;
  if (!FSelectQuery->Prepared()) FSelectQuery->Prepare();
  TDisableControlsScope controls(*this);
  FetchRestBeforeServerInsert();
  std::vector<std::byte> record(static_cast<std::size_t>(FRecordBufferSize));
  TRecordBuffer buffer = record.data();
  TApplyUnit unit;
  try {
    // Set before the first change reaches the server (a handler's own
    // statements included), kept when the whole apply succeeded.
    std::optional<TSavepoint> savepoint;
    const bool needsSavepoint = ApplyNeedsSavepoint(autoCommit);
    // Physical order is the order in which the records entered the cache.
    for (int physical = 1; physical <= FCache->HighRecord(); ++physical) {
      const int index = FUniDirectional ? physical - 1 : FCache->LogicalIndex(physical);
      if (index < 0 || !IsHeld(index)) continue;
      ReadCachedRecord(index, buffer);
      TUpdateKind kind;
      switch (static_cast<TCachedUpdateStatus>(buffer[5])) {
        case cusModified:
          kind = ukModify;
          break;
        case cusInserted:
          kind = ukInsert;
          break;
        case cusDeleted:
          kind = ukDelete;
          break;
        default:
          continue;
      }
      if (needsSavepoint && !savepoint) {
        OpenUpdateSavepoint(savepoint);
        if (savepoint) {
          savepoint->FollowEnds();
          unit.Savepoint = &*savepoint;
        }
      }
      ApplyCachedRecord(index, buffer, kind, unit);
    }
    // The commit asked for here is the apply's own: it ends the savepoint.
    if (savepoint) savepoint->StopFollowingEnds();
    if (autoCommit) AutoCommitUpdates();
    if (savepoint) savepoint->Keep();
  } catch (...) {
    // The savepoint has undone the server's side of the unit; its records
    // are pending again as they were before.
    std::vector<std::vector<std::byte>> touched;
    for (auto& entry : unit.Records) touched.push_back(std::move(entry.second));
    RestoreRecords(touched);
    if (Active() && State() == dsBrowse && (!touched.empty() || unit.CacheChanged)) {
      UpdateCursorPos();
      Resync(TResyncMode{});
    }
    throw;
  }
}

bool TFIBCustomDataSet::ApplyNeedsSavepoint(bool autoCommit) {
  if (autoCommit || OnUpdateRecord || OnUpdateError) return true;
  int pending = 0;
  const auto size = static_cast<std::size_t>(FRecordBufferSize);
  std::vector<std::byte> record(size);
  for (int index = FirstHeldRecord(); index < FFetchedCount; ++index) {
    if (!IsHeld(index)) continue;
    const auto status = static_cast<TCachedUpdateStatus>(FCache->RecordPointer(CacheSlot(index) + 1)[0]);
    TUpdateKind kind;
    if (status == cusModified)
      kind = ukModify;
    else if (status == cusInserted)
      kind = ukInsert;
    else if (status == cusDeleted)
      kind = ukDelete;
    else
      continue;
    if (++pending > 1 || !WriteIsOneStatement(kind)) return true;
  }
  return false;
}

void TFIBCustomDataSet::SettleApplyEnds(TApplyUnit& unit) {
  if (unit.Savepoint == nullptr) return;
  bool undone = false;
  for (const bool committed : unit.Savepoint->TakeEnds()) {
    if (unit.Records.empty()) continue;
    unit.CacheChanged = true;
    if (committed) {
      for (const auto& entry : unit.Records) MarkApplied(entry.first);
    } else {
      std::vector<std::vector<std::byte>> taken;
      for (auto& entry : unit.Records) taken.push_back(std::move(entry.second));
      RestoreRecords(taken);
      undone = true;
    }
    unit.Records.clear();
  }
  // Going on would end in a success that the server does not hold: a
  // commit of the updates would then mark as saved what was taken back.
  if (undone)
    throw EDatabaseError(ComponentPath(this) +
                         ":\r\nThe transaction was rolled back while the cached updates were applied; "
                         "the updates it took back are pending again.");
}

void TFIBCustomDataSet::MarkApplied(int index) {
  char* record = FCache->RecordPointer(CacheSlot(index) + 1);
  if (record == nullptr || !MarkRecordApplied(record)) return;
  if (FPendingUpdateCount > 0) --FPendingUpdateCount;
  if (FScratchIndex == index) FScratchIndex = -1;
}

void TFIBCustomDataSet::ApplyCachedRecord(int index, TRecordBuffer buffer, TUpdateKind kind, TApplyUnit& unit) {
  const auto size = static_cast<std::size_t>(FRecordBufferSize);
  // The record as cached before the apply wrote it (a refresh changes it).
  const std::vector<std::byte> before(buffer, buffer + size);
  bool written = false;
  // A handler that wrote the record itself did so before any end of the
  // transaction it made on the way: the end decides for the record too.
  const auto writtenByHandler = [&](TUpdateAction action) {
    if (action == uaApplied && !written) {
      unit.Add(index, const_cast<TRecordBuffer>(before.data()), size);
      written = true;
    }
    SettleApplyEnds(unit);
  };
  TUpdateAction action = uaApply;
  if (OnUpdateRecord) {
    action = uaFail;
    try {
      TShownRecord shown(*this, buffer);
      DoUpdateRecord(kind, action);
    } catch (EFIBError& e) {
      action = uaFail;
      TShownRecord shown(*this, buffer);
      DoUpdateError(e, kind, action);
      writtenByHandler(action);
      if (action == uaFail) throw;
      if (action == uaAbort) RaiseUserAbort(*this);
    }
    writtenByHandler(action);
    if (action == uaFail)
      throw EDatabaseError(ComponentPath(this) + ":\r\nUpdate of a cached record failed.");
    if (action == uaAbort) RaiseUserAbort(*this);
  }
  while (action == uaApply || action == uaRetry) {
    try {
      // A write of several statements that fails half-way must leave
      // nothing for the error handler to retry over, skip or commit.
      try {
        std::optional<TSavepoint> step;
        if (OnUpdateError && unit.Savepoint != nullptr && !WriteIsOneStatement(kind)) OpenUpdateSavepoint(step);
        ApplyRecordUpdate(buffer, kind);
        if (step) step->Keep();
      } catch (...) {
        // Neither the server nor the cache holds anything of the failed
        // write (a refresh may have written what it read into the cache).
        RestoreRecords({before});
        throw;
      }
      action = uaApplied;
      if (!written) unit.Add(index, const_cast<TRecordBuffer>(before.data()), size);
      written = true;
    } catch (EFIBError& e) {
      action = uaFail;
      {
        TShownRecord shown(*this, buffer);
        DoUpdateError(e, kind, action);
      }
      writtenByHandler(action);
      if (action == uaFail) throw;
      if (action == uaAbort) RaiseUserAbort(*this);
      // A retry runs the statement again from the record as cached.
      if (action == uaRetry) ReadCachedRecord(index, buffer);
    }
  }
}

void TFIBCustomDataSet::CommitUpdates() {
  if (!FCache) return;
  for (int index = FirstHeldRecord(); index < FFetchedCount; ++index) {
    char* record = FCache->RecordPointer(CacheSlot(index) + 1);
    if (record != nullptr) MarkRecordApplied(record);
  }
  FScratchIndex = -1;
  FCache->ClearLog();
  FPendingUpdateCount = 0;
  FUpdatesPending = false;
  if (Active() && State() == dsBrowse) {
    UpdateCursorPos();
    Resync(TResyncMode{});
  }
}
