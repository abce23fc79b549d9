/*
 * Joins the tree list control to a dataset through its data link. Records are loaded into nodes
 * column by column from the columns bound to fields, with the key and preview fields resolved once
 * and watched so they can be forgotten when freed. With DefaultFields on, the column set is
 * rebuilt from the link's field map, and any column removal or move is carried into every node's
 * cells so that texts stay with their columns. Editing is allowed only on the row that shows the
 * current record, and edited values go back through the column, with a pending-refresh list
 * deciding whether the row's text is reset from the field afterwards.
 */
#include "datagrid/control/db_tree_list_control.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "datagrid/control/db_column.h"
#include "framework/core/base/exceptions.h"
#include "grid/nodes/sort_comparers.h"

// Thrown when columns are made or destroyed by hand while DefaultFields is on and no rebind is
// running.
std::string DefaultFieldsMessage() { return "DefaultFields property should be set to False"; }

TCustomdxDBTreeListControl::TCustomdxDBTreeListControl(TComponent* owner) : TCustomdxTreeListControl(owner) {}

TCustomdxDBTreeListControl::~TCustomdxDBTreeListControl() = default;

// --- The link and the dataset -------------------------------------------------------------

TDataSet* TCustomdxDBTreeListControl::DataSet() const {
  const TdxDBTreeListControlDataLink* link = GetDataLink();
  return link != nullptr ? link->DataSet() : nullptr;
}

bool TCustomdxDBTreeListControl::LinkActive() const {
  const TdxDBTreeListControlDataLink* link = GetDataLink();
  return link != nullptr && link->Active();
}

bool TCustomdxDBTreeListControl::DataSetEditing() const {
  const TDataSet* dataSet = DataSet();
  if (dataSet == nullptr) return false;
  const TDataSetState state = dataSet->State();
  // dsSetKey counts as editing here, beside edit and insert.
  return state == dsEdit || state == dsInsert || state == dsSetKey;
}

// The framework's components handle no action of their own, so what the
// control is offered goes on to the link, which knows the data source.
bool TCustomdxDBTreeListControl::ExecuteAction(TObject* action) {
  TdxDBTreeListControlDataLink* link = GetDataLink();
  return link != nullptr && link->ExecuteAction(action);
}

bool TCustomdxDBTreeListControl::UpdateAction(TObject* action) {
  TdxDBTreeListControlDataLink* link = GetDataLink();
  return link != nullptr && link->UpdateAction(action);
}

bool TCustomdxDBTreeListControl::IsDataEmpty() const {
  const TDataSet* dataSet = DataSet();
  // LinkActive is tested first, so DataSet() is only used once a link exists; Bof and Eof together
  // mean there is no record, and a control that can insert never counts as empty.
  return LinkActive() && dataSet->Active() && !CanInsert() && dataSet->Bof() && dataSet->Eof() &&
         dataSet->State() == dsBrowse;
}

void TCustomdxDBTreeListControl::UpdateData() { CloseEditor(); }

void TCustomdxDBTreeListControl::RecheckEditValue() {
  // FLastEditValue is the value StoreEditorValue last wrote; when the field now differs, the
  // editor is hidden.
  if (State() != tsEditing) return;
  TdxDBTreeListColumn* column = DBColumn(FocusedColumnAbsoluteIndex());
  if (column != nullptr && !column->ValueUnchanged(FLastEditValue)) {
    // The editor shows a value the field no longer holds: show the field's.
    HideEditor(false);
  }
}

void TCustomdxDBTreeListControl::DoBeforeCalcSummary() {
  if (OnBeforeCalcSummary) OnBeforeCalcSummary(this);
}

void TCustomdxDBTreeListControl::DoRefreshNodeData(TdxTreeListNode* node) {
  if (OnRefreshNodeData) OnRefreshNodeData(this, node);
}

