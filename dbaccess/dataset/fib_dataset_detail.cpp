// TFIBCustomDataSet: the master-detail link and the scroll timers.
//
// A detail dataset's select statement takes its parameters from the fields
// of its master's current record: a parameter MAS_<field> or <field> takes
// the master field of that name. When the master moves to a record that
// gives other values, the detail reopens, at once or, with
// dcWaitEndMasterScroll, once the master has stood still for the end-scroll
// delay. A second timer calls OnEndScroll when the dataset itself has
// stopped scrolling.

#include <cstring>
#include <optional>

#include "dbaccess/client/errors.h"
#include "dbaccess/dataset/fib_dataset.h"
#include "dbaccess/dataset/fib_fields.h"
#include "dbaccess/dataset/stored_values.h"
#include "dbaccess/statement/query.h"
#include "dbaccess/statement/sqlda.h"
#include "dbaccess/util/helpers.h"
#include "dbaccess/util/number_text.h"
#include "dbaccess/util/raw_bytes.h"
#include "framework/core/text/text.h"

namespace {

// The master field a select parameter stands for, or nullptr.
TField* MasterFieldOf(TDataSet& master, std::string_view name) {
  // A name longer than four characters that starts with MAS_, in any case, is looked up without
  // the prefix, so both mas_ID and ID stand for the master field ID. A prefixed name whose master
  // field is missing gives nullptr and does not fall back to the full name. The bare name MAS_ is
  // looked up as it is.
  if (name.size() > 4 && AnsiSameText(name.substr(0, 4), "MAS_")) return master.FindField(name.substr(4));
  return master.FindField(name);
}

// The select statement's parameters with their master fields: the
// parameters in order, then the extra names that name one.
template <class Visit>
void ForEachMasterParam(TFIBQuery& query, TDataSet& master, Visit visit) {
  // Macro parameters are skipped, and so is any extra name the query cannot resolve. When the
  // visitor returns false, the walk stops at once and the extra names are not visited either.
  TFIBXSQLDA& params = query.Params();
  for (int i = 0; i < params.Count(); ++i) {
    TFIBXSQLVAR& param = params[i];
    if (param.IsMacro()) continue;
    if (TField* field = MasterFieldOf(master, param.Name())) {
      if (!visit(param, *field)) return;
    }
  }
  for (const std::string& name : query.ExtraParamNames()) {
    TFIBXSQLVAR* param = query.FindParam(name);
    if (param == nullptr) continue;
    if (TField* field = MasterFieldOf(master, name)) {
      if (!visit(*param, *field)) return;
    }
  }
}

bool IsBlobType(TFieldType type) { return IsBlobFieldType(type); }

}  // namespace

// ---- The link --------------------------------------------------------------------------------

TFIBDataLink::~TFIBDataLink() = default;

TDataSet* TFIBDataLink::DetailDataSet() const { return FDataSet; }

// When the master opens, the detail follows through MasterChanged, which may defer the reopen to
// the timer. When the master closes, an open detail closes too, unless dcIgnoreMasterClose is set.
void TFIBDataLink::ActiveChanged() {
  if (FDataSet == nullptr) return;
  if (Active()) {
    FDataSet->MasterChanged();
    return;
  }
  if (!FDataSet->DetailConditions().Contains(dcIgnoreMasterClose) && FDataSet->Active()) FDataSet->Close();
}

// A non-null field means a single field was edited, and that is ignored. Only a move to another
// record, or a whole-record change, makes an open detail compare its parameters and follow when
// they differ.
void TFIBDataLink::RecordChanged(TField* field) {
  if (FDataSet == nullptr || field != nullptr || !FDataSet->Active()) return;
  if (FDataSet->MasterParamsChanged()) FDataSet->MasterChanged();
}

// ---- The master data source ------------------------------------------------------------

TDataSource* TFIBCustomDataSet::GetDataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

TDataSet* TFIBCustomDataSet::MasterDataSet() const {
  TDataSource* source = GetDataSource();
  return source != nullptr ? source->DataSet() : nullptr;
}

// The loop climbs the chain of masters and raises if it reaches this dataset. The depth limit ends
// the walk even when a cycle further up never passes through this dataset. The link is created on
// first use.
void TFIBCustomDataSet::SetDataSource(TDataSource* source) {
  if (source == GetDataSource()) return;
  if (source != nullptr) {
    // The source's dataset, its master, and so on up, must not be this one.
    TDataSet* dataSet = source->DataSet();
    for (int depth = 0; dataSet != nullptr && depth < 1000; ++depth) {
      if (dataSet == this) RaiseClientError(ceCircularReference, ComponentPath(this));
      TDataSource* master = dataSet->GetDataSource();
      dataSet = master != nullptr ? master->DataSet() : nullptr;
    }
  }
  if (!FDataLink) FDataLink = std::make_unique<TFIBDataLink>(this);
  FDataLink->SetDataSource(source);
}

