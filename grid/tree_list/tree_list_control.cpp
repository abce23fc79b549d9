/*
 * Owns and manages the tree list's columns on top of the core: it creates, names, copies and frees
 * them, keeps their header rows compact, keeps the sort keys, runs band and header customizing,
 * stores cell text in text nodes, and caches one in-place editor per editor class. A column change
 * reaches ColumnsChanged, which normalises the rows only when ColumnPlacementStamp has moved past
 * FNormalisedStamp, then passes on to the core. Loaded normalises the rows and rebuilds the sort
 * keys under one update lock, and only then loads the layout. FNormalising and FAutoHeaderGuard
 * stop NormaliseHeaderRows, CalcHeaderPanelRowCount and SetHeaderPanelRowCount from re-entering or
 * undoing one another.
 */
#include "grid/tree_list/tree_list_control.h"

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/core/base/exceptions.h"
#include "framework/core/text/text.h"
#include "framework/gui/standard/forms.h"
#include "grid/tree_list/tree_list_bands.h"

// FCreatedLoading records whether the control was loading at the moment it was built.
TCustomdxTreeListControl::TCustomdxTreeListControl(TComponent* owner)
    : TCustomdxTreeList(owner), FCreatedLoading(IsLoading()) {}

TCustomdxTreeListControl::~TCustomdxTreeListControl() {
  // The layout is saved first, while every column is still listed and before Destroying() marks
  // the control.
  AutoSaveLayoutQuietly();
  // From here on nothing re-lays out or saves again.
  Destroying();
  try {
    // Nodes are cleared before the columns are destroyed, and both come before the editors are
    // released.
    ClearNodes();
    DestroyColumns();
  } catch (...) {
    // A deletion or change handler raised; the core frees the nodes and
    // lets go of the columns still listed.
  }
  FEditors.clear();
}

void TCustomdxTreeListControl::Loaded() {
  {
    // One lock spans the whole fix-up after streaming. ColumnsChanged skips normalising while
    // loading, so the rows are normalised here, and then the sort keys are rebuilt from their
    // stored order.
    TdxTreeListUpdateLock lock(*this);
    TCustomdxTreeList::Loaded();
    NormaliseHeaderRows();
    RebuildSortedColumns();
    lock.Close();
  }
  // The layout is loaded only after the lock has closed, and FLoadedFinished is set after that.
  AutoLoadLayout();
  FLoadedFinished = true;
}

// The form's name is asked for while the control has one; a control taken
// down with its form no longer reaches it and uses the remembered name.
void TCustomdxTreeListControl::ParentChanged() {
  TCustomdxTreeList::ParentChanged();
  // With no parent the remembered name stays as it was, so ParentFormName can still answer after
  // the control is unparented.
  if (Parent() == nullptr) return;
  if (const TForm* form = GetParentForm(this)) FParentFormName = form->Name();
}

std::string TCustomdxTreeListControl::ParentFormName() const {
  // The name is read live while the control is parented and not being destroyed. Otherwise, or
  // when no form is found, it falls back to the name stored by ParentChanged.
  if (!IsDestroying() && Parent() != nullptr)
    if (const TForm* form = GetParentForm(this)) return form->Name();
  return FParentFormName;
}

void TCustomdxTreeListControl::Notification(TComponent* component, TOperation operation) {
  TCustomdxTreeList::Notification(component, operation);
  // A cached editor that is being removed is dropped from FEditors, so GetEditorObject and
  // FindEditorObject stop returning it.
  if (operation == opRemove)
    std::erase_if(FEditors, [component](const auto& entry) {
      return static_cast<TComponent*>(entry.second) == component;
    });
}

// --- Columns ---------------------------------------------------------------------------

TdxTreeListColumn* TCustomdxTreeListControl::VisibleColumns(int index) const {
  // Counts only visible columns, in collection order and not in header order. For columns visible,
  // hidden, visible, index 1 gives the third column.
  if (index < 0) return nullptr;
  for (int i = 0; i < ColumnCount(); ++i)
    if (Columns(i)->Visible() && index-- == 0) return Columns(i);
  return nullptr;
}

TdxTreeListColumn* TCustomdxTreeListControl::ColumnByName(const std::string& name) const {
  // Returns the first column in collection order whose name matches, or nullptr.
  for (int i = 0; i < ColumnCount(); ++i)
    if (SameText(Columns(i)->Name(), name)) return Columns(i);
  return nullptr;
}

std::string TCustomdxTreeListControl::NextColumnName(const TComponent* owner, int first) const {
  // Tries Name()+"Column"+n, counting up from first, until the owner has no component of that
  // name. For a control named Tree with Tree3 as first and TreeColumn3 taken, the result is
  // TreeColumn4. With no owner, the first candidate is taken.
  for (int n = first;; ++n) {
    std::string name = Name() + "Column" + std::to_string(n);
    if (owner == nullptr || owner->FindComponent(name) == nullptr) return name;
  }
}

