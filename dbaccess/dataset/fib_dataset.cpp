// TFIBCustomDataSet: construction, properties, the stored Booleans and data
// events. Opening and closing are in fib_dataset_open.cpp, fetching in
// fib_dataset_fetch.cpp, navigation and searching in
// fib_dataset_navigation.cpp, field data and filtering in
// fib_dataset_fields.cpp, editing in fib_dataset_edit.cpp, cached updates in
// fib_dataset_updates.cpp and the master link in fib_dataset_detail.cpp.

#include "dbaccess/dataset/fib_dataset.h"

#include <cstring>
#include <exception>

#include "dbaccess/cache/records_cache.h"
#include "dbaccess/client/errors.h"
#include "dbaccess/connection/database.h"
#include "dbaccess/connection/transaction.h"
#include "dbaccess/dataset/fib_fields.h"
#include "dbaccess/filter/expression_parser.h"
#include "dbaccess/statement/query.h"
#include "dbaccess/util/helpers.h"
#include "framework/core/system/exception_hook.h"

// ---- Character columns -------------------------------------------------------------------

std::string_view TFIBColumnDescriptor::Characters(const char* value) const {
  const auto declared = static_cast<std::size_t>(DeclaredLength);
  // A column of bytes keeps its length as a uint16 right behind its declared characters, read with
  // memcpy since that spot need not be aligned. A stored count above the declared length is cut to
  // it: a count of 300 in a 10-byte column yields 10 characters.
  if (Binary) {
    std::uint16_t count;
    std::memcpy(&count, value + declared, sizeof count);
    return {value, std::min<std::size_t>(count, declared)};
  }
  // A record key is raw bytes that always fill the column, so a zero byte inside it does not end
  // it.
  if (IsDbKey) return {value, declared};
  // A text that fills its column has no terminator: the column bounds it.
  const void* zero = std::memchr(value, 0, declared);
  return {value, zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - value) : declared};
}

std::size_t TFIBColumnDescriptor::ReadLength(std::string_view text, bool trim) const {
  std::size_t length = text.size();
  // A record key and an OCTETS value are never trimmed, whatever trim says. Every byte of either
  // belongs to the value.
  if (!trim || IsDbKey || Octets) return length;
  // A NONE column drops only trailing blanks, the pad of a CHAR. Text drops every trailing byte
  // below 33, spaces and control characters alike: "AB \t " reads as 2 characters.
  if (Binary) {
    while (length > 0 && text[length - 1] == ' ') --length;
  } else {
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) < 33) --length;
  }
  return length;
}

void TFIBColumnDescriptor::StoreCharacters(char* value, std::string_view text) const {
  const auto declared = static_cast<std::size_t>(DeclaredLength);
  // Text longer than the column is cut to it. With a declared length of 5, "ABCDEFG" stores
  // "ABCDE" and "AB" stores "AB" followed by three zero bytes.
  const std::size_t length = std::min(text.size(), declared);
  // memmove, not memcpy, so text that already points into this record may overlap the value.
  if (length > 0) std::memmove(value, text.data(), length);
  // The zero fill behind the text is what lets Characters find the end of a shorter text through
  // its terminator.
  std::memset(value + length, 0, declared - length);
  if (Binary) {
    const auto count = static_cast<std::uint16_t>(length);
    // A byte column also records the cut length, which Characters reads back in place of a
    // terminator.
    std::memcpy(value + declared, &count, sizeof count);
  }
}