// ---- Master parameters ---------------------------------------------------------------------

bool TFIBCustomDataSet::StoredData(const TField& field, const TFIBColumnDescriptor*& column, char* data) {
  // Gives false when the field has no column, when the column's form is AsStored, when the record
  // is not visible, or when the value is null: a nonzero null byte at 6 plus the column index
  // marks null. Otherwise it copies StorageSize bytes into data. Every caller passes an 8-byte
  // buffer.
  column = ColumnOf(&field);
  if (column == nullptr || column->FieldForm == TFIBColumnDescriptor::TFieldForm::AsStored) return false;
  bool visible = true;
  const TRecordBuffer record = ReadBufferFor(visible);
  const auto index = static_cast<std::size_t>(column - FColumns.data());
  if (record == nullptr || !visible || record[6 + index] != std::byte{0}) return false;
  std::memcpy(data, record + column->Offset, static_cast<std::size_t>(column->StorageSize));
  return true;
}

// The parameter is set from the raw stored form. A scaled value goes in as its int64 with the
// column's scale, so no floating-point rounding is involved. A timestamp goes in as its stored
// date and time parts. Returning false sends the caller back to the field's typed value.
bool TFIBCustomDataSet::SetParamFromStored(TFIBXSQLVAR& param, const TField& field) {
  const TFIBColumnDescriptor* column = nullptr;
  char data[8];
  if (!StoredData(field, column, data)) return false;
  switch (column->FieldForm) {
    case TFIBColumnDescriptor::TFieldForm::ScaledAsFloat:
      param.SetAsInt64(LoadRaw<std::int64_t>(data));
      param.SetSQLScale(column->Scale);
      return true;
    case TFIBColumnDescriptor::TFieldForm::TimeOfDay:
      param.SetAsServerTime(LoadRaw<std::uint32_t>(data));
      return true;
    case TFIBColumnDescriptor::TFieldForm::TimeStamp: {
      const auto stamp = LoadRaw<TStoredStamp>(data);
      param.SetAsServerTimeStamp(stamp.Date, stamp.Time);
      return true;
    }
    case TFIBColumnDescriptor::TFieldForm::AsStored:
      break;
  }
  return false;
}

// Gives nullopt where there is no stored value, so the caller compares through the field instead.
// Otherwise the parameter's type must match, its scale must match for int64, and its first
// StorageSize data bytes must equal the stored ones.
std::optional<bool> TFIBCustomDataSet::ParamHoldsStored(const TFIBXSQLVAR& param, const TField& field) {
  const TFIBColumnDescriptor* column = nullptr;
  char data[8];
  if (!StoredData(field, column, data)) return std::nullopt;
  // The parameter as SetParamFromStored leaves it; any other form of it
  // is taken for a change (the detail then follows once more).
  const int type = column->FieldForm == TFIBColumnDescriptor::TFieldForm::ScaledAsFloat ? SQLTypeInt64
                   : column->FieldForm == TFIBColumnDescriptor::TFieldForm::TimeOfDay   ? SQLTypeTime
                                                                                        : SQLTypeTimeStamp;
  const auto size = static_cast<std::size_t>(column->StorageSize);
  return param.SQLType() == type && (type != SQLTypeInt64 || param.SQLScale() == column->Scale) &&
         std::memcmp(param.Data(), data, size) == 0;
}