TdxTreeListColumn* TCustomdxTreeListControl::CreateColumn(const TdxTreeListColumnClass& columnClass,
                                                          TComponent* owner) {
  // With no owner given, the control owns the column. Numbering starts one past the current column
  // count.
  if (owner == nullptr) owner = this;
  TdxTreeListColumn* column = columnClass.Create(owner);
  try {
    column->SetName(NextColumnName(owner, ColumnCount() + 1));
    column->SetTreeList(this);
  } catch (...) {
    column->Free();
    throw;
  }
  return column;
}

void TCustomdxTreeListControl::DestroyColumns() {
  // Works from the last column to the first. The loop ends only because SetTreeList(nullptr) takes
  // the column out of the list. Columns without an owner are detached but not freed.
  while (ColumnCount() > 0) {
    TdxTreeListColumn* column = Columns(ColumnCount() - 1);
    column->SetTreeList(nullptr);
    if (column->Owner() != nullptr) column->Free();
  }
}

namespace {

// Columns made for a copy that are not the control's yet; they go again
// unless the copy is kept.
class TColumnDraft {
 public:
  TColumnDraft() = default;
  TColumnDraft(const TColumnDraft&) = delete;
  TColumnDraft& operator=(const TColumnDraft&) = delete;
  // Frees in reverse order every column not handed over by Keep.
  ~TColumnDraft() {
    for (auto it = FColumns.rbegin(); it != FColumns.rend(); ++it) (*it)->Free();
  }
  void Add(TdxTreeListColumn* column) { FColumns.push_back(column); }
  // Hands the columns over and leaves the draft empty, so its destructor frees nothing.
  std::vector<TdxTreeListColumn*> Keep() { return std::exchange(FColumns, {}); }

 private:
  std::vector<TdxTreeListColumn*> FColumns;
};

}  // namespace

void TCustomdxTreeListControl::AssignColumns(const TCustomdxTreeListControl& source) {
  if (&source == this) return;
  // The copies go to the owner of the first existing column when it has one, and to the control
  // otherwise.
  TComponent* owner = ColumnCount() > 0 && Columns(0)->Owner() != nullptr ? Columns(0)->Owner() : this;
  // Everything that can fail happens to the copies, before the control's
  // columns are touched: a failure leaves the old set whole.
  TColumnDraft draft;
  for (int i = 0; i < source.ColumnCount(); ++i) {
    const TdxTreeListColumn* from = source.Columns(i);
    const TdxTreeListColumnClass columnClass = from->ClassType();
    // A column whose ClassType differs from its dynamic type would be copied as another class, so
    // the whole copy is refused before anything changes.
    if (columnClass.Type() != std::type_index(typeid(*from)))
      throw EInvalidOperation("Column " + from->Name() + " does not name its own class");
    TdxTreeListColumn* column = columnClass.Create(owner);
    draft.Add(column);
    column->Assign(from);
    // The source's key order is carried over, so RebuildSortedColumns lists the sort keys in the
    // same order as the source.
    column->SetStoredSortedOrder(from->SortedOrder());
  }
  TdxTreeListUpdateLock lock(*this);
  // The old columns go only after every copy has been made and assigned.
  DestroyColumns();
  const std::vector<TdxTreeListColumn*> columns = draft.Keep();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    TdxTreeListColumn* column = columns[i];
    // Every column first gets a free generated name, numbered from 1 in source order, so none is
    // left with a clashing name if the source's name is taken.
    column->SetName(NextColumnName(owner, static_cast<int>(i) + 1));
    // The source's name where the owner has no component of that name (a
    // copy among the source's columns on one form keeps the generated one).
    const std::string& wanted = source.Columns(static_cast<int>(i))->Name();
    if (!wanted.empty() && owner->FindComponent(wanted) == nullptr) column->SetName(wanted);
    column->SetTreeList(this);
    // The copy's band was clamped to no band count while it had no control.
    column->SetBandIndex(column->BandIndex());
  }
  // The copies' sort flags and stored orders become the sorted-column list.
  RebuildSortedColumns();
  lock.Close();
}

void TCustomdxTreeListControl::RestoreDefaultWidths() {
  // Columns with no width of their own are told they changed. All of them are done under one lock.
  TdxTreeListUpdateLock lock(*this);
  for (int i = 0; i < ColumnCount(); ++i)
    if (!Columns(i)->IsAssigned(cavWidth)) Columns(i)->Changed(false);
  lock.Close();
}

bool TCustomdxTreeListControl::IsColumnShown(const TdxTreeListColumn* column) const {
  // A column counts as shown only if it is visible and its band index names an existing, visible
  // band. An out-of-range band counts as hidden.
  if (column == nullptr || !column->Visible()) return false;
  const int band = column->BandIndex();
  return band >= 0 && band < Bands().Count() && Bands().Items(band)->Visible();
}

