/*
 * Binds tree list columns to dataset fields by name and loads each record's field into a node as
 * its text and, for some field types, a kept value. Changes to the field, grouping, summary
 * settings and name are reported to the owning dataset grid, reached by casting the tree list.
 * While a field is bound, the caption, width, alignment, maximum length and read-only state come
 * from it. Each column draw handler runs before the base drawing, which runs only if the handler
 * leaves done false. The mask column adds an edit mask, taken from the field unless set on the
 * column, and uses it for its editor and for comparing edited text with the field.
 */
#include "datagrid/control/db_column.h"

#include <algorithm>
#include <optional>

#include "datagrid/control/db_tree_list_control.h"
#include "framework/core/text/sysutils.h"
#include "framework/gui/graphics/canvas.h"
#include "grid/editors/edit_mask.h"
#include "grid/editors/mask_editor.h"
#include "grid/tree_list/tree_list.h"

namespace {

// Field types whose value the node keeps beside the text. A 64-bit integer
// is one of them: as a text "10" would sort before "9".
bool KeepsValue(TFieldType type) {
  // Types without a case here load as text only, though LoadCellFromRecord may still keep a value
  // for them.
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc:
    case ftTimeStamp:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

}  // namespace

TdxDBTreeListColumn::TdxDBTreeListColumn(TComponent* owner) : TdxTreeListColumn(owner) {}

TdxDBTreeListColumn::~TdxDBTreeListColumn() {
  TCustomdxDBTreeListControl* grid = DBTreeList();
  // There is no regrouping or summary renaming when the column has no dataset grid or the grid is
  // being destroyed.
  if (grid == nullptr || grid->IsDestroying()) return;
  // A destructor must not throw: the grid's regrouping errors stay here.
  try {
    if (FGroupIndex >= 0) grid->ChangeGroupIndex(this, -1);
    // The grid is told that the column's name now maps to an empty name.
    grid->RenameSummaryColumn(Name(), std::string());
  } catch (...) {
  }
}

TCustomdxDBTreeListControl* TdxDBTreeListColumn::DBTreeList() const {
  // Gives nullptr when there is no tree list or when it is not a dataset-bound grid.
  return dynamic_cast<TCustomdxDBTreeListControl*>(TreeList());
}

bool TdxDBTreeListColumn::GridLoading() const {
  const TCustomdxDBTreeListControl* grid = DBTreeList();
  return grid != nullptr && grid->IsLoading();
}

void TdxDBTreeListColumn::SetFieldName(const std::string& name) {
  const std::string oldName = FFieldName;
  TCustomdxDBTreeListControl* grid = DBTreeList();
  TDataSet* dataSet = grid != nullptr ? grid->DataSet() : nullptr;
  // A grouped column whose new name the active dataset lacks is ungrouped before the name changes.
  if (FGroupIndex >= 0 && grid != nullptr && grid->LinkActive() && dataSet != nullptr && !GridLoading() &&
      dataSet->FindField(name) == nullptr)
    grid->ChangeGroupIndex(this, -1);
  TField* field = nullptr;
  // The field is looked up only outside loading, for a non-empty name, with the dataset open or
  // without default fields; otherwise FField becomes nullptr and the column is unbound.
  if (dataSet != nullptr && !GridLoading() && !name.empty() && (dataSet->Active() || !dataSet->DefaultFields()))
    field = dataSet->LookupFieldByName(name);
  FFieldName = name;
  FField = field;
  // Resetting this makes the next LoadCellFromRecord recompute its cached type checks for the new
  // field.
  FLoadKindOf = nullptr;
  if (field != nullptr && grid != nullptr) field->FreeNotification(grid);
  if (grid != nullptr && !grid->IsRebuildingColumns())
    Changed(false);
  else if (grid != nullptr)
    // The default width follows the field: the grid's widths are measured
    // again even while it rebinds its columns quietly.
    grid->HeaderGeometryChanged();
  // This is compared with the name from before, so setting the same name again reports nothing,
  // and neither does loading.
  if (grid != nullptr && !GridLoading() && name != oldName) grid->ColumnFieldChanged(this);
}

void TdxDBTreeListColumn::SetDisableGrouping(bool value) {
  if (value == FDisableGrouping) return;
  FDisableGrouping = value;
  // Disabling grouping on a grouped column ungroups it through the grid, so Changed is called only
  // in the other cases.
  if (value && FGroupIndex >= 0 && DBTreeList() != nullptr)
    DBTreeList()->ChangeGroupIndex(this, -1);
  else
    Changed(false);
}

void TdxDBTreeListColumn::SetGroupIndex(int value) {
  // -1 means ungrouped and lower values are ignored; without a grid or while loading, the index is
  // stored directly, otherwise it goes only through the grid's ChangeGroupIndex.
  if (value < -1 || value == FGroupIndex) return;
  if (DBTreeList() == nullptr || GridLoading()) {
    FGroupIndex = value;
    return;
  }
  DBTreeList()->ChangeGroupIndex(this, value);
}

void TdxDBTreeListColumn::SetSummaryType(TdxSummaryType value) {
  if (value == FSummaryType) return;
  FSummaryType = value;
  // Without a summary type, sorting by summary is switched off too.
  if (value == cstNone) FSortBySummary = false;
  Changed(false);
  SummarySettingChanged();
}

void TdxDBTreeListColumn::SetSummaryFooterType(TdxSummaryType value) {
  if (value == FSummaryFooterType) return;
  FSummaryFooterType = value;
  Changed(false);
  SummarySettingChanged();
}

void TdxDBTreeListColumn::SetSummaryField(const std::string& value) {
  if (value == FSummaryField) return;
  // Unlike the two type setters, the name and field setters only ask for the totals again and call
  // no Changed.
  FSummaryField = value;
  SummarySettingChanged();
}

void TdxDBTreeListColumn::SetSummaryGroupName(const std::string& value) {
  if (value == FSummaryGroupName) return;
  FSummaryGroupName = value;
  SummarySettingChanged();
}

void TdxDBTreeListColumn::SetSummaryFooterField(const std::string& value) {
  if (value == FSummaryFooterField) return;
  FSummaryFooterField = value;
  SummarySettingChanged();
}

// The totals shown were made under the old setting: the grid makes them
// again (a form being read has none yet).
void TdxDBTreeListColumn::SummarySettingChanged() {
  if (TCustomdxDBTreeListControl* grid = DBTreeList(); grid != nullptr && !GridLoading())
    grid->SummarySettingsChanged();
}

void TdxDBTreeListColumn::LoadCellFromRecord(TdxDBTreeListControlNode& node, int index) {
  if (FField == nullptr || index < 0) return;
  // The type checks run once per bound field, not once per record of a load.
  if (FLoadKindOf != FField) {
    FLoadKindOf = FField;
    FLoadKeepsValue = KeepsValue(FField->DataType());
    FLoadStringField = dynamic_cast<const TStringField*>(FField) != nullptr;
  }
  // The text's room serves every record of a load; a kept number comes
  // from the same read as its text.
  std::string& text = FLoadText;
  TdxDBNodeValue value;
  if (FLoadKeepsValue) {
    // For value-keeping types one read gives both the display text and the value.
    FField->ReadDisplay(text, &value.Value);
    value.Flags |= TdxDBNodeValue::HasValue;
  } else {
    // The value-to-text operation of a string is the string itself.
    FField->ReadDisplay(text, nullptr);
    // A plain string is a string field with no OnGetText handler.
    const bool plainString = FLoadStringField && !FField->OnGetText;
    // A string field with an OnGetText handler or an edit mask keeps its Value, as any field does
    // when KeepValueForStrings holds; a plain unmasked string falls through to the Null check.
    if ((FLoadStringField && (!plainString || !FField->EditMask().empty())) || KeepValueForStrings()) {
      value.Flags |= TdxDBNodeValue::HasValue;
      value.Value = FField->Value();
    } else if ((text.empty() || !plainString) && FField->IsNull()) {
      // A Null stays a Null whatever its text says (a memo's names its
      // type); a plain string shows a Null as the empty text, so only that
      // text needs the question.
      value.Flags |= TdxDBNodeValue::HasValue;
      value.Value = Variant::Null();
    }
  }
  node.SetText(index, text);
  // A lookup field also stores the values of its key fields, read from its dataset.
  if (FField->IsLookupField()) {
    value.Flags |= TdxDBNodeValue::HasLookupKey;
    value.LookupKey = FField->DataSet()->ReadFieldValue(FField->KeyFields());
  }
  // A value alone is kept directly; a lookup key, or a node still holding an older value, takes
  // the full record. For example, a plain string "abc" with flags 0 and nothing held skips both
  // calls.
  if (value.Flags == TdxDBNodeValue::HasValue)
    node.KeepValue(index, value.Value);
  else if (value.Flags != 0 || node.HoldsValue(index))
    // A record read again forgets a value it no longer keeps (a Null that
    // became a text).
    node.SetValueRecord(index, std::move(value));
}

bool TdxDBTreeListColumn::KeepsEveryValue() const {
  // This is true for the KeepsValue types, or for all fields when KeepValueForStrings holds;
  // strings that keep a value only because of a mask or OnGetText do not count.
  return FField != nullptr && (KeepsValue(FField->DataType()) || KeepValueForStrings());
}

int TdxDBTreeListColumn::FieldVariantType() const {
  // Only ftLargeint returns a named constant; types without a case give the same 256 as ftBoolean.
  if (FField == nullptr) return 13;
  switch (FField->DataType()) {
    case ftSmallint:
      return 2;
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return 3;
    case ftLargeint:
      return varInt64;
    case ftBoolean:
      return 256;
    case ftFloat:
    case ftFMTBcd:
      return 5;
    case ftCurrency:
    case ftBCD:
      return 6;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return 7;
    default:
      return 256;
  }
}

bool TdxDBTreeListColumn::ValueUnchanged(const Variant& value) const {
  // An unbound column or an empty variant always counts as changed.
  if (FField == nullptr || value.IsEmpty()) return false;
  // A string compares with the field's edit text, except while editing a blob, where variant
  // equality decides.
  if (VarIsStr(value) && !BlobEditing()) return FField->EditTextOf() == value.AsString();
  return FField->Value() == value;
}

bool TdxDBTreeListColumn::MayTakeKey(char key) const {
  const TCustomdxDBTreeListControl* grid = DBTreeList();
  // Keys are refused while the link is inactive or the column is unbound; otherwise the field's
  // accepted characters decide.
  if (grid == nullptr || !grid->LinkActive() || FField == nullptr) return false;
  return FField->AcceptsCharacter(key);
}

void TdxDBTreeListColumn::GetDisplayText(const TdxTreeListNode* node, std::string& text) const {
  TdxTreeListColumn::GetDisplayText(node, text);
}

void TdxDBTreeListColumn::DoGetText(TdxTreeListNode* node, std::string& text) {
  if (OnGetText) OnGetText(this, node, text);
}

// --- Drawing: the column's own handler first -----------------------------------------------

bool TdxDBTreeListColumn::HasCustomDrawCell() const {
  // A base handler or the column's own OnCustomDraw is enough to make the cell custom drawn.
  return TdxTreeListColumn::HasCustomDrawCell() || static_cast<bool>(OnCustomDraw);
}

void TdxDBTreeListColumn::DoCustomDrawCell(TCanvas& canvas, const TRect& rect, TdxTreeListNode* node, bool selected,
                                           bool focused, bool newItemRow, std::string& text, TColor& color,
                                           TFont& font, TAlignment& alignment, bool& done) {
  if (OnCustomDraw) OnCustomDraw(this, &canvas, rect, node, this, text, &font, color, selected, focused, done);
  if (!done)
    TdxTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font,
                                        alignment, done);
}

