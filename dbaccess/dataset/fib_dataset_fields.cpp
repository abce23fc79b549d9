// TFIBCustomDataSet: field values in the record buffer, the columns behind
// fields, and the filter expression.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "dbaccess/cache/records_cache.h"
#include "dbaccess/client/errors.h"
#include "dbaccess/dataset/fib_dataset.h"
#include "dbaccess/dataset/fib_fields.h"
#include "dbaccess/dataset/stored_values.h"
#include "dbaccess/filter/expression_parser.h"
#include "dbaccess/statement/query.h"
#include "dbaccess/statement/sqlda.h"
#include "dbaccess/util/helpers.h"
#include "dbaccess/util/number_text.h"
#include "dbaccess/util/raw_bytes.h"
#include "framework/core/text/float_text.h"
#include "framework/core/text/text.h"

namespace {

using TFieldForm = TFIBColumnDescriptor::TFieldForm;

// Drops trailing bytes below 33, which are the space and the control characters. The bytes are
// compared as unsigned, so bytes of 128 and above are kept. For example, "AB  " with length 4
// gives 2, and an all-blank text gives 0.
std::size_t TrimmedLength(const char* text, std::size_t length) {
  while (length > 0 && static_cast<unsigned char>(text[length - 1]) < 33) --length;
  return length;
}

// A float field that reads or writes a NUMERIC's exact integer itself.
bool AccessesStoredValue(const TField* field, const TFIBColumnDescriptor& column) {
  // Only a NUMERIC held as a scaled 64-bit integer and shown through a float field can bypass the
  // conversion. Every other column keeps its form choice.
  if (column.FieldForm != TFieldForm::ScaledAsFloat) return false;
  const auto* floatField = dynamic_cast<const TFIBFloatField*>(field);
  return floatField != nullptr && floatField->AccessingStored();
}

// A double as the single-precision FLOAT the server stores; one beyond
// that range is refused here rather than by the server at the post.
double ToSinglePrecision(const TField* field, double value) {
  // The largest float lies just below 2^128, where one float step is 2^104. Narrowing therefore
  // rounds anything below largest + 2^103 down to largest, and the limit marks where that stops.
  constexpr double largest = std::numeric_limits<float>::max();
  // Half a unit past the largest float still rounds to it.
  constexpr double limit = largest + 0x1p103;
  // Written as a negated range test so that a NaN fails it as well, since every comparison with
  // NaN is false.
  if (!(value > -limit && value < limit))
    field->DataSet()->DatabaseError(FloatToStr(value) + " is not a valid value for field '" +
                                    field->DisplayName() + "'");
  // Clamping first keeps the narrowing in range for a value between largest and the limit. The
  // result is widened back to double, which keeps exactly the single-precision value.
  return static_cast<float>(std::clamp(value, -largest, largest));
}

// The bytes of a field form.
std::size_t FieldFormSize(TFieldForm form) {
  // The time-of-day form is a 32-bit count of milliseconds. Every other converted form is a
  // double.
  return form == TFieldForm::TimeOfDay ? sizeof(std::int32_t) : sizeof(double);
}

// The stored value in the field's form; the bytes that form takes.
std::size_t ToFieldForm(const TFIBColumnDescriptor& column, const char* stored, char* target) {
  // Writes the field-form value into target and returns its byte count, so the caller copies or
  // compares only those bytes. In this file both callers pass an 8-byte buffer and call it only
  // for a converted form, so the raw copy at the end is not reached from here.
  switch (column.FieldForm) {
    case TFieldForm::ScaledAsFloat:
      StoreRaw<double>(target, ScaledToDouble(LoadRaw<std::int64_t>(stored), column.Scale));
      return sizeof(double);
    case TFieldForm::TimeOfDay:
      StoreRaw<std::int32_t>(target, TimeOfDayMSecs(LoadRaw<std::uint32_t>(stored)));
      return sizeof(std::int32_t);
    case TFieldForm::TimeStamp:
      StoreRaw<double>(target, TimeStampMSecs(LoadRaw<TStoredStamp>(stored)));
      return sizeof(double);
    case TFieldForm::AsStored:
      break;
  }
  std::memcpy(target, stored, static_cast<std::size_t>(column.StorageSize));
  return static_cast<std::size_t>(column.StorageSize);
}

}  // namespace