// Normalising is idempotent: while no column changed its place (a width
// set column by column, a caption), it would leave every row where it is,
// and reading every column for each of them would make a row of n columns
// cost n^2.
void TCustomdxTreeListControl::ColumnsChanged(TdxTreeListColumn* column) {
  // While destroying or loading, only the geometry cache is dropped: no normalising and no
  // relayout.
  if (IsDestroying() || IsLoading()) {
    HeaderGeometryChanged();
    return;
  }
  // Rows are normalised again only when a placement change has come after the last pass. A caption
  // or width change leaves the stamp alone and skips the pass.
  if (!IsLoadingColumnPositions() && FNormalisedStamp != ColumnPlacementStamp()) NormaliseHeaderRows();
  TCustomdxTreeList::ColumnsChanged(column);
}

void TCustomdxTreeListControl::ColumnRemoving(TdxTreeListColumn* column) {
  // The form frees its components last first, so columns made after the
  // control leave it before its own destructor runs: the layout is saved
  // while the first of them is still listed.
  if (IsDestroying()) AutoSaveLayoutQuietly();
  TCustomdxTreeList::ColumnRemoving(column);
}

// --- Header and band rows -----------------------------------------------------------------

void TCustomdxTreeListControl::SetHeaderPanelRowCount(int value) {
  // Clamped to the range 1 to FHeaderPanelMaxRowCount.
  value = std::clamp(value, 1, FHeaderPanelMaxRowCount);
  if (value == HeaderPanelRowCount()) return;
  // A row count set from outside turns automatic header height off. CalcHeaderPanelRowCount sets
  // FAutoHeaderGuard, so its own setting keeps the option on.
  if (!FAutoHeaderGuard) ClearAutoHeaderPanelHeight();
  // More than one row leaves the default layout.
  if (value > 1) SetDefaultLayout(false);
  // The core stores it and reports the columns changed: the rows are
  // normalised and the control re-measures.
  TCustomdxTreeList::SetHeaderPanelRowCount(value);
  // The core's ColumnsChanged path skips normalising while loading, so the rows are normalised
  // here.
  if (IsLoading()) NormaliseHeaderRows();
}

void TCustomdxTreeListControl::SetHeaderPanelMaxRowCount(int value) {
  FHeaderPanelMaxRowCount = std::max(value, 1);
  // Re-applying the current count clamps it to the new maximum. A count of 4 with a new maximum of
  // 2 becomes 2.
  SetHeaderPanelRowCount(HeaderPanelRowCount());
}

void TCustomdxTreeListControl::SetHeaderMinRowCount(int value) {
  // Any value below 1 is raised to 1. An unchanged value reports nothing.
  value = std::max(value, 1);
  if (value == FHeaderMinRowCount) return;
  FHeaderMinRowCount = value;
  HeaderRowsChanged();
}

void TCustomdxTreeListControl::SetBandRowCount(int value) {
  // Clamped to the range 1 to FBandMaxRowCount.
  value = std::clamp(value, 1, FBandMaxRowCount);
  if (value == FBandRowCount) return;
  FBandRowCount = value;
  BandRowCountChanged();
}

void TCustomdxTreeListControl::SetBandMaxRowCount(int value) {
  FBandMaxRowCount = std::max(value, 1);
  // Re-clamps the current band row count to the new maximum.
  SetBandRowCount(FBandRowCount);
}

void TCustomdxTreeListControl::BandRowCountChanged() {
  // With automatic header height on, the header row count is worked out again under a lock.
  // Otherwise only the layout is redone.
  if (OptionExOn(tloAutoHeaderPanelHeight)) {
    TdxTreeListUpdateLock lock(*this);
    CalcHeaderPanelRowCount();
    lock.Close();
  } else {
    LayoutChanged();
  }
}

void TCustomdxTreeListControl::ClearAutoHeaderPanelHeight() {
  // Clears just the tloAutoHeaderPanelHeight bit and leaves the other extended options.
  if (OptionExOn(tloAutoHeaderPanelHeight))
    SetOptionsEx(OptionsEx() & ~(std::uint32_t{1} << tloAutoHeaderPanelHeight));
}

void TCustomdxTreeListControl::CalcHeaderPanelRowCount() {
  // The row count is one more than the highest stored row of any shown column. Shown columns in
  // rows 0 and 2 give 3 rows.
  int rows = 0;
  bool shown = false;
  for (int i = 0; i < ColumnCount(); ++i)
    if (IsColumnShown(Columns(i))) {
      shown = true;
      rows = std::max(rows, Columns(i)->StoredRowIndex() + 1);
    }
  // With no shown column the count is left as it is.
  if (!shown) return;
  // The guard keeps SetHeaderPanelRowCount from switching auto height off and NormaliseHeaderRows
  // from calling back here. The old value is restored on return and on throw.
  const bool guard = std::exchange(FAutoHeaderGuard, true);
  try {
    SetHeaderPanelRowCount(rows);
  } catch (...) {
    FAutoHeaderGuard = guard;
    throw;
  }
  FAutoHeaderGuard = guard;
}