// A null master field makes the parameter null. A master of this class gives its raw stored value
// first. Any other case goes by the field's data type, where blob types are passed as strings and
// types with no case raise ceUnsupportedFeature.
void TFIBCustomDataSet::SetMasterParams() {
  TDataSet* master = MasterDataSet();
  if (master == nullptr || !master->Active()) return;
  ForEachMasterParam(*FSelectQuery, *master, [this](TFIBXSQLVAR& param, TField& field) {
    if (field.IsNull()) {
      param.SetIsNull(true);
      return true;
    }
    // A master of ours gives the value its record holds, to the last digit
    // and the tenth of a millisecond, not the field's coarser form.
    if (auto* fibMaster = dynamic_cast<TFIBCustomDataSet*>(field.DataSet());
        fibMaster != nullptr && fibMaster->SetParamFromStored(param, field))
      return true;
    switch (field.DataType()) {
      case ftString:
        param.SetAsString(field.AsString());
        break;
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftBoolean:
        param.SetAsInteger(field.AsInteger());
        break;
      case ftFloat:
      case ftCurrency:
        param.SetAsDouble(field.AsFloat());
        break;
      case ftBCD: {
        const auto* bcd = dynamic_cast<const TFIBBCDField*>(&field);
        // A BCD field of size 0 is passed as an int64.
        if (bcd != nullptr && bcd->Size() == 0)
          param.SetAsInt64(field.AsLargeInt());
        else
          param.SetAsBcd(field.AsBCD());
        break;
      }
      case ftDate:
        param.SetAsDate(field.AsDateTime());
        break;
      case ftTime:
        param.SetAsTime(field.AsDateTime());
        break;
      case ftDateTime:
        param.SetAsDateTime(field.AsDateTime());
        break;
      default:
        if (!IsBlobType(field.DataType()))
          throw EFIBClientError(ceUnsupportedFeature,
                                ComponentPath(this) + ":\r\n" + std::string(ClientErrorText(ceUnsupportedFeature)));
        param.SetAsString(field.AsString());
        break;
    }
    return true;
  });
}

// A changed select text always counts as a change. The visitor returns !changed, so the walk stops
// at the first parameter that differs. Two nulls count as equal and the walk goes on; one null
// alone is a change.
bool TFIBCustomDataSet::MasterParamsChanged() {
  if (FSelectSQLChanged) return true;
  TDataSet* master = MasterDataSet();
  if (master == nullptr || !master->Active()) return false;
  bool changed = false;
  ForEachMasterParam(*FSelectQuery, *master, [&changed](TFIBXSQLVAR& param, TField& field) {
    const bool paramNull = param.IsNull();
    const bool fieldNull = field.IsNull();
    if (paramNull || fieldNull) {
      changed = paramNull != fieldNull;
      return !changed;
    }
    if (auto* fibMaster = dynamic_cast<TFIBCustomDataSet*>(field.DataSet()); fibMaster != nullptr) {
      const std::optional<bool> same = fibMaster->ParamHoldsStored(param, field);
      if (same.has_value()) {
        changed = !*same;
        return !changed;
      }
    }
    // These comparisons mirror the setters in SetMasterParams. Date, time and datetime all compare
    // as datetimes.
    switch (field.DataType()) {
      case ftString:
        changed = param.AsString() != field.AsString();
        break;
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftBoolean:
        changed = param.AsInteger() != field.AsInteger();
        break;
      case ftFloat:
      case ftCurrency:
        changed = param.AsDouble() != field.AsFloat();
        break;
      case ftBCD: {
        const auto* bcd = dynamic_cast<const TFIBBCDField*>(&field);
        // Compared as decimals: a value beyond the currency range is no
        // reason to raise.
        if (bcd != nullptr && bcd->Size() == 0)
          changed = param.AsInt64() != field.AsLargeInt();
        else
          changed = CompareBcd(param.AsBcd(), field.AsBCD()) != 0;
        break;
      }
      case ftDate:
      case ftTime:
      case ftDateTime:
        changed = param.AsDateTime() != field.AsDateTime();
        break;
      default:
        // Types with no case of their own, blobs included, compare as strings.
        changed = param.AsString() != field.AsString();
        break;
    }
    return !changed;
  });
  return changed;
}

// ---- Following the master ----------------------------------------------------------------

TDetailConditions TFIBCustomDataSet::DetailConditions() const {
  // dcWaitEndMasterScroll is never kept in the stored set. It is reported only while the refresh
  // timer exists with a nonzero interval.
  TDetailConditions conditions = FDetailConditions;
  conditions.Exclude(dcWaitEndMasterScroll);
  if (FMasterRefreshTimer && FMasterRefreshTimer->Interval() != 0) conditions.Include(dcWaitEndMasterScroll);
  return conditions;
}

// The timer is created disabled, with the end-scroll delay, and only when none exists yet. An
// existing timer keeps its interval. Clearing the condition destroys the timer and drops any
// pending refresh.
void TFIBCustomDataSet::SetDetailConditions(TDetailConditions conditions) {
  FDetailConditions = conditions;
  FDetailConditions.Exclude(dcWaitEndMasterScroll);
  if (!conditions.Contains(dcWaitEndMasterScroll)) {
    FMasterRefreshTimer.reset();
    return;
  }
  if (FMasterRefreshTimer) return;
  FMasterRefreshTimer = std::make_unique<TTimer>(nullptr);
  FMasterRefreshTimer->SetEnabled(false);
  FMasterRefreshTimer->SetInterval(FEndScrollDelay);
  FMasterRefreshTimer->OnTimer = TNotifyEvent(this, &TFIBCustomDataSet::MasterRefreshTimerTick);
}