// ---- Columns of fields ------------------------------------------------------------------

const TFIBColumnDescriptor* TFIBCustomDataSet::ColumnOf(const TField* field) const {
  // FieldNo is 1-based into FColumnOfFieldNo, which holds the select column index of each field
  // def. That index picks the descriptor in FColumns, which is built over the same select columns.
  // Example: with columns A, X (an unsupported type) and B, field 2 maps to entry 1, which holds
  // 2, so it gets FColumns[2]. A field of another dataset, or one with no positive number, gives
  // null.
  if (field == nullptr || field->DataSet() != this) return nullptr;
  const int number = field->FieldNo();
  if (number < 1 || number > static_cast<int>(FColumnOfFieldNo.size())) return nullptr;
  const auto column = static_cast<std::size_t>(FColumnOfFieldNo[static_cast<std::size_t>(number - 1)]);
  return column < FColumns.size() ? &FColumns[column] : nullptr;
}

// Tries the same numbering as ColumnOf, then falls back to a search by name. The fallback is what
// finds a field of another dataset, or one not yet bound to a number.
TFIBXSQLVAR* TFIBCustomDataSet::SelectColumnOf(const TField* field) const {
  if (field == nullptr || field->FieldKind() != fkData) return nullptr;
  TFIBXSQLDA& columns = FSelectQuery->Fields();
  const int number = field->FieldNo();
  if (field->DataSet() == this && number >= 1 && number <= static_cast<int>(FColumnOfFieldNo.size())) {
    const int column = FColumnOfFieldNo[static_cast<std::size_t>(number - 1)];
    if (column < columns.Count()) return &columns[column];
  }
  const int index = columns.IndexOfName(field->FieldName());
  return index >= 0 ? &columns[index] : nullptr;
}

// ---- Reading -------------------------------------------------------------------------------

TRecordBuffer TFIBCustomDataSet::ReadBufferFor(bool& visible) {
  // Chooses the buffer a field read uses and reports through visible whether RecordIsVisible
  // accepts it. It returns null when there is no cache, no record, or the record asked for is not
  // held.
  visible = true;
  if (!FCache) return nullptr;
  TRecordBuffer record = nullptr;
  // A record read by number (RecordFieldValue), or in the filter state the
  // record under test: both outside the window, in the scratch buffer.
  const int outside = FValueAtRecord >= 0 ? FValueAtRecord : (State() == dsFilter ? FCurrentRecord : -1);
  if (outside >= 0 || State() == dsFilter) {
    if (!IsHeld(outside)) return nullptr;
    // The scratch copy is reused while it still holds the record asked for, so a filter that reads
    // several fields of one record loads it once. It is loaded again only for another record, or
    // when a filter test needs calculated fields not yet computed for this copy.
    if (FScratchIndex != outside || (State() == dsFilter && !FScratchCalculated)) {
      ReadCachedRecord(outside, FScratch.get());
      FScratchIndex = outside;
      FScratchCalculated = false;
      // A record under test (filter, locate, lookup) answers for its
      // calculated fields too; a value read by number leaves them alone,
      // since it never shows the record.
      if (State() == dsFilter && CalcFieldsSize() > 0) {
        GetCalcFields(FScratch.get());
        FScratchCalculated = true;
      }
    }
    record = FScratch.get();
  } else {
    switch (State()) {
      case dsCalcFields:
        record = CalcBuffer();
        break;
      case dsOldValue: {
        if (IsEmpty()) return nullptr;
        const int index = RecordIndexOf(ActiveBuffer());
        if (!IsHeld(index)) return ActiveBuffer();
        // Old values come from the cache's old version, which CreateCache keeps only with cached
        // updates. The scratch index is cleared because the scratch no longer holds the record's
        // current version. This path also returns before the visibility check.
        FCache->ReadOldVersion(CacheSlot(index) + 1, reinterpret_cast<char*>(FScratch.get()));
        FScratchIndex = -1;
        return FScratch.get();
      }
      default:
        if (IsEmpty()) return nullptr;
        record = ActiveBuffer();
        break;
    }
  }
  // Both the scratch path and the active buffer go through the visibility check. A record that
  // fails it reads as having no value.
  if (record != nullptr) visible = RecordIsVisible(record);
  return record;
}