// Bookmarks are 8 bytes; their content is written and read in fib_dataset_navigation.cpp.
TFIBCustomDataSet::TFIBCustomDataSet(TComponent* owner) : TDataSet(owner), FBase(this) {
  SetBookmarkSize(8);
  // Each statement is created with the dataset as its owner and named, so the component tree frees
  // it.
  const auto makeQuery = [this](const char* name) {
    auto* query = new TFIBQuery(this);  // owned by the dataset as a component
    query->SetName(name);
    return query;
  };
  FSelectQuery = makeQuery("SelectQuery");
  FInsertQuery = makeQuery("InsertQuery");
  FUpdateQuery = makeQuery("UpdateQuery");
  FDeleteQuery = makeQuery("DeleteQuery");
  FRefreshQuery = makeQuery("RefreshQuery");
  // The dataset fetches the first row itself, when navigation asks.
  FSelectQuery->SetGoToFirstRecordOnExecute(false);
  // A refreshed row is fetched by the dataset too.
  FRefreshQuery->SetGoToFirstRecordOnExecute(false);
  // The select statement reports each fetch back to the dataset. The capture of this is cleared
  // again in the destructor.
  FSelectQuery->FetchCallback = [this](int rowsFetched, bool& stop) { OnSelectFetch(rowsFetched, stop); };
  FSelectQuery->OnSQLChanging = TNotifyEvent(this, &TFIBCustomDataSet::OnSelectSQLChanging);
  // SetOptions also pushes the default start-transaction option onto all five statements, so it
  // must run after they exist.
  SetOptions(DefaultDataSetOptions);

  // The link's end-of-connection and end-of-transaction notices are routed to the handlers in
  // fib_dataset_open.cpp.
  FBase.OnDatabaseDisconnecting = TNotifyEvent(this, &TFIBCustomDataSet::OnLinkDatabaseDisconnecting);
  FBase.OnDatabaseDisconnected = TNotifyEvent(this, &TFIBCustomDataSet::OnLinkDatabaseDisconnected);
  FBase.OnDatabaseFreeing = TNotifyEvent(this, &TFIBCustomDataSet::OnLinkDatabaseFreeing);
  FBase.OnTransactionEnding = TNotifyEvent(this, &TFIBCustomDataSet::OnLinkTransactionEnding);
  FBase.OnTransactionEnded = TNotifyEvent(this, &TFIBCustomDataSet::OnLinkTransactionEnded);
  FBase.OnTransactionFreeing = TNotifyEvent(this, &TFIBCustomDataSet::OnLinkTransactionFreeing);

  // A dataset created with a connection or a transaction as its owner is bound to it at once. Any
  // other owner leaves it unbound.
  if (auto* database = dynamic_cast<TFIBDatabase*>(owner))
    SetDatabase(database);
  else if (auto* transaction = dynamic_cast<TFIBTransaction*>(owner))
    SetTransaction(transaction);
}

TFIBCustomDataSet::~TFIBCustomDataSet() {
  // The dataset is closed first, while its timers, link, callbacks and filter still exist for
  // closing to use.
  CloseOnDestroy();
  FEndScrollTimer.reset();
  FMasterRefreshTimer.reset();
  FDataLink.reset();
  // The select statement's callbacks capture this, so they are cleared before the cache goes and
  // the rest of the dataset is torn down.
  FSelectQuery->FetchCallback = nullptr;
  FSelectQuery->OnSQLChanging = nullptr;
  FFilterExpression.reset();
  FreeCache();
}

// ---- Links and statements -------------------------------------------------------------

void TFIBCustomDataSet::SetDatabase(TFIBDatabase* database) {
  // Setting the same connection again is a no-op, so it does not raise even while open.
  if (database == Database()) return;
  CheckClosed(" change database ");
  FBase.SetDatabase(database);
  // All five statements always share the dataset's connection.
  for (TFIBQuery* query : {FSelectQuery, FInsertQuery, FUpdateQuery, FDeleteQuery, FRefreshQuery})
    query->SetDatabase(database);
  // The statements must be prepared again against the new connection at the next open.
  FPrepared = false;
  // A connection with a default update transaction imposes it on the three modify statements.
  if (database != nullptr && database->DefaultUpdateTransaction() != nullptr)
    SetUpdateTransaction(database->DefaultUpdateTransaction());
}

void TFIBCustomDataSet::SetTransaction(TFIBTransaction* transaction) {
  if (transaction == Transaction()) return;
  CheckClosed(" change transaction ");
  // The modify statements follow unless they were given their own.
  const bool followUpdates = UpdateTransaction() == Transaction();
  FBase.SetTransaction(transaction);
  FSelectQuery->SetTransaction(transaction);
  FRefreshQuery->SetTransaction(transaction);
  if (followUpdates) SetUpdateTransaction(transaction);
  // The link may take the transaction's connection. The statements are then brought to it, which
  // can also put that connection's default update transaction on the modify statements.
  if (FBase.Database() != FSelectQuery->Database()) SetDatabase(FBase.Database());
}

// The insert, update and delete statements always share one transaction, so the update statement's
// transaction speaks for all three.
TFIBTransaction* TFIBCustomDataSet::UpdateTransaction() const { return FUpdateQuery->Transaction(); }

void TFIBCustomDataSet::SetUpdateTransaction(TFIBTransaction* transaction) {
  for (TFIBQuery* query : {FInsertQuery, FUpdateQuery, FDeleteQuery}) query->SetTransaction(transaction);
}