void TCustomdxDBTreeListControl::DoChangeNodeEx() {
  if (IsDestroying()) return;
  // An auto search ends on a node change unless the change came from the key handler or from the
  // internal flag.
  if (!FInKeyHandler && !FInternalNoEndSearch) EndAutoSearch();
  if (LinkActive() && OnChangeNodeEx) OnChangeNodeEx(this);
}

// --- Records into nodes ---------------------------------------------------------------------

void TCustomdxDBTreeListControl::LoadColumnValue(TdxDBTreeListControlNode& node, TdxDBTreeListColumn& column,
                                                 int columnIndex) {
  column.LoadCellFromRecord(node, columnIndex);
}

// One slot per column, indexed like the columns, with nil for columns that are not data-aware or
// have no field; e.g. three columns whose middle one is unbound give {c0, nil, c2}.
std::vector<TdxDBTreeListColumn*> TCustomdxDBTreeListControl::BoundColumns() const {
  std::vector<TdxDBTreeListColumn*> columns(static_cast<std::size_t>(ColumnCount()), nullptr);
  for (int i = 0; i < ColumnCount(); ++i)
    if (TdxDBTreeListColumn* column = DBColumn(i); column != nullptr && column->Field() != nullptr)
      columns[static_cast<std::size_t>(i)] = column;
  return columns;
}

void TCustomdxDBTreeListControl::LoadNodeFromRecord(TdxDBTreeListControlNode& node) {
  // Builds the list once per call; bulk loaders can build it once and use the overload below for
  // every record.
  LoadNodeFromRecord(node, BoundColumns());
}

void TCustomdxDBTreeListControl::LoadNodeFromRecord(TdxDBTreeListControlNode& node,
                                                    const std::vector<TdxDBTreeListColumn*>& columns) {
  // The cells are packed once, when the scope closes.
  TdxDBTreeListControlNode::TLoadScope load(node);
  // The first column bound to the key field; its already loaded value can then become the key
  // without reading the field again.
  int keyColumn = -1;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == nullptr) continue;
    LoadColumnValue(node, *columns[i], static_cast<int>(i));
    if (keyColumn < 0 && FKeyFieldObj != nullptr && columns[i]->Field() == FKeyFieldObj)
      keyColumn = static_cast<int>(i);
  }
  // The key field shown in a column: its value is read already.
  if (keyColumn < 0 || !node.SetKeyFromColumn(keyColumn))
    node.SetKey(FKeyFieldObj != nullptr ? FKeyFieldObj->Value() : Variant::Null());
  // The key is set by now, so a missing preview field ends the load.
  if (FPreviewFieldObj == nullptr) return;
  // A preview that cannot be read stays as far as it got: the row itself
  // is still worth showing.
  try {
    std::string text;
    if (FPreviewFieldObj->OnGetText) {
      // A text handler gets the field's display text unshortened; FPreviewMaxLength applies only
      // to AsString.
      FPreviewFieldObj->OnGetText(FPreviewFieldObj, text, true);
    } else {
      text = FPreviewFieldObj->AsString();
      // E.g. with a maximum of 10, a 14-character text becomes its first 10 characters plus "...",
      // 13 in all.
      if (FPreviewMaxLength > 0 && static_cast<int>(text.size()) > FPreviewMaxLength)
        text = text.substr(0, static_cast<std::size_t>(FPreviewMaxLength)) + "...";
    }
    node.SetPreviewText(std::move(text));
  } catch (const Exception&) {
  }
}

Variant TCustomdxDBTreeListControl::GetNodeValue(const TdxTreeListNode* node, int columnIndex) const {
  if (const auto* dbNode = dynamic_cast<const TdxDBTreeListControlNode*>(node)) {
    // A value kept beside the text wins; otherwise the node's own cell value is used.
    if (std::optional<Variant> value = dbNode->HeldValue(columnIndex)) return std::move(*value);
  }
  Variant value = node != nullptr ? node->CellValue(columnIndex) : Variant::Null();
  // An empty string is returned as Null.
  if (VarIsStr(value) && value.AsString().empty()) return Variant::Null();
  return value;
}