// Returns false for no record, a hidden record, or a null value. With a null buffer it only
// reports whether a value is there.
bool TFIBCustomDataSet::GetFieldData(TField* field, void* buffer) {
  bool visible = true;
  TRecordBuffer record = ReadBufferFor(visible);
  if (record == nullptr || !visible) return false;
  if (field->FieldNo() < 0) {
    // Calculated fields live in the last CalcFieldsSize bytes of the record buffer. Each field has
    // one flag byte at its Offset (nonzero means it has a value, and SetFieldData writes 1),
    // followed by DataSize bytes of data.
    const std::byte* calc = record + (FRecordBufferSize - CalcFieldsSize()) + field->Offset();
    const bool has = calc[0] != std::byte{0};
    if (has && buffer != nullptr) std::memcpy(buffer, calc + 1, static_cast<std::size_t>(field->DataSize()));
    return has;
  }
  const TFIBColumnDescriptor* column = ColumnOf(field);
  if (column == nullptr) return false;
  const auto index = static_cast<std::size_t>(column - FColumns.data());
  // Bytes 6 to 6+count-1 of a record are the null flags, one per column in select order, laid out
  // by BuildColumnLayout. Zero means the column holds a value.
  const bool has = record[6 + index] == std::byte{0};
  if (!has || buffer == nullptr) return has;
  return ReadColumn(field, *column, record, buffer);
}

bool TFIBCustomDataSet::ReadColumn(TField* field, const TFIBColumnDescriptor& column, TRecordBuffer record,
                                   void* buffer) {
  // Copies the column's bytes at its layout offset into the field's buffer, in the form that field
  // reads.
  const char* source = reinterpret_cast<const char*>(record) + column.Offset;
  const auto declared = static_cast<std::size_t>(column.DeclaredLength);
  if (column.SQLType == SQLTypeVarying || column.SQLType == SQLTypeText) {
    auto* text = static_cast<char*>(buffer);
    // A field shorter than the column's declared length is reported as an error before anything is
    // copied.
    if (field->Size() < column.DeclaredLength)
      RaiseClientError(ceFieldSizeTooSmall, Name(), field->FieldName());
    std::size_t length;
    if (column.IsDbKey) {
      // A DB key's bytes may contain zeros, so its full declared length is taken instead of
      // searching for a terminator.
      length = declared;
    } else {
      // A value that fills its column has no terminator: the column's
      // length bounds it.
      const void* zero = std::memchr(source, 0, declared);
      length = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - source) : declared;
      if (FOptions.Contains(poTrimCharFields)) length = TrimmedLength(source, length);
    }
    // The copy never exceeds the field's Size.
    length = std::min(length, static_cast<std::size_t>(field->Size()));
    std::memcpy(text, source, length);
    text[length] = '\0';
    // Read once per cell of every record a grid loads: the usual class is
    // told apart without a walk of the class tree.
    auto* fibString = typeid(*field) == typeid(TFIBStringField) ? static_cast<TFIBStringField*>(field)
                                                                 : dynamic_cast<TFIBStringField*>(field);
    // The field is told the true length, which for a DB key can include zero bytes that a
    // terminator search would cut.
    if (fibString != nullptr) fibString->SetValueLength(static_cast<int>(length), column.IsDbKey);
    return true;
  }
  if (field->DataType() == ftBCD) {
    auto* fibBcd = dynamic_cast<TFIBBCDField*>(field);
    // Unless the field reads the raw integer, the scaled 64-bit value becomes a TBcd with -Scale
    // decimal places, for example 2 places for a column of Scale -2.
    if (fibBcd == nullptr || !fibBcd->ReadingRaw()) {
      std::int64_t raw = 0;
      std::memcpy(&raw, source, sizeof raw);
      TBcd bcd;
      Int64ToBcd(-column.Scale, bcd, raw);
      std::memcpy(buffer, &bcd, sizeof bcd);
      return true;
    }
  }
  // A value held in the server's form goes to the field in the field's.
  char converted[8];
  // For a converted form, the value is read from the 8-byte local buffer and only the bytes of
  // that form are available. For example, a time of day gives 4 bytes.
  std::size_t available = static_cast<std::size_t>(column.StorageSize);
  if (column.FieldForm != TFieldForm::AsStored && !AccessesStoredValue(field, column)) {
    available = ToFieldForm(column, source, converted);
    source = converted;
  }
  // A negative DataSize counts as zero. Whatever the source cannot fill is zeroed; a field of
  // DataSize 8 reading a 4-byte form gets 4 bytes of value and then 4 zeros.
  const auto size = static_cast<std::size_t>(std::max(field->DataSize(), 0));
  const std::size_t copied = std::min(size, available);
  std::memcpy(buffer, source, copied);
  if (copied < size) std::memset(static_cast<char*>(buffer) + copied, 0, size - copied);
  return true;
}