// The SQL texts live in the statements themselves; these accessors hand out the statements' own
// lists.
TStrings& TFIBCustomDataSet::SelectSQL() const { return FSelectQuery->SQL(); }
void TFIBCustomDataSet::SetSelectSQL(const TStrings& lines) { FSelectQuery->SetSQL(lines); }
TStrings& TFIBCustomDataSet::InsertSQL() const { return FInsertQuery->SQL(); }
void TFIBCustomDataSet::SetInsertSQL(const TStrings& lines) { FInsertQuery->SetSQL(lines); }
TStrings& TFIBCustomDataSet::UpdateSQL() const { return FUpdateQuery->SQL(); }
void TFIBCustomDataSet::SetUpdateSQL(const TStrings& lines) { FUpdateQuery->SetSQL(lines); }
TStrings& TFIBCustomDataSet::DeleteSQL() const { return FDeleteQuery->SQL(); }
void TFIBCustomDataSet::SetDeleteSQL(const TStrings& lines) { FDeleteQuery->SetSQL(lines); }
TStrings& TFIBCustomDataSet::RefreshSQL() const { return FRefreshQuery->SQL(); }
void TFIBCustomDataSet::SetRefreshSQL(const TStrings& lines) { FRefreshQuery->SetSQL(lines); }
TConditions& TFIBCustomDataSet::Conditions() const { return FSelectQuery->Conditions(); }

// ---- Options ------------------------------------------------------------------------------

void TFIBCustomDataSet::SetOptions(TpFIBDsOptions options) {
  // poAllowChangeSqls never survives in the dataset's options.
  FOptions = options - poAllowChangeSqls;
  for (TFIBQuery* query : {FSelectQuery, FInsertQuery, FUpdateQuery, FDeleteQuery, FRefreshQuery}) {
    // Only the start-transaction and no-force-is-null options are mirrored onto each statement.
    // Every other statement option is kept as it was.
    TpFIBQueryOptions queryOptions = query->Options();
    if (FOptions.Contains(poStartTransaction))
      queryOptions.Include(TpFIBQueryOption::qoStartTransaction);
    else
      queryOptions.Exclude(TpFIBQueryOption::qoStartTransaction);
    if (FOptions.Contains(poNoForceIsNull))
      queryOptions.Include(TpFIBQueryOption::qoNoForceIsNull);
    else
      queryOptions.Exclude(TpFIBQueryOption::qoNoForceIsNull);
    query->SetOptions(queryOptions);
  }
}

namespace {

// Pairs a stored name with the prepare option it reads or writes.
struct TStoredPrepareOption {
  const char* Name;
  TpPrepareOption Option;
};

// Written when they differ from the default set (76).
constexpr TStoredPrepareOption StoredPrepareOptions[] = {
    {"poUseBooleanField", psUseBooleanField},   {"poImportDefaultValues", pfImportDefaultValues},
    {"poGetOrderInfo", psGetOrderInfo},         {"poSetRequiredFields", pfSetRequiredFields},
    {"poSetReadOnlyFields", pfSetReadOnlyFields}, {"poSQLINT64ToBCD", psSQLINT64ToBCD},
    {"poApplyRepositary", psApplyRepositary},   {"poAskRecordCount", psAskRecordCount},
};

// Pairs a stored name with the detail condition it reads or writes.
struct TStoredDetailCondition {
  const char* Name;
  TDetailCondition Condition;
};

// These strings are matched exactly as written, both when reading and when storing.
constexpr TStoredDetailCondition StoredDetailConditions[] = {
    {"WaitEndMasterScroll", dcWaitEndMasterScroll},
    {"dcForceMasterRefresh", dcForceMasterRefresh},
    {"dcForceOpen", dcForceOpen},
    {"dcIgnoreMasterClose", dcIgnoreMasterClose},
};

}  // namespace

bool TFIBCustomDataSet::ReadStoredBoolean(std::string_view name, bool value) {
  for (const auto& stored : StoredPrepareOptions) {
    // Prepare options are matched first. A bit is set or cleared in the field directly, without
    // going through SetPrepareOptions.
    if (name != stored.Name) continue;
    if (value)
      FPrepareOptions.Include(stored.Option);
    else
      FPrepareOptions.Exclude(stored.Option);
    return true;
  }
  for (const auto& stored : StoredDetailConditions) {
    if (name != stored.Name) continue;
    TDetailConditions conditions = DetailConditions();
    if (value)
      conditions.Include(stored.Condition);
    else
      conditions.Exclude(stored.Condition);
    // Conditions go through SetDetailConditions so that setting or clearing dcWaitEndMasterScroll
    // also makes or frees the master-refresh timer.
    SetDetailConditions(conditions);
    return true;
  }
  // Forms of older versions carry these; they mean nothing now.
  return name == "poForceIsNull" || name == "ObjectView";
}