void TCustomdxDBTreeListControl::ResolvePreviewField(const std::string& name) {
  TField* field = nullptr;
  // No field is looked up without an active link or with an empty name.
  if (LinkActive() && !name.empty()) field = DataSet()->FindField(name);
  // Blob fields are accepted only as ftBlob, ftMemo or ftFmtMemo; any other blob type leaves the
  // preview without a field.
  if (field != nullptr && IsBlobFieldType(field->DataType()) && field->DataType() != ftBlob &&
      field->DataType() != ftMemo && field->DataType() != ftFmtMemo)
    field = nullptr;
  FPreviewFieldObj = field;
  WatchField(field);
}

void TCustomdxDBTreeListControl::SetKeyFieldObj(TField* field) {
  FKeyFieldObj = field;
  WatchField(field);
}

void TCustomdxDBTreeListControl::WatchField(TField* field) {
  // Asks the field to tell the control when it is freed; ForgetField is what then drops the
  // pointers.
  if (field != nullptr) field->FreeNotification(this);
}

void TCustomdxDBTreeListControl::ForgetField(const TField* field) {
  if (field == nullptr) return;
  // Both are tested, since one field can be key and preview at once.
  if (FKeyFieldObj == field) FKeyFieldObj = nullptr;
  if (FPreviewFieldObj == field) FPreviewFieldObj = nullptr;
}

// --- Columns ----------------------------------------------------------------------------------

TdxTreeListColumnClass TCustomdxDBTreeListControl::GetDefaultColumnClass() const {
  return TdxTreeListColumnClass::Of<TdxDBTreeListColumn>();
}

TdxTreeListColumnClass TCustomdxDBTreeListControl::GetColumnClassForField(TField*) const {
  return TdxTreeListColumnClass::Of<TdxDBTreeListColumn>();
}

TdxTreeListColumn* TCustomdxDBTreeListControl::CreateColumnForClass(const TdxTreeListColumnClass& columnClass,
                                                                    TComponent* owner) {
  // Outside a rebind, DefaultFields forbids columns made by hand.
  if (DefaultFields() && !FRebuildingColumns) throw Exception(DefaultFieldsMessage());
  return CreateColumn(columnClass, owner);
}

TdxDBTreeListColumn* TCustomdxDBTreeListControl::CreateColumnOfClass(const TdxTreeListColumnClass& columnClass) {
  // Owned by the control itself; nil when the class is not a data-aware column.
  return dynamic_cast<TdxDBTreeListColumn*>(CreateColumn(columnClass, this));
}

void TCustomdxDBTreeListControl::CreateFieldColumns(TDataSet& dataSet, TComponent* owner) {
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField* field = dataSet.Fields()[i];
    // Goes through CreateColumnForClass, so it throws while DefaultFields is on and no rebind is
    // running; columns follow the dataset's field order.
    auto* column = dynamic_cast<TdxDBTreeListColumn*>(CreateColumnForClass(GetColumnClassForField(field), owner));
    if (column == nullptr) continue;
    column->SetFieldName(field->FieldName());
    column->SetVisible(field->Visible());
  }
}

void TCustomdxDBTreeListControl::DestroyColumns() {
  // Destruction and loading from the form are let through as well as a rebind.
  if (DefaultFields() && !FRebuildingColumns && !IsDestroying() && !IsLoading())
    throw Exception(DefaultFieldsMessage());
  TCustomdxTreeListControl::DestroyColumns();
}

TdxDBTreeListColumn* TCustomdxDBTreeListControl::DBColumn(int index) const {
  return dynamic_cast<TdxDBTreeListColumn*>(Columns(index));
}

