// TFIBCustomDataSet: preparing, opening and closing the cursor, the field
// definitions, the record buffer layout, and what the dataset does when its
// connection or transaction goes away.

#include <algorithm>

#include "dbaccess/cache/records_cache.h"
#include "dbaccess/client/errors.h"
#include "dbaccess/connection/database.h"
#include "dbaccess/connection/transaction.h"
#include "dbaccess/dataset/fib_dataset.h"
#include "dbaccess/dataset/fib_fields.h"
#include "dbaccess/filter/expression_parser.h"
#include "dbaccess/metadata/metadata_caches.h"
#include "dbaccess/metadata/table_info.h"
#include "dbaccess/metadata/table_info_collect.h"
#include "dbaccess/statement/query.h"
#include "dbaccess/statement/sqlda.h"
#include "dbaccess/util/helpers.h"
#include "framework/core/text/text.h"

namespace {

// Both a plain select and a select for update return rows.
bool IsSelect(const TFIBQuery& query) {
  return query.SQLType() == SQLSelect || query.SQLType() == SQLSelectForUpdate;
}

// Character columns up to this length stay in the cache record; longer
// ones go to the cache's string store.
constexpr int MaxInlineText = 8;

// The character sets whose values are bytes, not text.
constexpr int CharsetNone = 0;
constexpr int CharsetOctets = 1;

}  // namespace

// ---- The select text ---------------------------------------------------------------------

void TFIBCustomDataSet::OnSelectSQLChanging(TObject*) {
  // Only marks the change; SQLChangedHandling does the cleanup at the next open.
  CheckClosed(" change SelectSQL ");
  FSelectSQLChanged = true;
}

// Drops everything derived from the old text. Because FPrepared is cleared, the next open prepares
// again.
void TFIBCustomDataSet::SQLChangedHandling() {
  CheckClosed(" change SelectSQL ");
  FieldDefs().Clear();
  FColumnOfFieldNo.clear();
  FPrepared = false;
  FSelectSQLChanged = false;
  ClearSortInfo();
}

// ---- Preparing ------------------------------------------------------------------------------

void TFIBCustomDataSet::InternalPrepare() {
  // Each missing link is taken from the other's default. The database comes first, so a
  // transaction can then be found through it.
  if (Database() == nullptr && Transaction() != nullptr) SetDatabase(Transaction()->DefaultDatabase());
  if (Transaction() == nullptr && Database() != nullptr) SetTransaction(Database()->DefaultTransaction());
  FBase.CheckDatabase();
  TFIBTransaction* transaction = Transaction();
  if (transaction == nullptr) RaiseClientError(ceTransactionNotAssigned, ComponentPath(this));
  // An inactive transaction gets this database as its default when it has none, and is started
  // only with poStartTransaction.
  if (!transaction->Active()) {
    if (transaction->DefaultDatabase() == nullptr) transaction->SetDefaultDatabase(Database());
    if (FOptions.Contains(poStartTransaction)) transaction->StartTransaction();
  }
  FBase.CheckTransaction();
  if (IsBlankText(SelectSQL().Text()))
    throw EFIBClientError(ceEmptyQuery,
                          ComponentPath(this) + ":\r\n" + Format(ClientErrorText(ceEmptyQuery), "Prepare"));
  // At design time the insert, update, delete and refresh statements that have text are prepared
  // as well.
  FSelectQuery->Prepare();
  if (ComponentState().Contains(TComponentStateItem::csDesigning))
    for (TFIBQuery* query : {FInsertQuery, FUpdateQuery, FDeleteQuery, FRefreshQuery})
      if (!IsBlankText(query->SQL().Text()) && !query->Prepared()) query->Prepare();
  FPrepared = true;
  // The field defs are read from the select's columns, which the prepare above just described.
  InternalInitFieldDefs();
}

const TpFIBFieldInfo* TFIBCustomDataSet::ColumnFieldInfo(const TFIBXSQLVAR& column) const {
  const std::string_view relation = column.RelationName();
  // An expression column has no relation, and it gives no info, as does a dataset without a
  // database.
  if (relation.empty() || Database() == nullptr) return nullptr;
  return ListTableInfo().GetFieldInfo(Database(), std::string(relation), FPrepareOptions.Contains(psApplyRepositary),
                                      std::string(column.FieldName()));
}