std::vector<std::pair<std::string, bool>> TFIBCustomDataSet::StoredBooleans() const {
  std::vector<std::pair<std::string, bool>> result;
  for (const auto& stored : StoredPrepareOptions) {
    const bool value = FPrepareOptions.Contains(stored.Option);
    // A prepare option is written only when it differs from its default, so a value can be stored
    // as false. Clearing the default psUseBooleanField, for example, stores ("poUseBooleanField",
    // false).
    if (value != DefaultPrepareOptions.Contains(stored.Option)) result.emplace_back(stored.Name, value);
  }
  const TDetailConditions conditions = DetailConditions();
  // There are no default detail conditions, so only set ones are written, always as true.
  for (const auto& stored : StoredDetailConditions)
    if (conditions.Contains(stored.Condition)) result.emplace_back(stored.Name, true);
  return result;
}

void TFIBCustomDataSet::SetBufferChunks(int value) {
  // A zero or negative chunk count falls back to 32. Setting the current value returns before the
  // closed check: asking for 0 while open with 32 already set raises nothing.
  if (value <= 0) value = 32;
  if (value == FBufferChunks) return;
  CheckClosed(" change BufferChunks ");
  FBufferChunks = value;
}

void TFIBCustomDataSet::SetCachedUpdates(bool value) {
  if (value == FCachedUpdates) return;
  if (value) {
    // Switching on is allowed while open only during the reading of a stored form. Otherwise the
    // dataset must be closed.
    if (!ComponentState().Contains(TComponentStateItem::csReading)) CheckClosed(" change CachedUpdates mode ");
  } else if (Active()) {
    // Switching off while open first throws away every pending cached change.
    CancelUpdates();
  }
  FCachedUpdates = value;
  // The cache keeps old record versions only under cached updates.
  if (FCache) FCache->SetKeepOldVersions(value);
  // Without cached updates the select cursor closes when its transaction ends.
  FSelectQuery->SetCloseOnTransactionEnd(!value);
}

void TFIBCustomDataSet::SetUniDirectional(bool value) {
  if (value == FUniDirectional) return;
  CheckClosed(" change Unidirectional property ");
  FUniDirectional = value;
}

void TFIBCustomDataSet::SetUpdateRecordTypes(TFIBUpdateRecordTypes types) {
  if (types == FUpdateRecordTypes) return;
  FUpdateRecordTypes = types;
  // Visibility of records depends on these types, so an open dataset moves to its first record to
  // show the new view.
  if (Active()) First();
}

// ---- Checks -------------------------------------------------------------------------------

void TFIBCustomDataSet::CheckClosed(std::string_view operation) const {
  if (Active()) RaiseClientError(ceDatasetOpen, operation, ComponentPath(this));
}

void TFIBCustomDataSet::CheckOpen(std::string_view operation) const {
  if (!Active()) RaiseClientError(ceDatasetClosed, operation, ComponentPath(this));
}

void TFIBCustomDataSet::CheckInactive() {
  // Building the filter switches calculated fields to internal calculation
  // while the dataset is open.
  if (FFilterBuildDepth > 0) return;
  TDataSet::CheckInactive();
}

// ---- Added virtual operations -----------------------------------------------------------

bool TFIBCustomDataSet::CanEdit() const {
  // Update SQL allows editing any record. Without it, a record cached as inserted under cached
  // updates can still be edited, since it is posted by the insert statement.
  if (!FUpdateQuery->SQLIsBlank()) return true;
  if (!FCachedUpdates || IsEmpty()) return false;
  // Byte 5 of the record buffer holds the record's cached-update status.
  return static_cast<TCachedUpdateStatus>(ActiveBuffer()[5]) == cusInserted;
}

bool TFIBCustomDataSet::CanInsert() const { return !FInsertQuery->SQLIsBlank(); }
bool TFIBCustomDataSet::CanDelete() const { return !FDeleteQuery->SQLIsBlank(); }

