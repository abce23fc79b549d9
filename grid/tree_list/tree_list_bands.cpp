/*
 * Manages the bands of a tree list header. Each band item holds its layout properties and reports
 * every change to its owning tree list, so the header placement is redone. The bands collection
 * maps visible indexes to absolute ones, keeps fixed bands at the ends, and forwards collection
 * updates to the tree list. Moving or deleting a band renumbers the columns' band indexes, so
 * columns stay with their band. Visible lookups go through the tree list's header geometry when it
 * exists; otherwise they count the visible bands directly.
 */
#include "grid/tree_list/tree_list_bands.h"

#include <algorithm>
#include <memory>

#include "grid/tree_list/tree_list.h"
#include "grid/tree_list/tree_list_column.h"

namespace {

// Renumbering is for a tree list that stays: not while it is being built
// from a form or taken down.
bool CanRenumber(const TCustomdxTreeList* treeList) {
  return treeList != nullptr && !treeList->IsDestroying() && !treeList->IsLoading();
}

}  // namespace

// --- TdxTreeListBand ---------------------------------------------------------------

// Renumbered also under the tree list's update lock: otherwise the columns
// would silently land in the wrong band.
TdxTreeListBand::~TdxTreeListBand() {
  TCustomdxTreeList* treeList = TreeList();
  const int index = Index();
  // A negative index means the band belongs to no collection, so there is nothing to renumber.
  if (!CanRenumber(treeList) || index < 0) return;
  // For example, deleting band 1 of three sends band 1's columns to -1 (no band) and moves band
  // 2's columns to band 1.
  for (int i = 0; i < treeList->ColumnCount(); ++i) {
    TdxTreeListColumn* column = treeList->Columns(i);
    if (column->BandIndex() == index)
      column->PlaceInBand(-1);
    else if (column->BandIndex() > index)
      column->PlaceInBand(column->BandIndex() - 1);
  }
  treeList->ColumnsChanged(nullptr);
}

TCustomdxTreeList* TdxTreeListBand::TreeList() const {
  auto* bands = dynamic_cast<TdxTreeListBands*>(Collection());
  return bands != nullptr ? bands->TreeList() : nullptr;
}

void TdxTreeListBand::Assign(const TPersistent* source) {
  const auto* band = dynamic_cast<const TdxTreeListBand*>(source);
  if (band == nullptr) {
    TCollectionItem::Assign(source);
    return;
  }
  std::unique_ptr<TCollection::TUpdateLock> lock;
  // The lock is taken only when the band sits in a collection; it holds back the collection's
  // change reports until Close.
  if (Collection() != nullptr) lock = std::make_unique<TCollection::TUpdateLock>(*Collection());
  // Setters skip values that don't change, so fields are reset to their defaults first and each
  // copied value is then compared against those defaults.
  RestoreDefaults();
  SetAlignment(band->Alignment());
  SetCaption(band->Caption());
  SetFixed(band->Fixed());
  // The minimum is copied before the width, so SetWidth clamps against the copied minimum.
  SetMinWidth(band->MinWidth());
  SetOnlyOwnColumns(band->OnlyOwnColumns());
  SetSizing(band->Sizing());
  SetVisible(band->Visible());
  SetWidth(band->Width());
  if (lock) lock->Close();
}

void TdxTreeListBand::RestoreDefaults() {
  FAlignment = taCenter;
  FFixed = bfNone;
  FMinWidth = 30;
  FOnlyOwnColumns = false;
  FSizing = true;
  FWidth = 250;
  Report();
}

void TdxTreeListBand::Report() {
  // Also under a collection update, which holds the collection's own report
  // back: a band's visibility and width are the header geometry's at once.
  if (TCustomdxTreeList* treeList = TreeList()) treeList->ColumnPlacementChanged();
  Changed(false);
}

void TdxTreeListBand::MoveColumns(int from, int to) const {
  TCustomdxTreeList* treeList = TreeList();
  if (treeList == nullptr) return;
  for (int i = 0; i < treeList->ColumnCount(); ++i)
    if (treeList->Columns(i)->BandIndex() == from) treeList->Columns(i)->PlaceInBand(to);
}

