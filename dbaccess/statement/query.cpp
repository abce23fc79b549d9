// The statement component: its text and parameters, its columns, the
// server's information about it, and what it hears from its link.

#include "dbaccess/statement/query.h"

#include <algorithm>

#include "dbaccess/blob/blob_stream.h"
#include "dbaccess/client/client_api.h"
#include "dbaccess/connection/database.h"
#include "dbaccess/client/errors.h"
#include "dbaccess/util/helpers.h"
#include "dbaccess/sql/sql_text.h"
#include "dbaccess/statement/fetch_ahead.h"
#include "dbaccess/statement/query_conditions.h"
#include "dbaccess/connection/transaction.h"
#include "framework/core/text/sysutils.h"
#include "framework/core/text/text.h"

// An owner that is a connection or a transaction becomes the link's connection or transaction. Any
// other owner leaves both unset until they are assigned.
TFIBQuery::TFIBQuery(TComponent* owner)
    : TComponent(owner),
      FLink(this),
      FSQL(std::make_unique<TStringList>()),
      FConditions(std::make_unique<TConditions>(this)),
      FFields(DescriptorOwner(), false),
      FParams(DescriptorOwner()) {
  // Every edit of the text first passes through SQLChanging, which refuses it on an open cursor
  // and drops the statement, and then through SQLChanged, which rescans the parameters.
  FSQL->OnChanging = TNotifyEvent(this, &TFIBQuery::SQLChanging);
  FSQL->OnChange = TNotifyEvent(this, &TFIBQuery::SQLChanged);
  FLink.OnTransactionEnding = TNotifyEvent(this, &TFIBQuery::OnTransactionEnding);
  FLink.OnDatabaseDisconnecting = TNotifyEvent(this, &TFIBQuery::OnDatabaseDisconnecting);
  FLink.OnDatabaseLost = TNotifyEvent(this, &TFIBQuery::OnDatabaseLost);
  if (auto* database = dynamic_cast<TFIBDatabase*>(owner))
    SetDatabase(database);
  else if (auto* transaction = dynamic_cast<TFIBTransaction*>(owner))
    SetTransaction(transaction);
}

TFIBQuery::~TFIBQuery() {
  // The text handlers are detached before the cursor and the statement go, so that no text event
  // during teardown reaches this object.
  FSQL->OnChanging = nullptr;
  FSQL->OnChange = nullptr;
  // The cursor is closed before the statement is dropped, since the cursor runs on the statement's
  // handle.
  CloseCursorQuietly();
  DropStatementQuietly();
}

// ---- Properties ----------------------------------------------------------------------

void TFIBQuery::SetDatabase(TFIBDatabase* database) {
  // Setting the same connection again is a no-op. Otherwise a prepared statement is dropped first,
  // because its handle belongs to the old connection.
  if (database == Database()) return;
  if (FPrepared) DropStatement();
  FLink.SetDatabase(database);
}

void TFIBQuery::SetTransaction(TFIBTransaction* transaction) {
  // A transaction can carry its own connection, so the link's connection is compared before and
  // after the change to see whether the statement must go.
  TFIBDatabase* before = Database();
  FLink.SetTransaction(transaction);
  // A statement belongs to the connection it was prepared on.
  if (Database() != before && FHandle) DropStatement();
}

void TFIBQuery::SetSQL(const TStrings& lines) { FSQL->Assign(&lines); }

void TFIBQuery::SetConditions(const TStrings& lines) { FConditions->Assign(&lines); }

// A change of parameter checking alters what the scan finds, so it triggers the same rescan as an
// edit of the text.
void TFIBQuery::SetParamCheck(bool value) {
  if (value == FParamCheck) return;
  FParamCheck = value;
  // The scan depends on this as on the text itself.
  SQLChanged(this);
}

void TFIBQuery::SetMacroChar(char macroChar) {
  if (macroChar == FParams.MacroChar()) return;
  FParams.SetMacroChar(macroChar);
  SQLChanged(this);
}

// Without a connection this gives 0, while Dialect below falls back to SQL_DIALECT_CURRENT.
int TFIBQuery::SQLDialect() const { return Database() != nullptr ? Database()->SQLDialect() : 0; }

bool TFIBQuery::UpperOldNames() const { return Database() != nullptr && Database()->UpperOldNames(); }

unsigned short TFIBQuery::Dialect() const {
  return static_cast<unsigned short>(Database() != nullptr ? Database()->SQLDialect() : SQL_DIALECT_CURRENT);
}

// ---- The text ------------------------------------------------------------------------