bool TFIBCustomDataSet::GetCanModify() const {
  // The dataset counts as modifiable if any one of the three modify texts is set.
  return !FInsertQuery->SQLIsBlank() || !FUpdateQuery->SQLIsBlank() || !FDeleteQuery->SQLIsBlank();
}

bool TFIBCustomDataSet::RecordIsVisible(TRecordBuffer buffer) const {
  // While all records are shown, every status passes.
  if (FShowAllRecords) return true;
  const auto status = static_cast<TCachedUpdateStatus>(buffer[5]);
  // An applied deletion is never visible. Any other status must be among UpdateRecordTypes; the
  // default hides cusDeleted and cusUninserted.
  return status != cusDeletedApplied && FUpdateRecordTypes.Contains(status);
}

// ---- Framework operations ---------------------------------------------------------------

TFieldClass TFIBCustomDataSet::GetFieldClass(TFieldType type) const {
  switch (type) {
    case ftString:
      return &MakeField<TFIBStringField>;
    case ftSmallint:
      return &MakeField<TFIBSmallIntField>;
    case ftInteger:
      return &MakeField<TFIBIntegerField>;
    case ftWord:
      return &MakeField<TWordField>;
    case ftBoolean:
      return &MakeField<TFIBBooleanField>;
    case ftFloat:
      return &MakeField<TFIBFloatField>;
    case ftCurrency:
      return &MakeField<TCurrencyField>;
    case ftBCD:
      return &MakeField<TFIBBCDField>;
    case ftDate:
      return &MakeField<TFIBDateField>;
    case ftTime:
      return &MakeField<TFIBTimeField>;
    case ftDateTime:
      return &MakeField<TFIBDateTimeField>;
    case ftBytes:
      return &MakeField<TFIBArrayField>;
    case ftVarBytes:
      return &MakeField<TVarBytesField>;
    case ftAutoInc:
      return &MakeField<TAutoIncField>;
    case ftBlob:
      return &MakeField<TFIBBlobField>;
    case ftMemo:
      return &MakeField<TMemoField>;
    case ftGraphic:
      return &MakeField<TGraphicField>;
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      // The other binary-like types are all handled as blob fields.
      return &MakeField<TFIBBlobField>;
    default:
      // A type with no class here yields nullptr.
      return nullptr;
  }
}

TRecordBuffer TFIBCustomDataSet::AllocRecordBuffer() {
  // At least one byte is allocated, so a closed dataset (size 0) still gets a distinct buffer.
  const auto size = static_cast<std::size_t>(FRecordBufferSize > 0 ? FRecordBufferSize : 1);
  // The pool owns every buffer handed to the framework. It is freed by FreeRecordBuffer or when
  // the dataset goes.
  FBufferPool.push_back(std::make_unique<std::byte[]>(size));
  return FBufferPool.back().get();
}

void TFIBCustomDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  // A linear search. A buffer not found in the pool is only set to null.
  for (auto it = FBufferPool.begin(); it != FBufferPool.end(); ++it) {
    if (it->get() != buffer) continue;
    FBufferPool.erase(it);
    break;
  }
  buffer = nullptr;
}

int TFIBCustomDataSet::RecordIndexOf(TRecordBuffer buffer) {
  std::int32_t index;
  // Bytes 0 to 3 hold the record's logical index; memcpy avoids an unaligned int32 access.
  std::memcpy(&index, buffer, sizeof index);
  return index;
}

void TFIBCustomDataSet::SetRecordIndexOf(TRecordBuffer buffer, int index) {
  const std::int32_t value = index;
  std::memcpy(buffer, &value, sizeof value);
}

TBookmarkFlag TFIBCustomDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
  // Byte 4 holds the bookmark flag, in the framework's codes.
  return static_cast<TBookmarkFlag>(buffer[4]);
}

void TFIBCustomDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  buffer[4] = static_cast<std::byte>(value);
}

void TFIBCustomDataSet::InternalInitRecord(TRecordBuffer buffer) {
  // Zeroing sets the index to 0 and the status to cusUnmodified.
  std::memset(buffer, 0, static_cast<std::size_t>(FRecordBufferSize));
  // Every column's null flag becomes 1, so a new record starts all null.
  std::memset(buffer + 6, 1, FColumns.size());
}

void TFIBCustomDataSet::InternalSetToRecord(TRecordBuffer buffer) { FCurrentRecord = RecordIndexOf(buffer); }