void TCustomdxTreeListControl::NormaliseHeaderRows() {
  // A pass started while one is running returns at once.
  if (FNormalising) return;
  const bool outer = !std::exchange(FNormalising, true);
  // Resets FNormalising when the scope ends, and also when an exception ends it.
  struct TReset {
    bool& Flag;
    bool Outer;
    ~TReset() {
      if (Outer) Flag = false;
    }
  } reset{FNormalising, outer};
  // What this pass moves (and the header height it sets) is looked at once
  // more by the next change; a pass that moves nothing is the last.
  FNormalisedStamp = ColumnPlacementStamp();
  const int rows = HeaderPanelRowCount();
  // With one header row every column reads row 0: nothing can move.
  if (rows > 1) NormaliseColumnRows(rows);
  // Auto height is worked out after the rows settle, unless this pass was started from within
  // CalcHeaderPanelRowCount.
  if (OptionExOn(tloAutoHeaderPanelHeight) && !FAutoHeaderGuard) CalcHeaderPanelRowCount();
}

void TCustomdxTreeListControl::NormaliseColumnRows(int rows) {
  // Columns whose band index is out of range take no part.
  const int bands = Bands().Count();
  // The columns of each band in column order, bucketed in one pass (a
  // layout of thousands of bands or columns normalises in linear time).
  std::vector<int> start(static_cast<std::size_t>(bands) + 1, 0);
  for (int i = 0; i < ColumnCount(); ++i)
    if (const int band = Columns(i)->BandIndex(); band >= 0 && band < bands)
      ++start[static_cast<std::size_t>(band) + 1];
  for (std::size_t band = 0; band < static_cast<std::size_t>(bands); ++band) start[band + 1] += start[band];
  std::vector<TdxTreeListColumn*> byBand(static_cast<std::size_t>(start.back()));
  {
    // next holds one write cursor per band. Filling in column order keeps each band's columns in
    // their list order, so the example gives byBand = [column 1, column 0, column 2].
    std::vector<int> next(start.begin(), start.end() - 1);
    for (int i = 0; i < ColumnCount(); ++i)
      if (const int band = Columns(i)->BandIndex(); band >= 0 && band < bands)
        byBand[static_cast<std::size_t>(next[static_cast<std::size_t>(band)]++)] = Columns(i);
  }
  std::vector<TdxTreeListColumn*> visible;
  std::vector<int> usedRows;
  for (int band = 0; band < bands; ++band) {
    const auto first = byBand.begin() + start[static_cast<std::size_t>(band)];
    const auto last = byBand.begin() + start[static_cast<std::size_t>(band) + 1];
    if (first == last) continue;
    visible.clear();
    for (auto it = first; it != last; ++it)
      if ((*it)->Visible()) visible.push_back(*it);
    // Empty rows of a visible band close up: every visible column below an
    // empty row moves one row up for each, so it ends in the row numbered by
    // how many used rows lie above it.
    if (Bands().Items(band)->Visible()) {
      // Holds the sorted, distinct rows used by visible columns. Used rows {0,2,3} move row 2 to 1
      // and row 3 to 2; row 0 stays.
      usedRows.clear();
      for (const TdxTreeListColumn* column : visible) usedRows.push_back(column->RowIndex());
      std::sort(usedRows.begin(), usedRows.end());
      usedRows.erase(std::unique(usedRows.begin(), usedRows.end()), usedRows.end());
      for (TdxTreeListColumn* column : visible) {
        const int row = column->RowIndex();
        const int closed =
            static_cast<int>(std::lower_bound(usedRows.begin(), usedRows.end(), row) - usedRows.begin());
        if (closed != row) column->PlaceInRow(closed);
      }
    }
    // A column below the rows its band's visible columns use (a hidden one,
    // or one of a hidden band) moves up to the last of them.
    usedRows.clear();
    // Only rows inside the panel count here. count is the number of distinct rows in use and
    // lastRow is the lowest of them, or 0 when none are used.
    for (const TdxTreeListColumn* column : visible)
      if (column->RowIndex() < rows) usedRows.push_back(column->RowIndex());
    std::sort(usedRows.begin(), usedRows.end());
    const int count = static_cast<int>(std::unique(usedRows.begin(), usedRows.end()) - usedRows.begin());
    const int lastRow = count > 0 ? count - 1 : 0;
    // Any column, hidden or visible, at row count or below moves to lastRow. With rows 0 and 1 in
    // use, a hidden column at row 4 moves to row 1.
    for (auto it = first; it != last; ++it)
      if ((*it)->RowIndex() >= count && (*it)->RowIndex() != lastRow) (*it)->PlaceInRow(lastRow);
  }
}

void TCustomdxTreeListControl::SetDefaultLayout(bool value) {
  // Turning the option on first rebuilds the default bands and rows, then the core stores the
  // flag.
  if (value == DefaultLayout()) return;
  if (value) ResetToDefaultLayout();
  TCustomdxTreeList::SetDefaultLayout(value);
}