void TdxTreeListBand::SetIndex(int value) {
  const int current = Index();
  if (current < 0) return;
  value = std::clamp(value, 0, Collection()->Count() - 1);
  // Fixed bands stay where they are. SetFixed clears FFixed before calling this, so its own move
  // still goes through.
  if (FFixed != bfNone || value == current) return;
  // The columns move in three steps. For current 1 and value 3: band 1 is parked at -2, band 2
  // becomes 1, band 3 becomes 2, and the parked columns then land on 3.
  MoveColumns(current, -2);
  const int step = value > current ? 1 : -1;
  for (int band = current + step; band != value + step; band += step) MoveColumns(band, band - step);
  MoveColumns(-2, value);
  TCollectionItem::SetIndex(value);
  // Under a collection update the collection tells the tree list later;
  // the bands' order is the geometry's now.
  if (TCustomdxTreeList* treeList = TreeList()) treeList->ColumnPlacementChanged();
}

int TdxTreeListBand::VisibleIndex() const {
  if (!FVisible || Collection() == nullptr) return -1;
  if (const auto* bands = dynamic_cast<const TdxTreeListBands*>(Collection()))
    if (const TdxHeaderGeometry* geometry = bands->Geometry()) return geometry->VisibleBandIndex(Index());
  // This fallback counts the visible bands that come before this one.
  int visible = 0;
  for (int i = 0; i < Index(); ++i)
    if (static_cast<TdxTreeListBand*>(Collection()->Items(i))->Visible()) ++visible;
  return visible;
}

int TdxTreeListBand::RowCount() const {
  const TCustomdxTreeList* treeList = TreeList();
  return treeList != nullptr ? treeList->HeaderPanelRowCount() : 0;
}

int TdxTreeListBand::ColumnCount(int row) const {
  const TCustomdxTreeList* treeList = TreeList();
  const int visible = VisibleIndex();
  return treeList != nullptr && visible >= 0 ? treeList->GetHeaderColumnCount(visible, row) : 0;
}

TdxTreeListColumn* TdxTreeListBand::Columns(int row, int col) const {
  const TCustomdxTreeList* treeList = TreeList();
  const int visible = VisibleIndex();
  if (treeList == nullptr || visible < 0) return nullptr;
  return treeList->Columns(treeList->GetHeaderAbsoluteIndex(visible, row, col));
}

void TdxTreeListBand::SetAlignment(TAlignment value) {
  if (FAlignment == value) return;
  FAlignment = value;
  Report();
}

void TdxTreeListBand::SetCaption(const std::string& value) {
  if (FCaption == value) return;
  FCaption = value;
  Report();
}

void TdxTreeListBand::SetDisableCustomizing(bool value) {
  if (FDisableCustomizing == value) return;
  FDisableCustomizing = value;
  Report();
}

void TdxTreeListBand::SetSizing(bool value) {
  if (FSizing == value) return;
  FSizing = value;
  Report();
}

void TdxTreeListBand::SetVisible(bool value) {
  if (FVisible == value) return;
  FVisible = value;
  // A hidden band cannot stay fixed.
  if (!value) FFixed = bfNone;
  Report();
}

// A new minimum is the layout's even where the width stays (a sizable
// band is never narrower than its minimum).
void TdxTreeListBand::SetMinWidth(int value) {
  // A negative minimum becomes 0.
  value = std::max(value, 0);
  const bool changed = value != FMinWidth;
  FMinWidth = value;
  // The change is reported here only when the width already meets the minimum. For width 250 and a
  // new minimum of 300, nothing is reported here; SetWidth then raises the width to 300 and
  // reports.
  if (changed && FWidth >= FMinWidth) Report();
  SetWidth(FWidth);
}

void TdxTreeListBand::SetWidth(int value) {
  value = std::max(value, FMinWidth);
  const TCustomdxTreeList* treeList = TreeList();
  // With tloBandHeaderWidth on, even an unchanged width is reported.
  const bool always = treeList != nullptr && treeList->OptionExOn(tloBandHeaderWidth);
  if (value == FWidth && !always) return;
  FWidth = value;
  Report();
}

void TdxTreeListBand::SetFixed(TdxGridBandFixed value) {
  if (FFixed == value) return;
  // The band's own fixed state is cleared first so that SetIndex is not blocked by its fixed
  // check.
  FFixed = bfNone;
  auto* bands = dynamic_cast<TdxTreeListBands*>(Collection());
  if (value != bfNone && bands != nullptr) {
    for (int i = 0; i < bands->Count(); ++i) {
      TdxTreeListBand* other = bands->Items(i);
      // Only one band may hold each side. The others are cleared through the field, so they report
      // nothing themselves.
      if (other != this && other->FFixed == value) other->FFixed = bfNone;
    }
    // A left-fixed band moves to index 0 and a right-fixed band moves to the last index.
    SetIndex(value == bfLeft ? 0 : bands->Count() - 1);
  }
  // An invisible band is moved but does not become fixed.
  if (FVisible) FFixed = value;
  Report();
}