bool TdxDBTreeListColumn::HasCustomDrawColumnHeader() const {
  return TdxTreeListColumn::HasCustomDrawColumnHeader() || static_cast<bool>(OnCustomDrawHeader);
}

void TdxDBTreeListColumn::DoCustomDrawColumnHeader(TCanvas& canvas, const TRect& rect, std::string& text,
                                                   TColor& color, TFont& font, TAlignment& alignment,
                                                   TdxTreeListColumnSort& sorted, bool& done) {
  if (OnCustomDrawHeader) OnCustomDrawHeader(this, &canvas, rect, this, text, &font, color, done);
  if (!done) TdxTreeListColumn::DoCustomDrawColumnHeader(canvas, rect, text, color, font, alignment, sorted, done);
}

void TdxDBTreeListColumn::DoDrawSummaryFooter(TCanvas& canvas, const TRect& rect, std::string& text, TColor& color,
                                              TFont& font, TAlignment& alignment, bool& done) {
  // The footer has no base drawing to fall back to; only the column's handler runs.
  if (OnDrawSummaryFooter) OnDrawSummaryFooter(this, &canvas, rect, text, &font, color, alignment, done);
}

void TdxDBTreeListColumn::InitEditorValue(TdxTreeListNode* node, TdxInplaceEdit& editor, Variant& value) {
  if (FField == nullptr) {
    TdxTreeListColumn::InitEditorValue(node, editor, value);
    return;
  }
  // The editor starts from the field's edit text, and the value is read back from the editor.
  editor.SetText(FField->EditTextOf());
  value = editor.GetTextValue();
}