// One collection update: the bands' own report would otherwise clear the
// flag again while more than one band is left.
void TCustomdxTreeListControl::ResetToDefaultLayout() {
  TdxTreeListUpdateLock lock(*this);
  SetShowBands(false);
  // One row does not trigger the value > 1 path in SetHeaderPanelRowCount, so this cannot call
  // SetDefaultLayout again.
  SetHeaderPanelRowCount(1);
  {
    TCollection::TUpdateLock bandsLock(Bands());
    while (Bands().Count() > 1) Bands().Delete(Bands().Count() - 1);
    if (Bands().Count() == 0) Bands().Add();
    Bands().Items(0)->SetVisible(true);
    bandsLock.Close();
  }
  // Every column is moved into the single remaining band.
  for (int i = 0; i < ColumnCount(); ++i) Columns(i)->SetBandIndex(0);
  lock.Close();
}

// --- Sorting ------------------------------------------------------------------------------

void TCustomdxTreeListControl::EndSortUpdate() {
  // An extra End call with no open update is ignored. SortUpdateEnded runs once, when the
  // outermost update closes.
  if (FSortUpdateCount == 0) return;
  if (--FSortUpdateCount == 0) SortUpdateEnded();
}

bool TCustomdxTreeListControl::CanSortColumn(int columnIndex) {
  // Sorting is allowed unless the handler says otherwise.
  bool allow = true;
  if (OnCanSortColumn) OnCanSortColumn(this, columnIndex, allow);
  return allow;
}

void TCustomdxTreeListControl::ColumnClick(TdxTreeListColumn* column, bool clearSorting) {
  if (column == nullptr) return;
  if (OnColumnClick) OnColumnClick(this, column);
  // The click handler runs before any sorting is done.
  if (IsSortOnClick()) ColumnSortClick(column, clearSorting);
}

void TCustomdxTreeListControl::ColumnSortClick(TdxTreeListColumn* column, bool clearSorting) {
  // Sorting needs a column and the handler's consent, which is asked by the column's absolute
  // index.
  if (column == nullptr || !CanSortColumn(ColumnIndexOf(column))) return;
  // Without clearSorting the state toggles: none becomes up, up becomes down, down becomes up.
  if (clearSorting)
    column->SetSorted(csNone);
  else
    column->SetSorted(column->Sorted() == csUp ? csDown : csUp);
}

TdxTreeListColumnSort TCustomdxTreeListControl::GetColumnSorted(int absoluteIndex) {
  TdxTreeListColumn* column = Columns(absoluteIndex);
  if (column == nullptr) return csNone;
  TdxTreeListColumnSort sorted = column->Sorted();
  // The handler may change the state reported for the column without touching the column itself.
  if (OnGetColumnSorted) OnGetColumnSorted(this, column, sorted);
  return sorted;
}

void TCustomdxTreeListControl::RebuildSortedColumns() {
  std::vector<TdxTreeListColumn*> sorted;
  // Keeps the current keys and adds every sorted column not yet among them. The stable sort by
  // stored order keeps the existing order for ties.
  for (int i = 0; i < SortedColumnCount(); ++i) sorted.push_back(SortedColumns(i));
  for (int i = 0; i < ColumnCount(); ++i)
    if (Columns(i)->Sorted() != csNone && std::find(sorted.begin(), sorted.end(), Columns(i)) == sorted.end())
      sorted.push_back(Columns(i));
  std::stable_sort(sorted.begin(), sorted.end(), [](const TdxTreeListColumn* a, const TdxTreeListColumn* b) {
    return a->StoredSortedOrder() < b->StoredSortedOrder();
  });
  TdxTreeListUpdateLock lock(*this);
  while (SortedColumnCount() > 0) ColumnUnsorted(SortedColumns(SortedColumnCount() - 1));
  for (TdxTreeListColumn* column : sorted) TCustomdxTreeList::ColumnSorted(column);
  lock.Close();
}

void TCustomdxTreeListControl::UnsortColumns(const std::vector<TdxTreeListColumn*>& columns) {
  if (columns.empty()) return;
  // Begin and End stay paired even if a SetSorted call throws.
  BeginSortUpdate();
  try {
    for (TdxTreeListColumn* column : columns) column->SetSorted(csNone);
  } catch (...) {
    EndSortUpdate();
    throw;
  }
  EndSortUpdate();
}

void TCustomdxTreeListControl::ClearSortedColumns() {
  BeginSortUpdate();
  try {
    while (SortedColumnCount() > 0) SortedColumns(SortedColumnCount() - 1)->SetSorted(csNone);
  } catch (...) {
    EndSortUpdate();
    throw;
  }
  EndSortUpdate();
}

// --- Bands and headers while customizing ------------------------------------------------------

bool TCustomdxTreeListControl::CanDragBand(TdxTreeListBand* band) {
  // Fixed bands and bands with dragging disabled never drag. The handler can veto only the others.
  if (band == nullptr || band->Fixed() != bfNone || band->DisableDragging()) return false;
  bool allow = true;
  if (OnCanBandDragging) OnCanBandDragging(this, band, allow);
  return allow;
}