std::string TFIBCustomDataSet::ColumnDomainName(const TFIBXSQLVAR& column) const {
  const TpFIBFieldInfo* info = ColumnFieldInfo(column);
  return info != nullptr ? info->DomainName() : std::string();
}

bool TFIBCustomDataSet::ColumnDefaultsToEmptyString(const TFIBColumnDescriptor&, const TField* field) const {
  const TFIBXSQLVAR* column = SelectColumnOf(field);
  const TpFIBFieldInfo* info = column != nullptr ? ColumnFieldInfo(*column) : nullptr;
  // Needs both an empty default value text and the flag marking an empty-string default.
  return info != nullptr && info->DefaultValue().empty() && info->DefaultValueEmptyString();
}

// Adds one def per select column of a handled type and records its select index in
// FColumnOfFieldNo. Unhandled types add neither, so with columns A, X and B the defs are A and B
// and the mapping is {0, 2}. EndUpdate runs on every exit.
void TFIBCustomDataSet::InternalInitFieldDefs() {
  TFieldDefs& defs = FieldDefs();
  defs.BeginUpdate();
  struct TEndUpdate {
    TFieldDefs& Defs;
    ~TEndUpdate() { Defs.EndUpdate(); }
  } endUpdate{defs};
  defs.Clear();
  FColumnOfFieldNo.clear();
  TFIBXSQLDA& columns = FSelectQuery->Fields();
  for (int i = 0; i < columns.Count(); ++i) {
    const TFIBXSQLVAR& column = columns[i];
    const std::string name = column.Name();
    TField* persistent = FindField(name);
    const int scale = column.SQLScale();
    TFieldType type = ftUnknown;
    int size = 0;
    switch (column.SQLType()) {
      case SQLTypeTimeStamp:
        type = ftDateTime;
        break;
      case SQLTypeVarying:
      case SQLTypeText:
        type = ftString;
        size = column.SQLLen();
        // A persistent text field takes the column's length, so ReadColumn's size check passes.
        if (persistent != nullptr && persistent->DataType() == ftString && persistent->Size() != size)
          persistent->SetSize(size);
        break;
      case SQLTypeDouble:
      case SQLTypeFloat:
      case SQLTypeDFloat:
        type = ftFloat;
        break;
      case SQLTypeLong:
      case SQLTypeShort:
        // A scaled INTEGER or SMALLINT becomes a float. With psUseBooleanField, a column whose
        // domain name contains BOOLEAN becomes a Boolean, except in FIB$FIELDS_INFO. A SMALLINT
        // becomes a smallint field unless a persistent field of another class exists.
        if (scale < 0) {
          type = ftFloat;
        } else if (FPrepareOptions.Contains(psUseBooleanField) &&
                   !AnsiSameText(column.RelationName(), "FIB$FIELDS_INFO") &&
                   AnsiUpperCase(ColumnDomainName(column)).find("BOOLEAN") != std::string::npos) {
          type = ftBoolean;
        } else if (column.SQLLen() != 4 &&
                   (persistent == nullptr || dynamic_cast<TSmallintField*>(persistent) != nullptr)) {
          type = ftSmallint;
        } else {
          type = ftInteger;
        }
        break;
      case SQLTypeDate:
        type = ftDate;
        break;
      case SQLTypeTime:
        type = ftTime;
        break;
      case SQLTypeBlob:
        type = column.SQLSubtype() == 1 ? ftMemo : ftBlob;
        size = 8;
        break;
      case SQLTypeArray:
        type = ftBytes;
        size = 8;
        break;
      case SQLTypeInt64:
        // A persistent field takes the column's scale, a BIGINT's none
        // among them: with another it would shift every value.
        if (scale == 0 || scale >= -4 || FPrepareOptions.Contains(psSQLINT64ToBCD)) {
          type = ftBCD;
          size = -scale;
          if (persistent != nullptr && persistent->DataType() == ftBCD && persistent->Size() != size)
            persistent->SetSize(size);
        } else {
          type = ftFloat;
        }
        break;
      case SQLTypeBoolean:
      case SQLTypeBoolean1:
        type = ftBoolean;
        break;
      default:
        // An unhandled type gets no def and no mapping entry.
        continue;
    }
    defs.Add(name, type, size, false);
    FColumnOfFieldNo.push_back(i);
  }
}