void TdxDBTreeListColumn::SetCellValueFromEditor(TdxTreeListNode* node, TdxInplaceEdit& editor, Variant& value) {
  if (FField == nullptr) {
    value = Variant(std::string());
    return;
  }
  // The edited text goes into the field, and the returned value is read back from the grid's cell,
  // or from the field without a dataset grid, not from the editor.
  FField->ApplyEditText(editor.GetEditText());
  TCustomdxDBTreeListControl* grid = DBTreeList();
  value = grid != nullptr ? grid->GetCellVariant(node, Index()) : FField->Value();
}

TAlignment TdxDBTreeListColumn::GetDefaultAlignment() const {
  return FField != nullptr ? FField->Alignment() : taLeftJustify;
}

std::string TdxDBTreeListColumn::GetDefaultCaption() const {
  return FField != nullptr ? FField->DisplayNameOf() : FFieldName;
}

int TdxDBTreeListColumn::GetDefaultMaxLength() const {
  if (FField == nullptr) return 0;
  // Only string and wide string fields give a maximum length, their field Size; all other types
  // give 0.
  return FField->DataType() == ftString || FField->DataType() == ftWideString ? FField->Size() : 0;
}

bool TdxDBTreeListColumn::GetDefaultReadOnly() const { return FField != nullptr && FField->ReadOnly(); }