TdxDBTreeListColumn* TCustomdxDBTreeListControl::ColumnByField(const TField* field) const {
  // Returns the first column bound to the field; a nil field finds nothing.
  if (field == nullptr) return nullptr;
  for (int i = 0; i < ColumnCount(); ++i)
    if (TdxDBTreeListColumn* column = DBColumn(i); column != nullptr && column->Field() == field) return column;
  return nullptr;
}

void TCustomdxDBTreeListControl::BuildFieldMap() {
  TdxDBTreeListControlDataLink* link = GetDataLink();
  if (link == nullptr) return;
  // The map is cleared first, so a missing dataset leaves it empty in DefaultFields mode.
  link->ClearMapping();
  TDataSet* dataSet = DataSet();
  if (DefaultFields()) {
    if (dataSet == nullptr) return;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
      if (TField* field = dataSet->Fields()[i]; field->Visible()) link->AddMapping(field);
    return;
  }
  for (int i = 0; i < ColumnCount(); ++i) {
    const TdxDBTreeListColumn* column = DBColumn(i);
    TField* field = nullptr;
    if (column != nullptr && dataSet != nullptr && !column->FieldName().empty())
      field = dataSet->FindField(column->FieldName());
    // One entry per column, nil where the column is not data-aware, has no name or names no field,
    // so map index and column index stay equal.
    link->AddMapping(field);
  }
}

void TCustomdxDBTreeListControl::LayoutRecalculated() {
  TCustomdxTreeListControl::LayoutRecalculated();
  // Skipped while a rebind is already running, while destroying and while loading from the form.
  if (FRebuildingColumns || IsDestroying() || IsLoading()) return;
  RebindColumns();
}

void TCustomdxDBTreeListControl::RebindColumns() {
  TdxDBTreeListControlDataLink* link = GetDataLink();
  if (link == nullptr) return;
  // Raises FRebuildingColumns for the whole rebind and lowers it on any exit, exceptions included;
  // the guards in CreateColumnForClass, DestroyColumns and LayoutRecalculated read it.
  struct TFlag {
    bool& Value;
    explicit TFlag(bool& value) : Value(value) { Value = true; }
    ~TFlag() { Value = false; }
  } rebuilding(FRebuildingColumns);
  link->ClearMapping();
  // With an inactive link the map stays cleared.
  if (link->Active()) BuildFieldMap();
  if (DefaultFields()) {
    if (!link->Active()) {
      // The base DestroyColumns is called directly, bypassing this class's DefaultFields check.
      TCustomdxTreeListControl::DestroyColumns();
      return;
    }
    // Runs backwards so that freeing a column does not shift the indices still to visit; columns
    // without a field, or whose field is not in the map, are freed.
    for (int i = ColumnCount() - 1; i >= 0; --i) {
      TdxDBTreeListColumn* column = DBColumn(i);
      bool mapped = false;
      for (int m = 0; column != nullptr && column->Field() != nullptr && m < link->FieldMapCount(); ++m)
        mapped = mapped || link->Fields(m) == column->Field();
      if (!mapped && Columns(i) != nullptr) Columns(i)->Free();
    }
    // For each map entry m the search starts at m, since earlier positions are already placed; a
    // missing column is made and bound, then moved to m. E.g. map {A, B} and columns [B, A]: m=0
    // finds A at 1 and moves it to 0, and m=1 finds B already at 1.
    for (int m = 0; m < link->FieldMapCount(); ++m) {
      TField* field = link->Fields(m);
      TdxTreeListColumn* found = nullptr;
      for (int c = m; field != nullptr && c < ColumnCount() && found == nullptr; ++c)
        if (TdxDBTreeListColumn* column = DBColumn(c); column != nullptr && column->Field() == field) found = column;
      if (found == nullptr) {
        auto* column = dynamic_cast<TdxDBTreeListColumn*>(
            CreateColumn(field != nullptr ? GetColumnClassForField(field) : GetDefaultColumnClass(), this));
        if (column != nullptr && field != nullptr) column->SetFieldName(field->FieldName());
        found = column;
      }
      // This MoveColumn is the override, so node cells move with the column.
      if (found != nullptr && m < ColumnCount() && found->Index() != m) MoveColumn(found->Index(), m);
    }
    return;
  }
  for (int i = 0; i < ColumnCount(); ++i)
    if (TdxDBTreeListColumn* column = DBColumn(i)) column->SetFieldName(column->FieldName());
}