// ---- The record buffer layout ----------------------------------------------------------

void TFIBCustomDataSet::BuildColumnLayout() {
  using TConversion = TFIBColumnDescriptor::TConversion;
  using TFieldForm = TFIBColumnDescriptor::TFieldForm;
  // Lays out the record buffer. Bytes before 6 form the header, with byte 5 the status, and then
  // come one null flag per column. Fixed columns follow in select order up to FFixedEnd, then
  // string-stored columns, then blob handles, then calculated fields. For example, INTEGER plus
  // VARCHAR(20) in a charset other than NONE or OCTETS: the data starts at 8, the INTEGER takes 8
  // to 12, the VARCHAR takes 12 to 32, and FBlobRefOffset is 32.
  TFIBXSQLDA& columns = FSelectQuery->Fields();
  const int count = columns.Count();
  FColumns.assign(static_cast<std::size_t>(count), TFIBColumnDescriptor{});
  FStringColumnCount = 0;
  FBlobColumnCount = 0;
  int offset = 6 + count;
  for (int i = 0; i < count; ++i) {
    const TFIBXSQLVAR& var = columns[i];
    TFIBColumnDescriptor& column = FColumns[static_cast<std::size_t>(i)];
    column.SQLType = var.SQLType();
    column.Scale = var.SQLScale();
    column.Nullable = var.IsNullable();
    column.DeclaredLength = var.SQLLen();
    column.IsDbKey = AnsiSameText(var.Name(), "DB_KEY") || AnsiSameText(var.Name(), "RDB$DB_KEY");
    column.StorageSize = column.DeclaredLength;
    switch (column.SQLType) {
      case SQLTypeVarying:
      case SQLTypeText:
        column.Conversion = column.SQLType == SQLTypeVarying ? TConversion::Varying : TConversion::Text;
        if (!column.IsDbKey) {
          // The low byte of the subtype is the character set. A DB key never counts as binary.
          const int charset = var.SQLSubtype() & 0xFF;
          column.Binary = charset == CharsetNone || charset == CharsetOctets;
          column.Octets = charset == CharsetOctets;
        }
        if (column.Binary) {
          column.StorageSize = column.DeclaredLength + 2;
          column.Conversion =
              column.SQLType == SQLTypeVarying ? TConversion::BinaryVarying : TConversion::BinaryText;
        }
        // A column longer than MaxInlineText goes to the string store, numbered in select order.
        if (column.DeclaredLength > MaxInlineText) {
          column.StringStored = true;
          column.StringIndex = FStringColumnCount++;
        }
        break;
      case SQLTypeLong:
      case SQLTypeShort:
        if (column.Scale < 0) {
          column.Conversion =
              column.SQLType == SQLTypeShort ? TConversion::ShortScaled : TConversion::LongScaled;
          // The type becomes DOUBLE, so readers treat the stored 8 bytes as the scaled value
          // already converted.
          column.SQLType = SQLTypeDouble;
          column.StorageSize = 8;
        } else {
          // A SMALLINT is held as the 32-bit integer its fields read.
          column.Conversion = column.SQLType == SQLTypeShort ? TConversion::ShortToInt : TConversion::Raw;
          column.StorageSize = 4;
        }
        break;
      case SQLTypeTime:
        // Held as the stored 32-bit count, and converted to milliseconds on each read by
        // ToFieldForm.
        column.FieldForm = TFieldForm::TimeOfDay;
        column.StorageSize = 4;
        break;
      case SQLTypeDate:
        column.Conversion = TConversion::Date;
        column.StorageSize = 4;
        break;
      case SQLTypeFloat:
        column.Conversion = TConversion::FloatToDouble;
        column.StorageSize = 8;
        break;
      case SQLTypeTimeStamp:
        column.FieldForm = TFieldForm::TimeStamp;
        column.StorageSize = 8;
        break;
      case SQLTypeDouble:
      case SQLTypeDFloat:
        column.StorageSize = 8;
        break;
      case SQLTypeInt64:
        // The same test as InternalInitFieldDefs, so exactly the columns made float fields there
        // get the scaled-as-float form.
        if (column.Scale < -4 && !FPrepareOptions.Contains(psSQLINT64ToBCD))
          column.FieldForm = TFieldForm::ScaledAsFloat;
        column.StorageSize = 8;
        break;
      case SQLTypeBoolean:
        column.StorageSize = 2;
        break;
      case SQLTypeBoolean1:
        // Held as the 2-byte Boolean of the older servers.
        column.Conversion = TConversion::Boolean1;
        column.StorageSize = 2;
        break;
      case SQLTypeBlob:
        // Only counted for the handle area; the column's own bytes still take its declared length
        // in the fixed part.
        ++FBlobColumnCount;
        break;
      default:
        break;
    }
    if (!column.StringStored) {
      // Fixed columns are placed in this first pass and string-stored ones after FFixedEnd in the
      // second.
      column.Offset = offset;
      offset += column.StorageSize;
    }
  }
  FFixedEnd = offset;
  for (TFIBColumnDescriptor& column : FColumns) {
    if (!column.StringStored) continue;
    column.Offset = offset;
    offset += column.StorageSize;
  }
  FBlobRefOffset = offset;
  offset += FBlobColumnCount * static_cast<int>(sizeof(TBlobStreamHandle));
  FRecordBufferSize = offset + CalcFieldsSize();
  // One text view per string-stored column.
  FRowTexts.assign(static_cast<std::size_t>(FStringColumnCount), std::string_view());
}