// Writes a field-form value back into the column's stored form at stored. Here held is true when
// the column currently holds a value, and only then does the comparison with the current value
// apply.
void TFIBCustomDataSet::StoreFromFieldForm(const TField* field, const TFIBColumnDescriptor& column,
                                           const void* value, char* stored, bool held) const {
  // What the field writes back unchanged from its read leaves the stored
  // value as it is: the field's form cannot tell it apart.
  char current[8];
  if (held) {
    const std::size_t size = ToFieldForm(column, stored, current);
    // Only the bytes of the form are compared: 4 for a time of day, 8 otherwise.
    if (std::memcmp(current, value, size) == 0) return;
  }
  const auto invalid = [&](const std::string& text) {
    DatabaseError(text + " is not a valid value for field '" + field->DisplayName() + "'");
  };
  switch (column.FieldForm) {
    case TFieldForm::ScaledAsFloat: {
      const double number = LoadRaw<double>(static_cast<const char*>(value));
      std::int64_t scaled = 0;
      if (!DoubleToScaledInt64(number, -column.Scale, scaled)) invalid(FloatToStr(number));
      StoreRaw<std::int64_t>(stored, scaled);
      break;
    }
    case TFieldForm::TimeOfDay: {
      const auto msecs = LoadRaw<std::int32_t>(static_cast<const char*>(value));
      // Only a time from midnight up to just under a day is accepted. It is stored as ten times
      // the milliseconds; for example 12:30:00 is 45000000 ms and is stored as 450000000.
      if (msecs < 0 || msecs >= MSecsPerDay) invalid(std::to_string(msecs));
      StoreRaw<std::uint32_t>(stored, static_cast<std::uint32_t>(msecs) * 10);
      break;
    }
    case TFieldForm::TimeStamp: {
      const double msecs = LoadRaw<double>(static_cast<const char*>(value));
      TStoredStamp stamp;
      if (!MSecsToStoredStamp(msecs, stamp)) invalid(FloatToStr(msecs));
      StoreRaw<TStoredStamp>(stored, stamp);
      break;
    }
    case TFieldForm::AsStored:
      break;
  }
}

bool TFIBCustomDataSet::GetStateFieldData(TDataSetState state, TField* field, void* buffer) {
  // When the dataset is already in that state, the temporary switch is skipped.
  if (State() == state) return GetFieldData(field, buffer);
  // The requested state holds only for this scope, so GetFieldData picks its buffer by it.
  TTempState scope(*this, state);
  return GetFieldData(field, buffer);
}

// ---- Writing -------------------------------------------------------------------------------