void TCustomdxDBTreeListControl::DeleteColumnNodeData(int absoluteIndex) {
  for (int i = 0; i < Count(); ++i)
    if (auto* node = dynamic_cast<TdxDBTreeListControlNode*>(Items(i))) node->DropColumn(absoluteIndex);
}

void TCustomdxDBTreeListControl::MoveColumn(int fromIndex, int toIndex) {
  // Node data moves only for valid, distinct indices and before the base move, while the base move
  // runs in every case.
  if (fromIndex >= 0 && toIndex >= 0 && fromIndex < ColumnCount() && toIndex < ColumnCount() &&
      fromIndex != toIndex)
    MoveColumnNodeData(fromIndex, toIndex);
  TCustomdxTreeListControl::MoveColumn(fromIndex, toIndex);
}

void TCustomdxDBTreeListControl::MoveColumnNodeData(int fromIndex, int toIndex) {
  for (int i = 0; i < Count(); ++i)
    if (auto* node = dynamic_cast<TdxDBTreeListControlNode*>(Items(i))) node->MoveColumn(fromIndex, toIndex);
}

std::string TCustomdxDBTreeListControl::GetCellText(const TdxTreeListNode* node, int columnIndex) const {
  const auto* dbNode = dynamic_cast<const TdxDBTreeListControlNode*>(node);
  // Nodes that are not data-aware give an empty text.
  return dbNode != nullptr ? std::string(dbNode->Text(columnIndex)) : std::string();
}

Variant TCustomdxDBTreeListControl::GetCellVariant(const TdxTreeListNode* node, int columnIndex) const {
  // Always a string variant of the display text; typed values come from GetNodeValue.
  return Variant(GetCellText(node, columnIndex));
}

void TCustomdxDBTreeListControl::SetCellText(TdxTreeListNode* node, int columnIndex, const std::string& text) {
  auto* dbNode = dynamic_cast<TdxDBTreeListControlNode*>(node);
  if (dbNode == nullptr) return;
  dbNode->SetText(columnIndex, text);
  NodeChanged(node, false);
}

int TCustomdxDBTreeListControl::CompareEqualNodes(const TdxTreeListNode* node1,
                                                   const TdxTreeListNode* node2) const {
  const auto* a = dynamic_cast<const TdxDBTreeListControlNode*>(node1);
  const auto* b = dynamic_cast<const TdxDBTreeListControlNode*>(node2);
  if (a == nullptr || b == nullptr) return TCustomdxTreeListControl::CompareEqualNodes(node1, node2);
  // When either key is null or empty, the nodes compare equal; when both keys are equal, the base
  // comparison decides.
  const bool emptyA = a->Key().IsNull() || a->Key().IsEmpty();
  const bool emptyB = b->Key().IsNull() || b->Key().IsEmpty();
  if (emptyA || emptyB) return 0;
  const int result = CompareVariants(a->Key(), b->Key());
  return result != 0 ? result : TCustomdxTreeListControl::CompareEqualNodes(node1, node2);
}

// --- Editing ------------------------------------------------------------------------------------