void TFIBQuery::SQLChanging(TObject*) {
  // The cached kind is cleared before CheckClosed. An open cursor therefore raises ceDatasetOpen
  // and the text stays as it was. Applied conditions are forgotten unless the edit comes from
  // applying them.
  FTextKind = tkUnknown;
  CheckClosed("change sql text");
  FParams.SetHasWhereClause(true);
  if (!FConditions->Applying()) FConditions->ForgetApplied();
  if (OnSQLChanging) OnSQLChanging(this);
  DropStatement();
  FParams.SetMacrosChanged(false);
}

// Without a connection the text is scanned later, on first use; the old
// text's scan must not pass for the new one's then.
void TFIBQuery::SQLChanged(TObject*) {
  FTextKind = tkUnknown;
  FParams.InvalidateParse();
  if (Database() != nullptr) ParseParams();
}

// The kind is cached once known. Blank text gives tkBlank. A first line reading "  no action "
// gives tkNoAction, because the line is trimmed and compared without regard to case. Any other
// text gives tkStatement.
TFIBQuery::TTextKind TFIBQuery::TextKind() const {
  if (FTextKind != tkUnknown) return FTextKind;
  TTextKind kind = tkStatement;
  if (IsBlankText(*FSQL))
    kind = tkBlank;
  else if (AnsiSameText(Trim(FSQL->Strings(0)), "No Action"))
    kind = tkNoAction;
  // Within an update of the lines the text is not yet what it will be.
  if (FSQL->UpdateCount() == 0) FTextKind = kind;
  return kind;
}

void TFIBQuery::ParseParams() {
  // Every request is counted, including those deferred inside a parameter update. The scan also
  // makes the modify table be looked up again. Checking is applied only when there are lines. When
  // Parse returns false, the prepared statement is dropped.
  ++FParseCount;
  if (FParamUpdateCount > 0) return;
  FModifyTableKnown = false;
  if (!FParams.Parse(FSQL->Text(), FParamCheck && FSQL->Count() > 0, ComponentPath(this))) DropStatement();
}

void TFIBQuery::EnsureParsed() {
  if (!FParams.ParamsParsed()) ParseParams();
}

void TFIBQuery::BeginParamUpdate() { ++FParamUpdateCount; }

// An End without a matching Begin is ignored. With nested updates, two Begins and two Ends scan
// once, at the second End.
void TFIBQuery::EndParamUpdate() {
  if (FParamUpdateCount == 0) return;
  if (--FParamUpdateCount == 0) ParseParams();
}

TSentTextOptions TFIBQuery::SentTextOptions() const {
  TSentTextOptions options;
  options.Dialect = Database() != nullptr ? Database()->SQLDialect() : SQL_DIALECT_CURRENT;
  options.NoForceIsNull = FOptions.Contains(TpFIBQueryOption::qoNoForceIsNull);
  options.Loading = ComponentState().Contains(TComponentStateItem::csLoading);
  options.ComponentPath = ComponentPath(this);
  return options;
}

std::string TFIBQuery::SentTextPreview() {
  EnsureParsed();
  // Without parameter checking, or with no parameters, the normalized text is the text sent.
  if (!FParamCheck || FParams.Params().Count() == 0) return FParams.NormalizedSQL();
  return FParams.PreviewSentText(SentTextOptions());
}

bool TFIBQuery::RebuildSentText() {
  // The statement is dropped only when the text to send actually changed, so an unchanged rebuild
  // keeps the prepared handle.
  const bool changed = FParams.BuildSentText(SentTextOptions());
  if (changed) DropStatement();
  return changed;
}

const std::string& TFIBQuery::ModifyTableName() {
  if (!FModifyTableKnown) {
    FModifyTable = ::ModifyTableName(FSQL->Text(), false);
    FModifyTableKnown = true;
  }
  return FModifyTable;
}

int TFIBQuery::WhereClauseIndex() const { return MainWhereIndex(FSQL->Text()); }

std::string TFIBQuery::MainWhereClause() const { return TSQLParser(FSQL->Text()).MainWhereClause(); }

// Writing the rewritten text goes through SQLChanging and SQLChanged. It therefore raises on an
// open cursor, drops the statement and rescans the parameters.
void TFIBQuery::SetMainWhereClause(std::string_view condition) {
  TSQLParser parser(FSQL->Text());
  FSQL->SetText(parser.SetMainWhere(condition));
}

void TFIBQuery::CheckOpen(std::string_view operation) const {
  if (!FOpen) RaiseClientError(ceDatasetClosed, operation, ComponentPath(this));
}

void TFIBQuery::CheckClosed(std::string_view operation) const {
  if (FOpen) RaiseClientError(ceDatasetOpen, operation, ComponentPath(this));
}

// ---- Parameters --------------------------------------------------------------------------