void TFIBCustomDataSet::SetFieldData(TField* field, const void* buffer) {
  // Calculated fields and data fields take separate paths. Both then share the change event at the
  // end.
  const TDataSetState state = State();
  if (field->FieldNo() < 0) {
    // A calculated field writes only its slot in the record's tail, with no edit-state check and
    // no change to the record's status or modified flag.
    TRecordBuffer record = state == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    if (record == nullptr) return;
    std::byte* calc = record + (FRecordBufferSize - CalcFieldsSize()) + field->Offset();
    calc[0] = buffer != nullptr ? std::byte{1} : std::byte{0};
    if (buffer != nullptr) std::memcpy(calc + 1, buffer, static_cast<std::size_t>(field->DataSize()));
  } else {
    CheckEditState();
    const TFIBColumnDescriptor* column = ColumnOf(field);
    if (column == nullptr) return;
    // Validation sees the value as given by the field, a null buffer included, before any
    // conversion to the stored form.
    field->Validate(buffer);
    TRecordBuffer record = ActiveBuffer();
    const auto index = static_cast<std::size_t>(column - FColumns.data());
    char* target = reinterpret_cast<char*>(record) + column->Offset;
    if (buffer != nullptr && field->DataType() == ftString) {
      // Only a text field can be one (the type compared first: far cheaper
      // than the cast, on every write to a field).
      auto* fibString = dynamic_cast<TFIBStringField*>(field);
      // An empty text becomes null when the field asks for that. The exception is a NOT NULL
      // column whose default is an empty string, where the empty text is kept.
      if (fibString != nullptr && fibString->EmptyStrToNull() && static_cast<const char*>(buffer)[0] == '\0' &&
          !(ColumnDefaultsToEmptyString(*column, field) && !column->Nullable))
        buffer = nullptr;
    }
    if (buffer == nullptr) {
      // For a null value only the flag is set, and the column's bytes keep their old contents.
      record[6 + index] = std::byte{1};
    } else {
      const auto storage = static_cast<std::size_t>(column->StorageSize);
      if (column->SQLType == SQLTypeVarying || column->SQLType == SQLTypeText) {
        const auto* text = static_cast<const char*>(buffer);
        // Text is cut at its terminator or at the storage size, and the rest is zero-filled, so
        // ReadColumn's terminator search finds the end. A DB key copies the full storage.
        const std::size_t length = column->IsDbKey ? storage : strnlen(text, storage);
        std::memcpy(target, text, length);
        std::memset(target + length, 0, storage - length);
      } else if (field->DataType() == ftBCD && dynamic_cast<TFIBBCDField*>(field) == nullptr) {
        TBcd bcd;
        std::memcpy(&bcd, buffer, sizeof bcd);
        std::int64_t value = 0;
        int places = 0;
        BcdToInt64(bcd, value, places);
        for (; places < -column->Scale; ++places) value *= 10;
        for (; places > -column->Scale; --places) value /= 10;
        std::memcpy(target, &value, sizeof value);
      } else if (column->FieldForm != TFieldForm::AsStored && !AccessesStoredValue(field, *column) &&
                 static_cast<std::size_t>(std::max(field->DataSize(), 0)) >=
                     FieldFormSize(column->FieldForm)) {
        // The conversion back is used only when the field's buffer holds a whole value of the
        // form; a smaller field falls to the plain copy below.
        StoreFromFieldForm(field, *column, buffer, target, record[6 + index] == std::byte{0});
      } else {
        // Copies at most the storage size and zero-fills the rest.
        const std::size_t copied = std::min(storage, static_cast<std::size_t>(std::max(field->DataSize(), 0)));
        std::memcpy(target, buffer, copied);
        std::memset(target + copied, 0, storage - copied);
        // A FLOAT keeps what the server will keep: the value in single
        // precision.
        if (column->Conversion == TFIBColumnDescriptor::TConversion::FloatToDouble &&
            copied == sizeof(double))
          StoreRaw<double>(target, ToSinglePrecision(field, LoadRaw<double>(target)));
      }
      // The null flag is cleared only once the value is written.
      record[6 + index] = std::byte{0};
    }
    // Byte 5 is the record's update status. Only the first change of an unmodified record sets it,
    // to inserted in the insert state and to modified otherwise, so FPendingUpdateCount counts
    // each record once.
    auto& status = reinterpret_cast<std::uint8_t&>(record[5]);
    if (status == cusUnmodified) {
      status = state == dsInsert ? cusInserted : cusModified;
      ++FPendingUpdateCount;
    }
    SetModified(true);
  }
  // No field-change event fires while calculating, filtering or setting new values. In every other
  // state both paths above notify.
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue) {
    TDataEventInfo info;
    info.Field = field;
    DataEvent(deFieldChange, info);
  }
}

// ---- Origins --------------------------------------------------------------------------------