bool TCustomdxDBTreeListControl::CanEditorModify() {
  TdxDBTreeListControlDataLink* link = GetDataLink();
  // Navigation, a key, an active and writable link, and a writable bound column are all needed.
  if (!CanNavigate() || IsKeyless() || link == nullptr || !link->Active() || link->ReadOnly()) return false;
  TdxDBTreeListColumn* column = DBColumn(FocusedColumnAbsoluteIndex());
  if (column == nullptr || column->ReadOnly() || column->Field() == nullptr) return false;
  TField* field = column->Field();
  bool modifiable = field->CanModify();
  // A lookup field that cannot be changed itself counts as editable when every one of its key
  // fields can be changed.
  if (!modifiable && field->IsLookupField()) {
    modifiable = true;
    for (TField* key : DataSet()->GetFieldList(field->KeyFields())) modifiable = modifiable && key->CanModify();
  }
  if (!modifiable) return false;
  // Blob fields are edited only through the field's OnSetText or a column that supports blob
  // editing.
  if (IsBlobFieldType(field->DataType()) && !field->OnSetText && !column->BlobEditing()) return false;
  if (IsDataEmpty()) return false;
  // The editor writes into the current record: a row that does not show it
  // is not edited (another record would take the text).
  if (!NodeIsCurrentRecord(FocusedNode())) return false;
  // Asking for edit may move the dataset into edit state; the answer is whether the link ended up
  // editing.
  link->RequestEdit();
  if (link->Editing()) link->SetModified(true);
  return link->Editing();
}

bool TCustomdxDBTreeListControl::IsEditorCharAllowed(char ch) {
  const TdxDBTreeListColumn* column = DBColumn(FocusedColumnAbsoluteIndex());
  // Without a data-aware column any character is allowed.
  return column == nullptr || column->MayTakeKey(ch);
}

void TCustomdxDBTreeListControl::StoreEditorValue(TdxTreeListNode* node, int absoluteColumn,
                                                  TdxInplaceEdit& editor, Variant& value) {
  TdxDBTreeListColumn* column = DBColumn(absoluteColumn);
  // The value is written only into the current record, and only while the dataset is editing.
  if (LinkActive() && column != nullptr && DataSetEditing() && NodeIsCurrentRecord(node)) {
    // The node goes on the pending list before the write; if it is still there afterwards
    // (NodeDeleted takes it off), its text is reset from the field's display text.
    AddPendingRefresh(node);
    column->SetCellValueFromEditor(node, editor, value);
    if (IsPendingRefresh(node)) {
      if (auto* dbNode = dynamic_cast<TdxDBTreeListControlNode*>(node); dbNode != nullptr && column->Field())
        dbNode->SetText(absoluteColumn, column->DisplayConversion(column->Field()->DisplayTextOf()));
      RemovePendingRefresh(node);
    }
  } else {
    // When nothing is written, the editor's value becomes an empty string.
    value = Variant(std::string());
  }
  // Kept for RecheckEditValue, which compares it with the field later.
  FLastEditValue = value;
}

bool TCustomdxDBTreeListControl::IsPendingRefresh(const TdxTreeListNode* node) const {
  // A linear search; AddPendingRefresh keeps each node on the list only once.
  return std::find(FPendingRefreshNodes.begin(), FPendingRefreshNodes.end(), node) != FPendingRefreshNodes.end();
}

void TCustomdxDBTreeListControl::AddPendingRefresh(TdxTreeListNode* node) {
  if (node != nullptr && !IsPendingRefresh(node)) FPendingRefreshNodes.push_back(node);
}

void TCustomdxDBTreeListControl::RemovePendingRefresh(const TdxTreeListNode* node) {
  std::erase(FPendingRefreshNodes, node);
}

bool TCustomdxDBTreeListControl::FocusNode(TdxTreeListNode* node) {
  // The node is left on the list; the result tells whether it is still there after focusing, and
  // is false for a nil node, which is never added.
  AddPendingRefresh(node);
  if (node != nullptr) node->SetFocused(true);
  return IsPendingRefresh(node);
}

