/*
 * Implements the base field: binding to a dataset, property setters, value access through the
 * dataset's record buffer, the text paths and the ordered field list. Binding setters require a
 * closed dataset, and presentation setters tell an open dataset through a data event. A field
 * never stores its value. GetData and SetData go through TDataSet, except while Validate runs,
 * when reads come from the pending buffer. Typed accessors in the base class raise access errors
 * for subclasses to override, and text passes through the OnGetText and OnSetText handlers when
 * they are assigned.
 */
#include "framework/core/data/fields.h"

#include <algorithm>
#include <cstring>

#include "framework/core/data/dataset.h"
#include "framework/core/text/float_text.h"
#include "framework/core/text/text.h"

namespace {

// Indexed by the numeric value of TFieldType, so the order of names must follow the enum's order.
const char* const kFieldTypeNames[FieldTypeCount] = {
    "Unknown",    "String",    "SmallInt",  "Integer",    "Word",      "Boolean",     "Float",   "Currency",
    "BCD",        "Date",      "Time",      "DateTime",   "Bytes",     "VarBytes",    "AutoInc", "Blob",
    "Memo",       "Graphic",   "FmtMemo",   "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor",  "FixedChar",
    "WideString", "Largeint",  "ADT",       "Array",      "Reference", "DataSet",     "OraBlob", "OraClob",
    "Variant",    "Interface", "IDispatch", "Guid",       "TimeStamp", "FMTBcd"};

}  // namespace

const char* FieldTypeName(TFieldType type) {
  const int index = static_cast<int>(type);
  // A negative or too-large value gives "Unknown" instead of reading outside the table.
  return index >= 0 && index < FieldTypeCount ? kFieldTypeNames[index] : "Unknown";
}

bool IsBlobFieldType(TFieldType type) {
  // Relies on the enum order: the run from Blob to TypedBinary covers seven types, and the two Ora
  // blob types sit outside it.
  return (type >= ftBlob && type <= ftTypedBinary) || type == ftOraBlob || type == ftOraClob;
}

// --- TField ---------------------------------------------------------------

TField::TField(TComponent* owner) : TComponent(owner) {}

TField::~TField() {
  // Leave the field list at once; the dataset still hears of the removal
  // through its free notification, after this object is gone.
  if (FDataSet != nullptr) {
    // Goes straight to the list through friend access with no inactive check, so a field can be
    // destroyed while its dataset is open.
    FDataSet->FFields.Remove(this);
    FDataSet = nullptr;
  }
}

// Every path that needs the dataset passes through here, so an unbound field raises instead of
// dereferencing null.
TDataSet& TField::CheckDataSet() const {
  if (FDataSet == nullptr) throw EDatabaseError("Field '" + DisplayName() + "' has no dataset");
  return *FDataSet;
}

void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  if (dataSet != nullptr) {
    dataSet->CheckInactive();
    // These checks run before DetachField, so a check that raises leaves the field bound to its
    // old dataset.
    if (!FFieldName.empty() && dataSet->FindField(FFieldName) != nullptr)
      dataSet->DatabaseError("Duplicate field name '" + FFieldName + "'");
  }
  if (FDataSet != nullptr) FDataSet->DetachField(this);
  if (dataSet != nullptr) dataSet->AttachField(this);
}

void TField::SetFieldName(const std::string& name) {
  if (name == FFieldName) return;
  if (FDataSet != nullptr) {
    FDataSet->CheckInactive();
    TField* other = FDataSet->FindField(name);
    // FindField ignores case, so renaming "name" to "Name" finds this field itself; the other !=
    // this test lets that rename through.
    if (other != nullptr && other != this) FDataSet->DatabaseError("Duplicate field name '" + name + "'");
  }
  FFieldName = name;
}

void TField::SetFieldKind(TFieldKind kind) {
  if (kind == FFieldKind) return;
  // The dataset decides: a database dataset switches its calculated fields
  // to internal calculation while it builds a filter, open as it is.
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  FFieldKind = kind;
}

void TField::SetSize(int size) {
  if (size == FSize) return;
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  // The size is checked before it is stored, so a refused size leaves FSize unchanged; the base
  // class accepts only 0.
  CheckTypeSize(size);
  FSize = size;
}