TFIBXSQLDA& TFIBQuery::Params() {
  EnsureParsed();
  return FParams.Params();
}

TFIBXSQLVAR* TFIBQuery::FindParam(std::string_view name) { return Params().ByName(name); }

// When the text, after its leading blanks, begins with "EXECUTE " in any case, an unknown
// parameter is looked up among the output columns. If the column is not there either, that lookup
// raises ceFieldNotFound.
TFIBXSQLVAR& TFIBQuery::ParamByName(std::string_view name) {
  if (TFIBXSQLVAR* param = Params().ByName(name)) return *param;
  const std::string text = TrimLeft(FSQL->Text());
  if (AsciiUpper(std::string_view(text).substr(0, 8)) == "EXECUTE ") return FieldByName(name);
  throw Exception(Format("Parameter \"%s\" does not exist in %s", name, ComponentPath(this)));
}

void TFIBQuery::SetParamValues(std::span<const Variant> values) {
  EnsureParsed();
  FParams.SetParamValues(values);
}

// Only this query's own parameter set is answered. When the text holds macros whose values
// changed, or the statement is not prepared, the sent text is rebuilt first, so that parameters a
// macro introduces can be found.
TFIBXSQLVAR* TFIBQuery::FindSentParam(const TFIBXSQLDA& asking, std::string_view name) {
  if (&asking != &FParams.Params()) return nullptr;
  // Parameters that a macro value brings in exist once the text sent is built.
  if (FParams.ParamsParsed() && FParams.HasMacros() && (FParams.MacrosChanged() || !FPrepared))
    RebuildSentText();
  const int index = FParams.SentParams().IndexOfName(name);
  return index < 0 ? nullptr : &FParams.SentParams()[index];
}

bool TFIBQuery::SentParamIsBlob(std::string_view name) {
  const int index = FParams.SentParams().IndexOfName(name);
  if (index < 0) return false;
  const TFIBXSQLVAR& sent = FParams.SentParams()[index];
  // A parameter counts as a blob when either the server's type or its current type is a blob.
  return sent.ServerSQLType() == SQLTypeBlob || sent.SQLType() == SQLTypeBlob;
}

std::string TFIBQuery::ReadBlob(const TISCQuad& id, int subType) {
  StartTransactionWhenAsked();
  TFIBBlobStream stream;
  stream.SetDatabase(Database());
  stream.SetTransaction(Transaction());
  stream.SetBlobSubType(subType);
  stream.SetBlobId(id);
  return stream.AsString();
}

TISCQuad TFIBQuery::WriteBlob(std::string_view content, int subType) {
  StartTransactionWhenAsked();
  TFIBBlobStream stream;
  stream.SetDatabase(Database());
  stream.SetTransaction(Transaction());
  stream.SetBlobSubType(subType);
  stream.SetMode(bmWrite);
  stream.WriteBuffer(content.data(), static_cast<std::int64_t>(content.size()));
  // Finalizing the stream creates the blob, and only after that does BlobId hold its new
  // identifier.
  stream.Finalize(true);
  return stream.BlobId();
}

TBlobPlace TFIBQuery::ArrayPlace() {
  StartTransactionWhenAsked();
  // The transaction is started first, so the handles given out are live ones.
  return TBlobPlace{FLink.DatabaseHandle(), FLink.TransactionHandle(), ErrorSender()};
}

// ---- Columns ------------------------------------------------------------------------------

TFIBXSQLVAR& TFIBQuery::Fields(int index) {
  if (index < 0 || index >= FFields.Count()) RaiseClientError(ceFieldNotFound, "Field No: " + std::to_string(index));
  return FFields[index];
}

TFIBXSQLVAR& TFIBQuery::FieldByName(std::string_view name) {
  TFIBXSQLVAR* field = FFields.ByName(name);
  if (field == nullptr) RaiseClientError(ceFieldNotFound, name);
  return *field;
}

int TFIBQuery::FieldIndex(std::string_view name) {
  const TFIBXSQLVAR* field = FFields.ByName(name);
  return field != nullptr ? field->Index() : -1;
}

// ---- The server's information ------------------------------------------------------------------

int TFIBQuery::InfoInteger(char item) {
  // The reply is the item, a 2-byte length and the value, each read by isc_vax_integer. For
  // example, an item followed by 4,0 and four bytes reads a 4-byte value. The length is clamped to
  // 0..4, so 7 bytes of the 8-byte reply are read at most.
  const char items[] = {item};
  char reply[8] = {};
  const TClientEntryPoints& api = ClientAPI();
  CheckResult(api.isc_dsql_sql_info(StatusVector(), FHandle.Address(), 1, items, sizeof(reply), reply), true);
  if (reply[0] != item) RaiseClientError(ceUnknownError);
  const short length = static_cast<short>(api.isc_vax_integer(reply + 1, 2));
  return static_cast<int>(api.isc_vax_integer(reply + 3, std::clamp<short>(length, 0, 4)));
}