void TFIBCustomDataSet::CreateCache() {
  const int blobEnd = FBlobRefOffset + FBlobColumnCount * static_cast<int>(sizeof(TBlobStreamHandle));
  const int stringBytes =
      blobEnd - FBlobColumnCount * static_cast<int>(sizeof(TBlobStreamHandle)) - FFixedEnd;
  const int recordSize = blobEnd - TRecordsCache::RecordBufferOffset - stringBytes;
  FCache = std::make_unique<TRecordsCache>(FBufferChunks, FRecordBufferSize, recordSize, FStringColumnCount);
  FCache->AddBlock();
  FCache->SetKeepOldVersions(FCachedUpdates);
  for (const TFIBColumnDescriptor& column : FColumns)
    if (column.StringStored)
      FCache->SetStringColumn(column.StringIndex + 1, column.Offset - TRecordsCache::RecordBufferOffset,
                              column.DeclaredLength, column.Binary);
  // The scratch buffer is one full record buffer. Index -1 marks it empty, so its first use loads
  // a record.
  FScratch = std::make_unique<std::byte[]>(static_cast<std::size_t>(FRecordBufferSize));
  FScratchIndex = -1;
}

void TFIBCustomDataSet::FreeCache() noexcept {
  // Every handle in the cache and in the streams handed out goes stale,
  // and so does every record that held an array of its own.
  FBlobStreams->Clear();
  FHeldSlices.clear();
  FCache.reset();
  FScratch.reset();
  FScratchIndex = -1;
}

void TFIBCustomDataSet::ResetLayout() noexcept {
  // After this FColumns is empty, so ColumnOf returns null for every field until the next layout
  // is built.
  FCurrentRecord = -1;
  FCursorOpen = false;
  FFetchedCount = 0;
  FDeletedCount = 0;
  FPendingUpdateCount = 0;
  FUpdatesPending = false;
  FColumns.clear();
  FFetchPlan.clear();
  FStringColumnCount = 0;
  FBlobColumnCount = 0;
  FFixedEnd = 0;
  FBlobRefOffset = 0;
  FRecordBufferSize = 0;
}

// ---- Open and close -------------------------------------------------------------------