void TField::CheckTypeSize(int size) const {
  if (size != 0) throw EDatabaseError("Invalid field size");
}

// Gives -1 for an unbound field.
int TField::Index() const { return FDataSet != nullptr ? FDataSet->FFields.IndexOf(this) : -1; }

void TField::SetIndex(int index) {
  if (FDataSet == nullptr) return;
  TFields& fields = FDataSet->FFields;
  const int current = fields.IndexOf(this);
  if (current < 0) return;
  // With 5 fields, SetIndex(9) moves the field to 4 and SetIndex(-3) moves it to 0; the
  // list-change event fires only when the position really changes.
  index = std::clamp(index, 0, fields.Count() - 1);
  if (index == current) return;
  fields.Move(current, index);
  FDataSet->DataEvent(deFieldListChange);
}

void TField::SetDisplayLabel(const std::string& label) {
  // A label equal to the field name is stored as empty, so DisplayLabel keeps following the name
  // after a rename; the comparison is case-sensitive.
  const std::string stored = label == FFieldName ? std::string() : label;
  if (stored == FDisplayLabel) return;
  FDisplayLabel = stored;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(int width) {
  if (width == FDisplayWidth) return;
  FDisplayWidth = width;
  PropertyChanged(true);
}

void TField::SetAlignment(TAlignment alignment) {
  if (alignment == FAlignment) return;
  FAlignment = alignment;
  PropertyChanged(false);
}

void TField::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  PropertyChanged(true);
}

void TField::SetReadOnly(bool readOnly) {
  if (readOnly == FReadOnly) return;
  FReadOnly = readOnly;
  PropertyChanged(false);
}

void TField::SetEditMask(const std::string& mask) {
  if (mask == FEditMask) return;
  FEditMask = mask;
  PropertyChanged(false);
}

// Only data and internal-calculation fields follow the dataset. A lookup field is writable when
// all its key fields are, and any other kind, calculated included, is never writable.
bool TField::CanModify() const {
  if (FReadOnly || FDataSet == nullptr) return false;
  switch (FFieldKind) {
    case fkData:
    case fkInternalCalc:
      return FDataSet->CanModify();
    case fkLookup: {
      if (FKeyFields.empty()) return false;
      // A lookup with no key fields was refused above, so this loop always checks at least the
      // names given.
      for (TField* key : FDataSet->GetFieldList(FKeyFields))
        if (!key->CanModify()) return false;
      return true;
    }
    default:
      return false;
  }
}

// The free notification moves from the old lookup dataset to the new one, so Notification can
// clear FLookupDataSet when that dataset is destroyed.
void TField::SetLookupDataSet(TDataSet* dataSet) {
  if (dataSet == FLookupDataSet) return;
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  if (FLookupDataSet != nullptr) RemoveFreeNotification(FLookupDataSet);
  FLookupDataSet = dataSet;
  if (FLookupDataSet != nullptr) FreeNotification(FLookupDataSet);
}

void TField::SetKeyFields(const std::string& names) {
  // There is no early return on an equal value, so even an unchanged assignment raises on an open
  // dataset.
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  FKeyFields = names;
}

void TField::SetLookupKeyFields(const std::string& names) {
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  FLookupKeyFields = names;
}

void TField::SetLookupResultField(const std::string& name) {
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  FLookupResultField = name;
}

void TField::Assign(const TPersistent* source) {
  if (source == nullptr) {
    Clear();
    return;
  }
  // A field source is copied through its variant, so the conversion is done by this class's
  // SetVarValue; a null source clears instead.
  if (const auto* field = dynamic_cast<const TField*>(source)) {
    if (field->IsNull())
      Clear();
    else
      SetValue(field->Value());
    return;
  }
  TComponent::Assign(source);
}

void TField::DataChanged() {
  TDataEventInfo info;
  info.Field = this;
  CheckDataSet().DataEvent(deFieldChange, info);
}

// The two tests are independent, so a field whose lookup dataset is its own dataset loses both
// pointers at once.
void TField::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FLookupDataSet) FLookupDataSet = nullptr;
  if (component == FDataSet) FDataSet = nullptr;
}

// --- Values ---------------------------------------------------------------

