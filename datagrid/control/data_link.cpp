/*
 * Relays the framework's data-link notifications to the owning control and keeps the field map.
 * After DataSetChanged, RecordChanged or UpdateData, the modified flag is cleared. The field map
 * is a vector of dataset field indexes that AddMapping appends and FieldMapEntry and Fields read
 * back. Its capacity counter grows only by doubling, and ClearMapping sets it back to zero.
 */
#include "datagrid/control/data_link.h"

#include "datagrid/control/db_tree_list_control.h"
#include "framework/core/data/dataset.h"

namespace {
// Once the capacity counter reaches this cap, AddMapping drops any further field.
constexpr int MaxFieldMapCapacity = 0x0FFFFFFF;
}

TdxDBTreeListControlDataLink::TdxDBTreeListControlDataLink(TCustomdxDBTreeListControl* control)
    : FControl(control) {
  SetVisualControl(true);
}

TdxDBTreeListControlDataLink::~TdxDBTreeListControlDataLink() { ClearMapping(); }

void TdxDBTreeListControlDataLink::Reset() {
  // A modified row is read again from the record, which also clears the flag; only an unmodified
  // row cancels the dataset's pending edit or insert.
  if (FModified) {
    RecordChanged(nullptr);
  } else if (TDataSet* dataSet = DataSet()) {
    if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) dataSet->Cancel();
  }
}

int TdxDBTreeListControlDataLink::FieldMapEntry(int index) const {
  if (index < 0 || index >= FieldMapCount()) return -1;
  return FFieldMap[static_cast<std::size_t>(index)];
}

TField* TdxDBTreeListControlDataLink::Fields(int index) const {
  const int entry = FieldMapEntry(index);
  TDataSet* dataSet = DataSet();
  // A stored index can point past the dataset's current field count, so it gives nullptr there, as
  // -1 does.
  if (entry < 0 || dataSet == nullptr || entry >= dataSet->FieldCount()) return nullptr;
  return dataSet->Fields()[entry];
}

void TdxDBTreeListControlDataLink::AddMapping(TField* field) {
  if (FieldMapCount() == FCapacity) {
    // Capacity goes 0, 8, 16, 32 and so on; a full map already at the cap returns before the push.
    const int grown = FCapacity == 0 ? 8 : FCapacity * 2;
    if (FCapacity >= MaxFieldMapCapacity) return;
    FCapacity = grown > MaxFieldMapCapacity ? MaxFieldMapCapacity : grown;
    FFieldMap.reserve(static_cast<std::size_t>(FCapacity));
  }
  FFieldMap.push_back(field == nullptr ? -1 : field->Index());
  if (field != nullptr && FControl != nullptr) field->FreeNotification(FControl);
}

void TdxDBTreeListControlDataLink::ClearMapping() {
  FFieldMap.clear();
  FFieldMap.shrink_to_fit();
  FCapacity = 0;
}

void TdxDBTreeListControlDataLink::ActiveChanged() { FControl->ActiveChanged(Active()); }

void TdxDBTreeListControlDataLink::CheckBrowseMode() { FControl->LinkCheckBrowseMode(); }

void TdxDBTreeListControlDataLink::DataSetChanged() {
  FControl->DataSetChanged();
  FModified = false;
}

// The control gets the distance with its sign reversed, so 3 arrives as -3.
void TdxDBTreeListControlDataLink::DataSetScrolled(int distance) { FControl->DataSetScrolled(-distance); }

void TdxDBTreeListControlDataLink::RecordChanged(TField* field) {
  FControl->RecordChanged(field);
  FModified = false;
}

void TdxDBTreeListControlDataLink::UpdateData() {
  // The edit reaches the control only if one was started; the flag is cleared either way.
  if (FModified) FControl->UpdateData();
  FModified = false;
}

TdxGridDataLink::TdxGridDataLink(TCustomdxDBTreeListControl* control) : TdxDBTreeListControlDataLink(control) {}

void TdxGridDataLink::FocusControl(TField*& field) { Control()->LinkFocusControl(field); }

void TdxGridDataLink::LayoutChanged() {
  if (Control()->LinkLayoutChanged()) TdxDBTreeListControlDataLink::LayoutChanged();
}