void TFIBCustomDataSet::InternalOpen() {
  TScreenCursorScope cursor(FSQLScreenCursor);
  if (FSelectSQLChanged) SQLChangedHandling();
  // The records come in the server's order: a sort remembered from before
  // would steer sorted searches and keep-sorting over records it never
  // ordered. Only a persistent sort survives, to be applied again.
  if (!FOptions.Contains(poPersistentSorting)) ClearSortInfo();
  // The prepare runs again after SQLChangedHandling, or when there are no field defs.
  if (!FPrepared || FieldDefs().Count() == 0) InternalPrepare();
  if (MasterDataSet() != nullptr) SetMasterParams();
  const bool select = IsSelect(*FSelectQuery);
  // Fields are created and bound before the statement runs.
  if (DefaultFields()) CreateFields();
  BindFields(true);
  FCurrentRecord = -1;
  DoAfterBind();
  DoAskRecordCount();
  // Anything but a select runs once and leaves an empty dataset: the
  // layout and the cache are built all the same, so that nothing reads a
  // record that is not there.
  FSelectQuery->ExecQuery();
  FCursorOpen = true;
  BuildColumnLayout();
  CreateCache();
  if (select) PrepareFetchPlan();
  // A filter set while the dataset was closed is parsed here, and only when no expression exists
  // yet.
  if (!IsBlankText(Filter()) && !FFilterExpression) BuildFilterExpression(Trim(Filter()), FilterOptions());
}

void TFIBCustomDataSet::InternalClose() {
  // Whatever closing the statement says, the dataset ends closed.
  struct TReset {
    TFIBCustomDataSet& DataSet;
    ~TReset() {
      DataSet.FreeCache();
      DataSet.ResetLayout();
      // The expression survives the close, but its field cache is cleared because default fields
      // are destroyed in this close.
      if (DataSet.FFilterExpression) DataSet.FFilterExpression->ClearFieldCache();
    }
  } reset{*this};
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  if (ComponentState().Contains(TComponentStateItem::csDesigning))
    for (TFIBQuery* query : {FInsertQuery, FUpdateQuery, FDeleteQuery, FRefreshQuery}) query->DropStatement();
  FSelectQuery->CloseCursor();
}

// ---- Link notifications ---------------------------------------------------------------

void TFIBCustomDataSet::OnLinkDatabaseDisconnecting(TObject*) {
  if (Active()) {
    // With cached updates every record is fetched so the records outlive the connection; otherwise
    // the dataset closes. Either way FPrepared is cleared so the next open prepares again.
    if (FCachedUpdates) {
      FetchAllQuietly();
    } else {
      Close();
    }
  }
  FPrepared = false;
  if (DatabaseDisconnecting) DatabaseDisconnecting(this);
}

void TFIBCustomDataSet::OnLinkDatabaseDisconnected(TObject*) {
  if (DatabaseDisconnected) DatabaseDisconnected(this);
}

void TFIBCustomDataSet::OnLinkDatabaseFreeing(TObject*) {
  if (DatabaseFree) DatabaseFree(this);
}

void TFIBCustomDataSet::OnLinkTransactionEnding(TObject*) {
  // The handler runs first. Then only a commit or rollback of an active dataset's transaction
  // leads to action.
  if (TransactionEnding) TransactionEnding(this);
  TFIBTransaction* transaction = Transaction();
  if (transaction == nullptr || !Active()) return;
  const TTransactionState state = transaction->TransactionState();
  if (state != tsDoRollback && state != tsDoCommit) return;
  const TComponentState componentState = ComponentState();
  // Without cached updates, or while the component is destroyed or being designed, the dataset
  // just closes.
  if (!FCachedUpdates || componentState.Contains(TComponentStateItem::csDestroying) ||
      componentState.Contains(TComponentStateItem::csDesigning)) {
    Close();
    return;
  }
  // Cached updates keep the records: everything is fetched while the
  // transaction is still there, and the blobs only it could read are read,
  // then only the statement closes.
  FetchAllQuietly();
  HoldTemporaryBlobs();
  FSelectQuery->CloseCursor();
}

void TFIBCustomDataSet::OnLinkTransactionEnded(TObject*) {
  if (TransactionEnded) TransactionEnded(this);
}

void TFIBCustomDataSet::OnLinkTransactionFreeing(TObject*) {
  if (TransactionFree) TransactionFree(this);
}