// The cursor sits one before the first held record so the next forward read lands on it. In a
// 32-chunk ring with 100 records fetched, the first held is 68 and the cursor goes to 67.
void TFIBCustomDataSet::InternalFirst() {
  // A ring keeps only its newest records: the first is the oldest held.
  FCurrentRecord = FirstHeldRecord() - 1;
}

void TFIBCustomDataSet::InternalHandleException() {
  // The application's handler (installed by the GUI) takes the error; with
  // none installed it goes on to the caller.
  if (!std::current_exception()) return;
  if (!HandleApplicationException(this)) throw;
}

int TFIBCustomDataSet::GetRecordCount() const {
  if (!FCursorOpen) return 0;
  // The ring counts only the records it holds: min(fetched, BufferChunks).
  if (FUniDirectional) return FFetchedCount < FBufferChunks ? FFetchedCount : FBufferChunks;
  // Otherwise fetched records minus deleted ones, for example 50 - 3 = 47. The count grows as
  // fetching goes on.
  return FFetchedCount - FDeletedCount;
}

int TFIBCustomDataSet::GetRecNo() const {
  if (!FCursorOpen || IsEmpty()) return 0;
  // While calculated fields are computed, the number belongs to the record being calculated.
  const TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (buffer == nullptr) return 0;
  // A ring numbers the records it holds, oldest first.
  return RecordIndexOf(buffer) - FirstHeldRecord() + 1;
}

TUpdateStatus TFIBCustomDataSet::UpdateStatus() const {
  if (!Active() || IsEmpty()) return usUnmodified;
  // The status is read from byte 5 of the active buffer.
  const auto status = static_cast<int>(ActiveBuffer()[5]);
  // Un-inserted and applied deletions are deletions to the framework.
  if (status == cusUninserted || status == cusDeletedApplied) return usDeleted;
  // Statuses 0 to 3 are passed on by number as the framework's update status.
  return static_cast<TUpdateStatus>(status);
}

bool TFIBCustomDataSet::GetCurrentRecord(TRecordBuffer buffer) {
  // A record is given only when the active buffer shows a real record, not a crack or an inserted
  // one.
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  // The cached version is read, so edits that are not yet posted are not in it.
  ReadCachedRecord(RecordIndexOf(ActiveBuffer()), buffer);
  return true;
}

int TFIBCustomDataSet::Translate(const char* source, char* dest, bool) {
  // No character conversion is made and the toOem flag is ignored. The text is copied with its
  // terminator unless it is converted in place, and its length is returned.
  if (source == nullptr) return 0;
  const std::size_t length = std::strlen(source);
  if (dest != nullptr && dest != source) std::memmove(dest, source, length + 1);
  return static_cast<int>(length);
}

void TFIBCustomDataSet::SetStateFieldValue(TDataSetState state, TField* field, const Variant& value) {
  // The state the value is set in: check-edit-state looks through the
  // new-value state to it.
  FStateFieldValueState = State();
  TDataSet::SetStateFieldValue(state, field, value);
}

// ---- Data events and scroll events -------------------------------------------------------

void TFIBCustomDataSet::DataEvent(TDataEvent event, const TDataEventInfo& info) {
  // OnFieldChange fires before the framework passes the change to its controls.
  if (event == deFieldChange && OnFieldChange) OnFieldChange(info.Field);
  TDataSet::DataEvent(event, info);
  const bool disabled = ControlsDisabled();
  // OnDisableControls and OnEnableControls fire only when the disabled state actually changes.
  // Nested disables therefore raise one event, not one per level.
  if (disabled == FControlsWereDisabled) return;
  FControlsWereDisabled = disabled;
  if (disabled) {
    if (OnDisableControls) OnDisableControls(this);
  } else if (OnEnableControls) {
    OnEnableControls(this);
  }
}

void TFIBCustomDataSet::DoBeforeScroll() {
  // Scrolls made by a TInternalScroll scope raise no BeforeScroll.
  if (FInternalScroll == 0) TDataSet::DoBeforeScroll();
}

void TFIBCustomDataSet::DoAfterScroll() {
  if (FInternalScroll != 0) return;
  TDataSet::DoAfterScroll();
  // Each user scroll restarts the end-scroll timer, so OnEndScroll comes once the delay has passed
  // after the last scroll.
  RestartEndScrollTimer();
}

void TFIBCustomDataSet::DoBeforeClose() {
  TDataSet::DoBeforeClose();
  // Default fields go with the cursor; an expression must not outlive them.
  if (DefaultFields()) FFilterExpression.reset();
}