int TdxDBTreeListColumn::GetDefaultWidth() const {
  TCustomdxTreeList* grid = TreeList();
  // Without a tree list the width is a fixed 64.
  if (grid == nullptr) return 64;
  TCanvas canvas;
  int width = 0;
  const std::string caption = Caption();
  if (!caption.empty()) {
    canvas.Font().Assign(&grid->HeaderFont());
    // For example, a caption 50 pixels wide gives 56; a field with DisplayWidth 10 and a "0" 7
    // pixels wide gives 74, so the width is 74.
    width = canvas.TextWidth(caption) + 6;
  }
  if (FField != nullptr) {
    // The column's own font is used only if it has been assigned; otherwise the grid's font is
    // used.
    const TFont& font = IsAssigned(cavFont) ? const_cast<TdxDBTreeListColumn*>(this)->Font() : grid->Font();
    canvas.Font().Assign(&font);
    // The platform's fonts have no overhang.
    width = std::max(width, canvas.TextWidth("0") * FField->DisplayWidth() + 4);
  }
  return width;
}

void TdxDBTreeListColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  FDisableGrouping = false;
  // Grouping is allowed again and the summary group name is emptied, beyond what the base
  // restores.
  FSummaryGroupName.clear();
}

void TdxDBTreeListColumn::SetIndex(int newIndex) {
  TCustomdxDBTreeListControl* grid = DBTreeList();
  // With default fields, moving a column moves its field to the index of the field at the target
  // map entry, or to the last field when that entry has none, before the column itself moves.
  if (grid != nullptr && grid->DefaultFields() && grid->LinkActive() && FField != nullptr) {
    TField* target = grid->GetDataLink()->Fields(newIndex);
    FField->SetIndex(target != nullptr ? target->Index() : grid->DataSet()->FieldCount() - 1);
  }
  TdxTreeListColumn::SetIndex(newIndex);
}