std::string TFIBQuery::Plan() {
  switch (FSQLType) {
    case SQLSelect:
    case SQLInsert:
    case SQLUpdate:
    case SQLDelete:
    case SQLExecProcedure:
    case SQLSelectForUpdate:
      break;
    default:
      return {};
  }
  // Only the statement types listed above, once prepared, have a plan. Any other case gives an
  // empty text.
  if (!FPrepared) return {};
  const char items[] = {isc_info_sql_get_plan};
  // One byte more than the size passed to the server is allocated, so the reply always ends with a
  // zero. The length read is clamped to what lies past the 3-byte header.
  std::string reply(16385, '\0');
  const TClientEntryPoints& api = ClientAPI();
  CheckResult(api.isc_dsql_sql_info(StatusVector(), FHandle.Address(), 1, items,
                                    static_cast<short>(reply.size() - 1), reply.data()),
              true);
  if (reply[0] != isc_info_sql_get_plan) return {};
  const std::size_t length = std::min<std::size_t>(
      static_cast<std::size_t>(api.isc_vax_integer(reply.data() + 1, 2)), reply.size() - 3);
  std::string plan = reply.substr(3, length);
  int first = 0, last = 0;
  TrimBounds(plan, first, last);
  // TrimBounds's bounds are taken as 1-based and inclusive. For example, first 2 and last 5 keep
  // characters 2 to 5.
  return plan.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

int TFIBQuery::RowsAffected() {
  if (!FPrepared) return -1;
  // Asked after every post: one item, a reply of fixed size read in place
  // (the counts come little-endian, as the client's own reader takes them).
  const char items[] = {isc_info_sql_records};
  char reply[48];
  // The end marker is preset, so a reply the server left unfilled fails the check below rather
  // than passing as counts.
  reply[0] = isc_info_end;
  CheckResult(ClientAPI().isc_dsql_sql_info(StatusVector(), FHandle.Address(), 1, items, sizeof(reply), reply), true);
  if (reply[0] != isc_info_sql_records) RaiseClientError(ceUnknownError);
  const auto little = [](const char* p, int length) {
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return value;
  };
  int updated = 0, deleted = 0, inserted = 0;
  // This skips the records item and its 2-byte length. Each count after it is a tag, a 2-byte
  // length and a value. The scan stops at the end marker, at a value over 8 bytes, or at the end
  // of the buffer. For example, update count, 4,0, 3,0,0,0 sets updated to 3.
  const char* p = reply + 3;
  const char* end = reply + sizeof(reply);
  while (p + 3 <= end && *p != isc_info_end) {
    const char item = *p++;
    const int length = static_cast<int>(little(p, 2));
    p += 2;
    if (length > 8 || p + length > end) break;
    const int value = static_cast<int>(little(p, length));
    p += length;
    if (item == isc_info_req_update_count) updated = value;
    if (item == isc_info_req_delete_count) deleted = value;
    if (item == isc_info_req_insert_count) inserted = value;
  }
  // Other counts, such as selected rows, are read past but never returned. Statement types other
  // than these three give -1.
  switch (FSQLType) {
    case SQLUpdate:
      return updated;
    case SQLDelete:
      return deleted;
    case SQLInsert:
      return inserted;
    default:
      return -1;
  }
}

// ---- The link --------------------------------------------------------------------------------

void TFIBQuery::OnTransactionEnding(TObject*) {
  const TFIBTransaction* transaction = Transaction();
  // Nothing happens without a transaction, with closing on transaction end turned off, or with no
  // open cursor.
  if (transaction == nullptr || !FCloseOnTransactionEnd || !FOpen) return;
  // Only an end that does not retain takes the cursor with it.
  const TTransactionState state = transaction->TransactionState();
  if (state == tsDoRollback || state == tsDoCommit) CloseCursor();
}

void TFIBQuery::OnDatabaseDisconnecting(TObject*) {
  // Without a handle there is nothing on the server to release before the connection goes.
  if (!FHandle) return;
  CloseCursor();
  DropStatement();
}

// The server is gone: the handle is let go unasked, and with no handle left
// closing and dropping only reset the statement's state.
void TFIBQuery::OnDatabaseLost(TObject*) {
  // Fetching ahead stops first, and the handle is forgotten before the close and drop, so neither
  // of them calls the server that is gone.
  StopFetchingAhead();
  FHandle.Forget();
  CloseCursor();
  DropStatement();
}