// With no timer, or with a zero interval, the detail reopens at once. Otherwise disabling and then
// enabling the timer restarts its countdown, so each move of the master pushes the reopen back by
// the full delay.
void TFIBCustomDataSet::MasterChanged() {
  if (!FMasterRefreshTimer || FMasterRefreshTimer->Interval() == 0) {
    RefreshDetail();
    return;
  }
  // A master that is itself following its own master on its timer has
  // waited already: its details follow at once.
  auto* master = dynamic_cast<TFIBCustomDataSet*>(MasterDataSet());
  if (master != nullptr && master->FInTimerRefresh) {
    const bool saved = FInTimerRefresh;
    FInTimerRefresh = true;
    // The guard puts the flag back even if RefreshDetail throws. While the refresh runs, this
    // dataset's own details see the flag and follow at once.
    struct TRestore {
      bool& Flag;
      bool Saved;
      ~TRestore() { Flag = Saved; }
    } restore{FInTimerRefresh, saved};
    RefreshDetail();
    return;
  }
  FMasterRefreshTimer->SetEnabled(false);
  FMasterRefreshTimer->SetEnabled(true);
}

// Setting the flag for the tick lets the whole chain of details below follow in this one pass,
// with no waiting of its own.
void TFIBCustomDataSet::MasterRefreshTimerTick(TObject*) {
  const bool saved = FInTimerRefresh;
  FInTimerRefresh = true;
  struct TRestore {
    bool& Flag;
    bool Saved;
    ~TRestore() { Flag = Saved; }
  } restore{FInTimerRefresh, saved};
  RefreshDetail();
}

// The pending timer is stopped first, so a refresh already done is not repeated on its tick. The
// dataset reopens only when its select text is not blank and it is open or dcForceOpen is set. The
// scroll event goes out after the controls scope ends, and goes out even when nothing was
// reopened.
void TFIBCustomDataSet::RefreshDetail() {
  if (FMasterRefreshTimer) FMasterRefreshTimer->SetEnabled(false);
  {
    TDisableControlsScope controls(*this);
    if (!IsBlankText(SelectSQL().Text()) && (Active() || FDetailConditions.Contains(dcForceOpen))) {
      TScreenCursorScope cursor(FSQLScreenCursor);
      if (Active()) Close();
      Open();
    }
  }
  DataEvent(deDataSetScroll);
}

// The masters are checked first, from the top of the chain down, so each dataset compares against
// a master that has already settled. Afterwards the deferred refresh is cancelled, since the check
// has already brought this dataset up to date.
void TFIBCustomDataSet::MasterCheck() {
  TDataSet* master = MasterDataSet();
  if (auto* fibMaster = dynamic_cast<TFIBCustomDataSet*>(master)) fibMaster->MasterCheck();
  if (master != nullptr && Active() && MasterParamsChanged()) RefreshDetail();
  if (FMasterRefreshTimer) FMasterRefreshTimer->SetEnabled(false);
}

// ---- End of scrolling ------------------------------------------------------------------------

void TFIBCustomDataSet::RestartEndScrollTimer() {
  // Without an OnEndScroll handler the timer is destroyed. With one, the timer is created on first
  // use, and each call restarts its countdown, so it fires only after the dataset has stood still
  // for the delay.
  if (!OnEndScroll) {
    FEndScrollTimer.reset();
    return;
  }
  if (!FEndScrollTimer) {
    FEndScrollTimer = std::make_unique<TTimer>(nullptr);
    FEndScrollTimer->SetEnabled(false);
    FEndScrollTimer->SetInterval(FEndScrollDelay);
    FEndScrollTimer->OnTimer = TNotifyEvent(this, &TFIBCustomDataSet::EndScrollTimerTick);
  }
  FEndScrollTimer->SetEnabled(false);
  FEndScrollTimer->SetEnabled(true);
}

// The timer is disabled before the handler runs, so it fires once for each pause and not again
// while the dataset stays still.
void TFIBCustomDataSet::EndScrollTimerTick(TObject*) {
  if (FEndScrollTimer) FEndScrollTimer->SetEnabled(false);
  if (OnEndScroll) OnEndScroll(this);
}