void TdxDBTreeListColumn::SetName(const std::string& name) {
  const std::string oldName = Name();
  TdxTreeListColumn::SetName(name);
  // While loading, summaries are not renamed; only a real name change outside loading reaches the
  // grid.
  if (ComponentState().Contains(TComponentStateItem::csLoading)) return;
  if (oldName != Name() && DBTreeList() != nullptr) DBTreeList()->RenameSummaryColumn(oldName, Name());
}

void TdxDBTreeListColumn::Assign(const TPersistent* source) {
  const auto* column = dynamic_cast<const TdxDBTreeListColumn*>(source);
  if (column == nullptr) {
    TdxTreeListColumn::Assign(source);
    return;
  }
  // With a tree list, the lock holds all three setters' changes until Close; without one there is
  // nothing to lock.
  std::optional<TdxTreeListUpdateLock> lock;
  if (TreeList() != nullptr) lock.emplace(*TreeList());
  TdxTreeListColumn::Assign(source);
  SetDisableGrouping(column->DisableGrouping());
  // The name is bound against this column's grid and dataset, not the source's.
  SetFieldName(column->FieldName());
  SetSummaryGroupName(column->SummaryGroupName());
  if (lock) lock->Close();
}

// --- TdxDBTreeListMaskColumn ----------------------------------------------------------------

std::string TdxDBTreeListMaskColumn::EditMask() const {
  // A mask set on the column wins; otherwise the field's current mask is read each time.
  if (FOwnMask) return FEditMask;
  return Field() != nullptr ? Field()->EditMask() : std::string();
}

void TdxDBTreeListMaskColumn::SetEditMask(const std::string& value) {
  // Setting the mask already in effect, even one taken from the field, leaves the column following
  // the field.
  if (value == EditMask()) return;
  FEditMask = value;
  FOwnMask = true;
}

bool TdxDBTreeListMaskColumn::IsEditMaskStored() const {
  // The mask is stored only when the column owns it and there is no field or the field's mask
  // differs.
  return FOwnMask && (Field() == nullptr || FEditMask != Field()->EditMask());
}

void TdxDBTreeListMaskColumn::Assign(const TPersistent* source) {
  TdxDBTreeListColumn::Assign(source);
  if (const auto* column = dynamic_cast<const TdxDBTreeListMaskColumn*>(source)) {
    FEditMask = column->FEditMask;
    FOwnMask = column->FOwnMask;
    FIgnoreMaskBlank = column->FIgnoreMaskBlank;
  }
}

void TdxDBTreeListMaskColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  // The column takes a copy of the field's mask but gives up ownership, so EditMask follows the
  // field again.
  FEditMask = Field() != nullptr ? Field()->EditMask() : std::string();
  FOwnMask = false;
  FIgnoreMaskBlank = false;
}

std::type_index TdxDBTreeListMaskColumn::GetEditorClass() const { return typeid(TdxInplaceTreeListMaskEdit); }

std::unique_ptr<TdxInplaceEdit> TdxDBTreeListMaskColumn::CreateEditor(TComponent* owner) const {
  return std::make_unique<TdxInplaceTreeListMaskEdit>(owner);
}

void TdxDBTreeListMaskColumn::InitEditor(TdxInplaceEdit& editor) {
  TdxDBTreeListColumn::InitEditor(editor);
  // Only mask editors receive the mask and blank setting; other editors get the base setup alone.
  if (auto* mask = dynamic_cast<TdxInplaceMaskEdit*>(&editor)) {
    mask->SetEditMask(EditMask());
    mask->SetIgnoreMaskBlank(FIgnoreMaskBlank);
  }
}

bool TdxDBTreeListMaskColumn::ValueUnchanged(const Variant& value) const {
  if (Field() == nullptr || value.IsEmpty()) return TdxDBTreeListColumn::ValueUnchanged(value);
  if (!VarIsStr(value) || BlobEditing()) return Field()->Value() == value;
  const std::string text = value.AsString();
  if (Field()->EditTextOf().empty()) {
    // The mask laid over an empty text is what an untouched editor shows.
    TEditMask mask(EditMask());
    // For an empty field, an editor showing only the mask's empty text counts as unchanged.
    if (text == mask.EmptyText()) return true;
  }
  // Trailing spaces are dropped, so "abc  " matches a field whose edit text is "abc".
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  return Field()->EditTextOf() == trimmed;
}