std::string TFIBCustomDataSet::OriginTableOf(const TField* field) const {
  // A lookup field follows to the lookup dataset's result field and asks it, recursively. A data
  // field gives its select column's relation, and anything unresolved gives an empty text.
  if (field == nullptr) return {};
  if (field->FieldKind() == fkCalculated) return "CALCULATED";
  if (field->FieldKind() == fkLookup) {
    auto* lookup = dynamic_cast<TFIBCustomDataSet*>(field->LookupDataSet());
    TField* result = lookup != nullptr ? lookup->FindField(field->LookupResultField()) : nullptr;
    return result != nullptr ? lookup->OriginTableOf(result) : std::string();
  }
  const TFIBXSQLVAR* column = SelectColumnOf(field);
  return column != nullptr ? std::string(column->RelationName()) : std::string();
}

std::string TFIBCustomDataSet::OriginColumnOf(const TField* field) const {
  if (field == nullptr) return {};
  // A calculated field's origin column is its own name, so OriginOf gives CALCULATED followed by
  // the name.
  if (field->FieldKind() == fkCalculated) return field->FieldName();
  if (field->FieldKind() == fkLookup) {
    auto* lookup = dynamic_cast<TFIBCustomDataSet*>(field->LookupDataSet());
    TField* result = lookup != nullptr ? lookup->FindField(field->LookupResultField()) : nullptr;
    return result != nullptr ? lookup->OriginColumnOf(result) : std::string();
  }
  const TFIBXSQLVAR* column = SelectColumnOf(field);
  return column != nullptr ? std::string(column->FieldName()) : std::string();
}

std::string TFIBCustomDataSet::OriginOf(TField* field) {
  // A closed dataset with an unbound data field (FieldNo 0) is prepared and its fields bound
  // first, so the field has a number and the select has columns. When nothing is found, the result
  // is just ".".
  if (!Active() && field->FieldNo() == 0 && field->FieldKind() == fkData) {
    if (!FPrepared || FieldDefs().Count() == 0) InternalPrepare();
    BindFields(true);
  }
  return OriginTableOf(field) + "." + OriginColumnOf(field);
}

TField* TFIBCustomDataSet::FieldByOrigin(std::string_view origin) {
  // The fields are searched in order and the first one whose table-dot-column origin matches wins;
  // each test may prepare the dataset.
  for (TField* field : Fields())
    if (OriginOf(field) == origin) return field;
  return nullptr;
}

// ---- Filtering ------------------------------------------------------------------------------

void TFIBCustomDataSet::BuildFilterExpression(const std::string& text, TFilterOptions options) {
  // While the expression is parsed, calculated fields are switched to internally calculated ones.
  // TRestore switches them back and lowers FFilterBuildDepth on every exit, the blank-text return
  // and a parser exception included.
  std::vector<TField*> switched;
  ++FFilterBuildDepth;
  struct TRestore {
    TFIBCustomDataSet& DataSet;
    std::vector<TField*>& Switched;
    ~TRestore() {
      for (TField* field : Switched) field->SetFieldKind(fkCalculated);
      --DataSet.FFilterBuildDepth;
    }
  } restore{*this, switched};
  // Calculated fields take part in a filter as internally calculated ones.
  for (TField* field : Fields()) {
    if (field->FieldKind() != fkCalculated) continue;
    field->SetFieldKind(fkInternalCalc);
    switched.push_back(field);
  }
  FFilterExpression.reset();
  // A blank text leaves no expression at all.
  if (IsBlankText(text)) return;
  FFilterExpression = std::make_unique<TExpressionParser>(*this, Trim(text), options);
}

void TFIBCustomDataSet::UpdateFilter(const std::string& text, TFilterOptions options, bool) {
  if (Active()) {
    CheckBrowseMode();
    // The expression is rebuilt only when the trimmed text or the options differ. A closed dataset
    // only keeps the text, and InternalOpen parses it.
    if (!FFilterExpression || FFilterExpression->Text() != Trim(text) || !(FFilterExpression->Options() == options))
      BuildFilterExpression(text, options);
  }
  TDataSet::SetFilterText(text);
  TDataSet::SetFilterOptions(options);
  // After a change, a filtered open dataset moves to its first record that passes.
  if (Active() && Filtered()) First();
}

void TFIBCustomDataSet::SetFilterText(const std::string& text) { UpdateFilter(text, FilterOptions(), true); }

void TFIBCustomDataSet::SetFilterOptions(TFilterOptions options) { UpdateFilter(Filter(), options, false); }