// --- TdxTreeListBands ----------------------------------------------------------------

TdxTreeListBands::TdxTreeListBands(TCustomdxTreeList* treeList)
    : TCollectionOf<TdxTreeListBand>(treeList), FTreeList(treeList) {}

TdxTreeListBands::~TdxTreeListBands() {
  try {
    // Clearing the bands can run change handlers. An exception from them is swallowed here,
    // because a destructor must not throw.
    Clear();
  } catch (...) {
    // A change handler raised while the bands go: nothing to report it to.
  }
}

const TdxHeaderGeometry* TdxTreeListBands::Geometry() const {
  // This returns null while the tree list is being destroyed, and callers then fall back to
  // counting the bands themselves.
  return FTreeList != nullptr && !FTreeList->IsDestroying() ? &FTreeList->HeaderGeometry() : nullptr;
}

int TdxTreeListBands::VisibleCount() const {
  if (const TdxHeaderGeometry* geometry = Geometry()) return geometry->VisibleBandCount();
  int count = 0;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Visible()) ++count;
  return count;
}

int TdxTreeListBands::GetAbsoluteIndex(int visibleIndex) const {
  if (visibleIndex < 0) return -1;
  if (const TdxHeaderGeometry* geometry = Geometry()) return geometry->BandIndex(visibleIndex);
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Visible() && visibleIndex-- == 0) return i;
  return -1;
}

TdxTreeListBand* TdxTreeListBands::VisibleItems(int visibleIndex) const {
  const int index = GetAbsoluteIndex(visibleIndex);
  return index >= 0 ? Items(index) : nullptr;
}

void TdxTreeListBands::NormaliseFixed() {
  int firstVisible = -1;
  int lastVisible = -1;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Visible()) {
      if (firstVisible < 0) firstVisible = i;
      lastVisible = i;
    }
  int lefts = 0;
  int rights = 0;
  bool wrong = false;
  for (int i = 0; i < Count(); ++i) {
    const TdxGridBandFixed fixed = Items(i)->Fixed();
    // The state is wrong if there is more than one left-fixed band or if the left-fixed band is
    // not the first visible one. Right-fixed bands are checked the same way against the last
    // visible band.
    if (fixed == bfLeft) wrong = wrong || ++lefts > 1 || i != firstVisible;
    if (fixed == bfRight) wrong = wrong || ++rights > 1 || i != lastVisible;
  }
  if (!wrong) return;
  TdxTreeListBand* left = nullptr;
  TdxTreeListBand* right = nullptr;
  // The first left-fixed and first right-fixed bands are kept and every band is cleared. SetFixed
  // then moves the kept bands back to the ends.
  for (int i = 0; i < Count(); ++i) {
    TdxTreeListBand* band = Items(i);
    if (band->FFixed == bfLeft && left == nullptr) left = band;
    if (band->FFixed == bfRight && right == nullptr) right = band;
    band->FFixed = bfNone;
  }
  // Collection reports are held back until the lock closes, so the moves reach the tree list as
  // one update.
  TCollection::TUpdateLock lock(*this);
  if (left != nullptr) left->SetFixed(bfLeft);
  if (right != nullptr) right->SetFixed(bfRight);
  lock.Close();
}

void TdxTreeListBands::Notify(TCollectionItem* item, TCollectionNotification action) {
  TCollectionOf<TdxTreeListBand>::Notify(item, action);
  // Each add or remove of a band changes the header placement.
  if (FTreeList != nullptr) FTreeList->ColumnPlacementChanged();
}

void TdxTreeListBands::Update(TCollectionItem* /*item*/) {
  if (FTreeList == nullptr) return;
  FTreeList->ColumnPlacementChanged();
  // Any band count other than one turns the default layout off.
  if (Count() != 1) FTreeList->SetDefaultLayout(false);
  // While the tree list is loading or being destroyed, only the placement notice goes out; caches,
  // fixed normalising and the bands notice wait.
  if (FTreeList->IsLoading() || FTreeList->IsDestroying()) return;
  FTreeList->ClearCaches();
  NormaliseFixed();
  FTreeList->BandsChanged();
}