bool TCustomdxTreeListControl::CanHideBand(const TdxTreeListBand* band) const {
  return band != nullptr && band->Visible() && !band->DisableCustomizing();
}

void TCustomdxTreeListControl::MoveBand(int fromVisibleIndex, int toVisibleIndex) {
  // Both indexes are visible ones. The target is turned into an absolute index before anything
  // moves.
  TdxTreeListBand* band = Bands().VisibleItems(fromVisibleIndex);
  const int to = Bands().GetAbsoluteIndex(toVisibleIndex);
  if (band == nullptr || to < 0) return;
  band->SetIndex(to);
}

void TCustomdxTreeListControl::HideBand(TdxTreeListBand* band) {
  if (band == nullptr) return;
  band->SetVisible(false);
  if (OnHideBand) OnHideBand(this, band);
}

void TCustomdxTreeListControl::ShowBandAt(TdxTreeListBand* band, int visibleIndex) {
  if (band == nullptr) return;
  TdxTreeListUpdateLock lock(*this);
  // The absolute place of the target is read before the band becomes visible. With no band at that
  // place, the band goes last.
  const int before = Bands().GetAbsoluteIndex(visibleIndex);
  band->SetVisible(true);
  // When the target lies after the band's current place, the band's own removal shifts it down by
  // one. A band at 1 shown before absolute 4 is set to index 3, which puts it just ahead of that
  // band.
  if (before < 0)
    band->SetIndex(Bands().Count() - 1);
  else
    band->SetIndex(before > band->Index() ? before - 1 : before);
  lock.Close();
  // The handler runs after the lock has closed.
  if (OnShowBand) OnShowBand(this, band);
}

bool TCustomdxTreeListControl::CanDragHeader(TdxTreeListColumn* column) {
  // Header dragging needs the tloColumnMoving option as well as a column that allows it.
  if (column == nullptr || !OptionOn(tloColumnMoving) || column->DisableDragging()) return false;
  bool allow = true;
  if (OnCanHeaderDragging) OnCanHeaderDragging(this, column, allow);
  return allow;
}

void TCustomdxTreeListControl::MoveHeader(TdxTreeListColumn* column, int bandIndex, int rowIndex,
                                          int colIndex) {
  if (column == nullptr) return;
  TdxTreeListUpdateLock lock(*this);
  // Band, row and column place are set in that order under one lock. The handler sees the finished
  // move.
  column->SetBandIndex(bandIndex);
  column->SetRowIndex(rowIndex);
  column->SetColIndex(colIndex);
  lock.Close();
  if (OnHeaderMoved) OnHeaderMoved(this, column);
}

void TCustomdxTreeListControl::HideHeader(TdxTreeListColumn* column) {
  if (column == nullptr) return;
  column->SetVisible(false);
  if (OnHideHeader) OnHideHeader(this, column);
}

void TCustomdxTreeListControl::ShowHeaderAt(TdxTreeListColumn* column, int bandIndex, int rowIndex,
                                            int colIndex) {
  if (column == nullptr) return;
  TdxTreeListUpdateLock lock(*this);
  column->SetBandIndex(bandIndex);
  // The column is put into its band before it is made visible, and placed in its row and column
  // after that.
  column->SetVisible(true);
  column->SetRowIndex(rowIndex);
  column->SetColIndex(colIndex);
  lock.Close();
  if (OnShowHeader) OnShowHeader(this, column, bandIndex, rowIndex, colIndex);
}

// --- Event dispatchers ---------------------------------------------------------------------------

void TCustomdxTreeListControl::DoBandButtonClick() {
  if (OnBandButtonClick) OnBandButtonClick(this);
}

void TCustomdxTreeListControl::DoBandClick(TdxTreeListBand* band) {
  if (OnBandClick) OnBandClick(this, band);
}

void TCustomdxTreeListControl::DoHeaderButtonClick(TdxTreeListColumn* column) {
  if (OnHeaderButtonClick) OnHeaderButtonClick(this, column);
}

void TCustomdxTreeListControl::DoChangedColumnsWidth() {
  if (OnChangedColumnsWidth) OnChangedColumnsWidth(this);
}

void TCustomdxTreeListControl::DoDragOverBand(TdxTreeListBand* band, TPoint p, bool& accept) {
  if (OnDragOverBand) OnDragOverBand(this, band, p, accept);
}

void TCustomdxTreeListControl::DoDragOverHeader(TdxTreeListColumn* column, TPoint p, bool& accept) {
  if (OnDragOverHeader) OnDragOverHeader(this, column, p, accept);
}

void TCustomdxTreeListControl::DoDragEndBand(TdxTreeListBand* band, int& newIndex, bool& accept) {
  if (OnDragEndBand) OnDragEndBand(this, band, newIndex, accept);
}