void TCustomdxDBTreeListControl::NodeDeleted(TdxTreeListNode* node, TdxTreeListNode* before,
                                             TdxTreeListNode* next, bool wasLast, bool wasVisible) {
  // The node leaves the pending list and the selection before the base handles the deletion, so
  // neither keeps its pointer.
  RemovePendingRefresh(node);
  ForgetSelectedNode(node);
  TCustomdxTreeListControl::NodeDeleted(node, before, next, wasLast, wasVisible);
}

void TCustomdxDBTreeListControl::DoEditing(TdxTreeListNode* node, bool& allow) {
  TCustomdxTreeListControl::DoEditing(node, allow);
  // Editing also needs CanNavigate, on top of what the base allows.
  allow = allow && CanNavigate();
}

void TCustomdxDBTreeListControl::DoExit() {
  {
    // FExiting is raised only for the record's posting or cancelling, and lowered before the base
    // DoExit runs.
    struct TFlag {
      bool& Value;
      explicit TFlag(bool& value) : Value(value) { Value = true; }
      ~TFlag() { Value = false; }
    } exiting(FExiting);
    TdxDBTreeListControlDataLink* link = GetDataLink();
    try {
      if (link != nullptr && link->Active()) {
        TDataSet* dataSet = DataSet();
        // A row being inserted that neither the dataset nor the link has modified is cancelled
        // when cancel-on-exit is set; anything else is posted through UpdateRecord.
        if (IsCancelOnExit() && dataSet->State() == dsInsert && !dataSet->Modified() && !link->Modified())
          dataSet->Cancel();
        else
          link->UpdateRecord();
      }
    } catch (...) {
      // On failure, focus goes back to the control and the error is rethrown, so the base DoExit
      // does not run.
      if (CanFocus()) SetFocus();
      throw;
    }
  }
  TCustomdxTreeListControl::DoExit();
}

int TCustomdxDBTreeListControl::GetRowIndicatorKind(const TdxTreeListNode* node) const {
  int kind = 0;
  const bool selected = IsNodeSelected(node);
  // Unfocused rows give 4 when selected, else 0; the focused row gives 1, or 5 when selected under
  // multi-select, and edit or insert state overrides this with 2 or 3.
  if (node != FocusedNode()) return selected ? 4 : 0;
  kind = selected && IsMultiSelect() ? 5 : 1;
  if (const TDataSet* dataSet = DataSet(); dataSet != nullptr && LinkActive()) {
    if (dataSet->State() == dsEdit) kind = 2;
    if (dataSet->State() == dsInsert) kind = 3;
  }
  return kind;
}

// --- Drawing the summary footer ---------------------------------------------------------------

bool TCustomdxDBTreeListControl::IsCustomDrawFooter(const TdxTreeListNode* node, int absoluteIndex,
                                                    int footerIndex) const {
  // For a negative footerIndex, a column with OnDrawSummaryFooter makes the cell custom drawn;
  // otherwise the base decides.
  if (footerIndex < 0) {
    const auto* column = dynamic_cast<const TdxDBTreeListColumn*>(Columns(absoluteIndex));
    if (column != nullptr && column->OnDrawSummaryFooter) return true;
  }
  return TCustomdxTreeListControl::IsCustomDrawFooter(node, absoluteIndex, footerIndex);
}

void TCustomdxDBTreeListControl::DoCustomDrawFooter(TCanvas& canvas, const TRect& rect, TdxTreeListNode* node,
                                                    int absoluteIndex, int footerIndex, std::string& text,
                                                    TColor& color, TFont& font, TAlignment& alignment, bool& done) {
  // The column's footer drawing runs first, and the base drawing runs only while done stays false.
  if (footerIndex < 0)
    if (auto* column = dynamic_cast<TdxDBTreeListColumn*>(Columns(absoluteIndex)))
      column->DoDrawSummaryFooter(canvas, rect, text, color, font, alignment, done);
  if (!done)
    TCustomdxTreeListControl::DoCustomDrawFooter(canvas, rect, node, absoluteIndex, footerIndex, text, color, font,
                                                 alignment, done);
}