bool TField::IsNull() const {
  // While OnValidate runs, a null pending buffer reads as null, so the handler sees a pending
  // clear as well as a pending value.
  if (FValidating) return FValueBuffer == nullptr;
  // A blob written since the last post or cancel may hold its new content
  // only in its stream, the record's null flag still the old one.
  if (IsBlob() && static_cast<const TBlobField*>(this)->Modified())
    return static_cast<const TBlobField*>(this)->BlobSize() == 0;
  // A null buffer asks the dataset only whether a value is present.
  return !GetData(nullptr);
}

void TField::Clear() {
  // A blob is emptied through its stream: a dataset that keeps the content
  // in the stream until the post would otherwise write it back.
  if (IsBlob() && FFieldKind == fkData && !FValidating) {
    // A dataset that gives no stream falls through to SetData(nullptr).
    if (std::unique_ptr<TStream> stream = CheckDataSet().CreateBlobStream(this, bmWrite)) {
      stream->SetSize(0);
      return;
    }
  }
  SetData(nullptr);
}

bool TField::GetData(void* buffer) const {
  if (FValidating) {
    if (FValueBuffer == nullptr) return false;
    // Copies DataSize bytes from the pending buffer, for example 4 for an integer field; the base
    // DataSize is 0, so nothing is copied.
    if (buffer != nullptr) std::memcpy(buffer, FValueBuffer, static_cast<std::size_t>(DataSize()));
    return true;
  }
  TDataSet& dataSet = CheckDataSet();
  dataSet.CheckActive();
  // The cast is needed because GetFieldData takes a non-const field.
  return dataSet.GetFieldData(const_cast<TField*>(this), buffer);
}

void TField::SetData(const void* buffer) {
  TDataSet& dataSet = CheckDataSet();
  dataSet.CheckActive();
  dataSet.SetFieldData(this, buffer);
}

void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  // The RAII guard resets the flags even when OnValidate throws. Without a handler no redirect is
  // made at all.
  struct Redirect {
    TField& Field;
    Redirect(TField& field, const void* value) : Field(field) {
      Field.FValidating = true;
      Field.FValueBuffer = value;
    }
    ~Redirect() {
      Field.FValidating = false;
      Field.FValueBuffer = nullptr;
    }
  } redirect(*this, buffer);
  OnValidate(this);
}

void TField::AccessError(const char* typeName) const {
  const std::string message = "Cannot access field '" + DisplayName() + "' as type " + typeName;
  // The dataset's DatabaseError gets the message first, and the throw after it keeps the
  // [[noreturn]] promise if that call returns.
  if (FDataSet != nullptr) FDataSet->DatabaseError(message);
  throw EDatabaseError(message);
}

void TField::ConvertError(const std::string& text, const char* what) const {
  const std::string message =
      "'" + text + "' is not a valid " + what + " value for field '" + DisplayName() + "'";
  if (FDataSet != nullptr) FDataSet->DatabaseError(message);
  throw EDatabaseError(message);
}

// None of these base accessors return, because AccessError never does; subclasses override the
// conversions they support.
std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
int TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int) { AccessError("Integer"); }
std::int64_t TField::AsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeInt(std::int64_t) { AccessError("LargeInt"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
// Currency goes through AsFloat, so a class that overrides only AsFloat gets currency too, and the
// base class raises with "Float" in the message.
TCurrency TField::AsCurrency() const { return FloatToCurr(AsFloat()); }
void TField::SetAsCurrency(TCurrency value) { SetAsFloat(CurrToFloat(value)); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
TBcd TField::AsBCD() const { AccessError("BCD"); }
void TField::SetAsBCD(const TBcd&) { AccessError("BCD"); }
Variant TField::AsVariant() const { AccessError("Variant"); }
void TField::SetVarValue(const Variant&) { AccessError("Variant"); }

void TField::SetAsVariant(const Variant& value) {
  // Other variants go to SetVarValue, which the base class refuses as "Variant".
  if (value.IsNull() || value.IsEmpty())
    Clear();
  else
    SetVarValue(value);
}

// Reads the dataset's old-value and new-value state buffers for this field, not the current
// record.
Variant TField::OldValue() const {
  return CheckDataSet().GetStateFieldValue(dsOldValue, const_cast<TField*>(this));
}
Variant TField::NewValue() const {
  return CheckDataSet().GetStateFieldValue(dsNewValue, const_cast<TField*>(this));
}
void TField::SetNewValue(const Variant& value) { CheckDataSet().SetStateFieldValue(dsNewValue, this, value); }

// By default the edit and display texts are both AsString, and typed text is stored through
// SetAsString.
void TField::GetText(std::string& text, bool) const { text = AsString(); }
void TField::SetTextValue(const std::string& text) { SetAsString(text); }

std::string TField::Text() const {
  std::string text;
  // An assigned OnGetText replaces GetText entirely; it starts from an empty string with false for
  // the edit text.
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, false);
  else
    GetText(text, false);
  return text;
}

void TField::ReadDisplay(std::string& text, Variant* value) const {
  // Clearing keeps the string's capacity for reuse. The base then reads the record twice, once for
  // the text and once for Value.
  text.clear();
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, true);
  else
    GetText(text, true);
  if (value != nullptr) *value = Value();
}

std::string TField::DisplayText() const {
  std::string text;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, true);
  else
    GetText(text, true);
  return text;
}