void TCustomdxTreeListControl::DoDragEndHeader(TdxTreeListColumn* column, TPoint p, TdxHeaderPosInfo& posInfo,
                                               bool& accept) {
  if (OnDragEndHeader) OnDragEndHeader(this, column, p, posInfo, accept);
}

void TCustomdxTreeListControl::DoColumnMoved(TdxTreeListColumn* column, int fromIndex, TPoint p) {
  // Moves are reported only while exactly one band is visible. The first handler gets the old and
  // new collection index.
  if (column == nullptr || GetVisibleBandCount() != 1) return;
  if (OnColumnMoved) OnColumnMoved(this, fromIndex, column->Index());
  if (OnColumnMovedAt) OnColumnMovedAt(this, column, p);
}

void TCustomdxTreeListControl::DoStartBandDragging(TdxTreeListBand* band) {
  if (OnStartBandDragging) OnStartBandDragging(this, band);
}

void TCustomdxTreeListControl::DoStartHeaderDragging(TdxTreeListColumn* column) {
  if (OnStartHeaderDragging) OnStartHeaderDragging(this, column);
}

bool TCustomdxTreeListControl::IsExistFooterCell(int index) {
  // With no handler, no footer cell exists.
  bool exists = false;
  if (OnIsExistFooterCell) OnIsExistFooterCell(this, index, exists);
  return exists;
}

bool TCustomdxTreeListControl::IsCustomDrawCell(const TdxTreeListNode* node,
                                                const TdxTreeListColumn* column) const {
  // A before-draw handler alone is enough to mark a cell as custom drawn.
  return static_cast<bool>(OnBeforeCustomDrawCell) || TCustomdxTreeList::IsCustomDrawCell(node, column);
}

void TCustomdxTreeListControl::DoCustomDrawCell(TCanvas& canvas, const TRect& rect, TdxTreeListNode* node,
                                                TdxTreeListColumn* column, bool selected, bool focused,
                                                bool newItemRow, std::string& text, TColor& color,
                                                TFont& font, TAlignment& alignment, bool& done) {
  if (OnBeforeCustomDrawCell)
    OnBeforeCustomDrawCell(this, &canvas, rect, node, column, selected, focused, newItemRow, text, color,
                           &font, alignment, done);
  // done set by the before handler stops the core's handler and the column's drawing.
  if (done) return;
  TCustomdxTreeList::DoCustomDrawCell(canvas, rect, node, column, selected, focused, newItemRow, text, color,
                                      font, alignment, done);
}

// --- Text nodes -------------------------------------------------------------------------------------

std::unique_ptr<TdxTreeListNode> TCustomdxTreeListControl::CreateNode() {
  // Every node the control makes is a text node.
  return std::make_unique<TdxTreeListTextNode>(this);
}

TdxTreeListTextNode* TCustomdxTreeListControl::TextNode(TdxTreeListNode* node) {
  return dynamic_cast<TdxTreeListTextNode*>(node);
}

const TdxTreeListTextNode* TCustomdxTreeListControl::TextNode(const TdxTreeListNode* node) {
  return dynamic_cast<const TdxTreeListTextNode*>(node);
}

int TCustomdxTreeListControl::GetImageIndex(const TdxTreeListNode* node) const {
  const TdxTreeListTextNode* text = TextNode(node);
  // Non-text nodes start from -1. Either way the handler may replace the index. The const_cast
  // only serves the handler's signature.
  int index = text != nullptr ? text->ImageIndex() : -1;
  if (OnGetImageIndex) OnGetImageIndex(Self(), const_cast<TdxTreeListNode*>(node), index);
  return index;
}

int TCustomdxTreeListControl::GetSelectedIndex(const TdxTreeListNode* node) const {
  const TdxTreeListTextNode* text = TextNode(node);
  int index = text != nullptr ? text->SelectedIndex() : -1;
  if (OnGetSelectedIndex) OnGetSelectedIndex(Self(), const_cast<TdxTreeListNode*>(node), index);
  return index;
}

int TCustomdxTreeListControl::GetStateIndex(const TdxTreeListNode* node) const {
  const TdxTreeListTextNode* text = TextNode(node);
  int index = text != nullptr ? text->StateIndex() : -1;
  if (OnGetStateIndex) OnGetStateIndex(Self(), const_cast<TdxTreeListNode*>(node), index);
  return index;
}

std::string TCustomdxTreeListControl::GetCellText(const TdxTreeListNode* node, int columnIndex) const {
  const TdxTreeListTextNode* text = TextNode(node);
  // Non-text nodes, negative indexes and cells past the stored strings all read as empty text.
  if (text == nullptr || columnIndex < 0 || columnIndex >= text->Strings().Count()) return {};
  return text->Strings().Strings(columnIndex);
}

Variant TCustomdxTreeListControl::GetCellVariant(const TdxTreeListNode* node, int columnIndex) const {
  // The value is just the cell's text.
  return Variant(GetCellText(node, columnIndex));
}