void TField::SetText(const std::string& text) {
  // An assigned OnSetText replaces SetTextValue, so the handler must store the value itself.
  if (OnSetText)
    OnSetText(this, text);
  else
    SetTextValue(text);
}

bool TField::IsValidChar(char) const { return true; }

void TField::FocusControl() {
  TField* field = this;
  TDataEventInfo info;
  // The event carries the address of a local pointer, which is valid only during the DataEvent
  // call.
  info.FocusField = &field;
  CheckDataSet().DataEvent(deFocusControl, info);
}

void TField::DoChange() {
  if (OnChange) OnChange(this);
}

void TField::PropertyChanged(bool layoutAffected) {
  // A closed dataset gets no event.
  if (FDataSet != nullptr && FDataSet->Active())
    FDataSet->DataEvent(layoutAffected ? deLayoutChange : deDataSetChange);
}

void TField::CalcLookupValue() {
  // On an early return the field keeps whatever value it already held.
  if (FLookupDataSet == nullptr || !FLookupDataSet->Active() || FKeyFields.empty()) return;
  const Variant key = FDataSet->FieldValues(FKeyFields);
  // A record without a key refers to nothing.
  if (key.IsNull()) return;
  // The result goes through SetAsVariant, so a null lookup result clears the field.
  SetAsVariant(FLookupDataSet->Lookup(FLookupKeyFields, key, FLookupResultField));
}

// --- TFields --------------------------------------------------------------

TField* TFields::Fields(int index) const {
  // operator[] comes through here as well, so both raise on a bad index.
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FList[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(std::string_view name) const {
  // A linear scan in list order, where the first case-insensitive match wins.
  for (TField* field : FList)
    if (AnsiSameText(field->FieldName(), name)) return field;
  return nullptr;
}

TField* TFields::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (field != nullptr) return field;
  const std::string message = "Field '" + std::string(name) + "' not found";
  // The dataset's DatabaseError gets the message first, and the throw follows if that call
  // returns.
  if (FDataSet != nullptr) FDataSet->DatabaseError(message);
  throw EDatabaseError(message);
}

TField* TFields::FieldByNumber(int fieldNo) const {
  // Unbound fields have number 0, so asking for 0 returns the first of them.
  for (TField* field : FList)
    if (field->FieldNo() == fieldNo) return field;
  return nullptr;
}

int TFields::IndexOf(const TField* field) const {
  const auto it = std::find(FList.begin(), FList.end(), field);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

// Appends without checking for duplicates.
void TFields::Add(TField* field) { FList.push_back(field); }

void TFields::Remove(TField* field) {
  const auto it = std::find(FList.begin(), FList.end(), field);
  // Removes the first occurrence, and an absent field is ignored, as the destructor needs.
  if (it != FList.end()) FList.erase(it);
}

// No bounds check is made here, because SetIndex clamps first. The erase comes before the insert,
// so the index is the final position: Move(0,2) on [A,B,C,D] gives [B,C,A,D].
void TFields::Move(int current, int wanted) {
  TField* field = FList[static_cast<std::size_t>(current)];
  FList.erase(FList.begin() + current);
  FList.insert(FList.begin() + wanted, field);
}