void TCustomdxTreeListControl::SetCellText(TdxTreeListNode* node, int columnIndex, const std::string& text) {
  TdxTreeListTextNode* textNode = TextNode(node);
  if (textNode == nullptr || columnIndex < 0) return;
  TStringList& strings = textNode->Strings();
  while (strings.Count() <= columnIndex) strings.Add("");
  strings.SetStrings(columnIndex, text);
}

void TCustomdxTreeListControl::SetCellValue(TdxTreeListNode* node, int columnIndex, const Variant& value) {
  // Unlike SetCellText, this also reports the node changed.
  SetCellText(node, columnIndex, VarToStr(value));
  NodeChanged(node, false);
}

void TCustomdxTreeListControl::SetNodeImageIndex(TdxTreeListNode* node, int index) {
  TdxTreeListTextNode* text = TextNode(node);
  // An unchanged index, or a non-text node, sends no change report. The two setters below work the
  // same way.
  if (text == nullptr || text->ImageIndex() == index) return;
  text->SetImageIndex(index);
  NodeChanged(node, false);
}

void TCustomdxTreeListControl::SetNodeSelectedIndex(TdxTreeListNode* node, int index) {
  TdxTreeListTextNode* text = TextNode(node);
  if (text == nullptr || text->SelectedIndex() == index) return;
  text->SetSelectedIndex(index);
  NodeChanged(node, false);
}

void TCustomdxTreeListControl::SetNodeStateIndex(TdxTreeListNode* node, int index) {
  TdxTreeListTextNode* text = TextNode(node);
  if (text == nullptr || text->StateIndex() == index) return;
  text->SetStateIndex(index);
  NodeChanged(node, false);
}

// --- In-place editors ----------------------------------------------------------------------------------

TdxInplaceEdit* TCustomdxTreeListControl::GetEditorObject(const TdxTreeListColumn& column) {
  const std::type_index editorClass = column.GetEditorClass();
  // Each editor class has at most one editor, shared by all columns that name that class, and it
  // is found by a linear search.
  for (const auto& [type, editor] : FEditors)
    if (type == editorClass) return editor;
  std::unique_ptr<TdxInplaceEdit> editor = column.CreateEditor(this);
  // The cache is keyed by the class the column names: an editor of another
  // class would be handed to columns it was never made for.
  const TdxInplaceEdit* made = editor.get();
  // The check runs before the editor enters the cache. On a throw the unique_ptr still owns the
  // editor.
  if (made == nullptr || std::type_index(typeid(*made)) != editorClass)
    throw EInvalidOperation("Column " + column.Name() + " makes editors of another class than it names");
  // Owned by the control from here on: freed with it.
  FEditors.emplace_back(editorClass, editor.get());
  return editor.release();
}

TdxInplaceEdit* TCustomdxTreeListControl::FindEditorObject() const {
  // Only looks in the cache. Unlike GetEditorObject, it never creates an editor.
  const TdxTreeListColumn* column = Columns(FocusedColumnAbsoluteIndex());
  if (column == nullptr) return nullptr;
  const std::type_index editorClass = column->GetEditorClass();
  for (const auto& [type, editor] : FEditors)
    if (type == editorClass) return editor;
  return nullptr;
}

TdxInplaceEdit* TCustomdxTreeListControl::GetEditorObject() {
  const TdxTreeListColumn* column = Columns(FocusedColumnAbsoluteIndex());
  return column != nullptr ? GetEditorObject(*column) : nullptr;
}

void TCustomdxTreeListControl::InitEditor(TdxInplaceEdit& editor) {
  // Core setup first, then the focused column's own setup, if there is a column.
  TCustomdxTreeList::InitEditor(editor);
  if (TdxTreeListColumn* column = Columns(FocusedColumnAbsoluteIndex())) column->InitEditor(editor);
}

void TCustomdxTreeListControl::InitEditorValue(TdxTreeListNode* node, int columnIndex, TdxInplaceEdit& editor,
                                               Variant& value) {
  // A column at that index sets the editor's starting value. Without one, the core does.
  if (TdxTreeListColumn* column = Columns(columnIndex))
    column->InitEditorValue(node, editor, value);
  else
    TCustomdxTreeList::InitEditorValue(node, columnIndex, editor, value);
}

void TCustomdxTreeListControl::SaveEditorValue(TdxTreeListNode* node, int columnIndex, TdxInplaceEdit& editor,
                                               Variant& value) {
  // With no column at the index the edited value is not stored.
  if (TdxTreeListColumn* column = Columns(columnIndex)) column->SetCellValueFromEditor(node, editor, value);
}

void TCustomdxTreeListControl::DoEditing(TdxTreeListNode* node, bool& allow) {
  const TdxTreeListColumn* column = Columns(FocusedColumnAbsoluteIndex());
  // A column that refuses editing vetoes it. The core is asked only while editing is still
  // allowed.
  if (column != nullptr && !column->CanEditing()) allow = false;
  if (allow) TCustomdxTreeList::DoEditing(node, allow);
}
