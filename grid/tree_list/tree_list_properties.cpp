// Property writers of the tree list core and the option words. Writers
// clamp out-of-range values; those that change geometry re-measure
// (LayoutChanged), those that change only colours repaint.

#include <algorithm>
#include <utility>
#include <vector>

#include "grid/tree_list/tree_list.h"

// --- Change hooks ------------------------------------------------------------------

void TCustomdxTreeList::SetColorRepaint(TColor& field, TColor value) {
  // An equal value returns before Invalidate, so reassigning the current colour costs no repaint.
  if (field == value) return;
  field = value;
  Invalidate();
}

// Used by geometry flags: LayoutChanged runs only when the stored value really changes.
void TCustomdxTreeList::Remeasure(bool& field, bool value) {
  if (field == value) return;
  field = value;
  LayoutChanged();
}

void TCustomdxTreeList::Remeasure(int& field, int value) {
  if (field == value) return;
  field = value;
  LayoutChanged();
}

// --- Look -------------------------------------------------------------------------

void TCustomdxTreeList::SetLookAndFeel(TdxLookAndFeel value) {
  // The editor is closed and its cell forgotten before the new look is stored. Then the look, the
  // frame and the layout are each recalculated, in that order.
  if (value == FLookAndFeel) return;
  CloseEditor();
  ForgetEditCell();
  FLookAndFeel = value;
  // The editors take the flat look with the ultra-flat one.
  SetScrollBarStyle(value == lfUltraFlat ? 2 : 0);
  LookAndFeelChanged();
  FrameChanged();
  LayoutChanged();
}

void TCustomdxTreeList::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  // ssVertical hides only the horizontal bar, and ssNone hides both. UpdateScrollBars then sets up
  // whichever bars the style still allows.
  if (value != ssBoth && value != ssHorizontal) ShowScrollBar(sbHorizontal, false);
  if (value != ssBoth && value != ssVertical) ShowScrollBar(sbVertical, false);
  UpdateScrollBars();
}

void TCustomdxTreeList::SetBandColor(TColor value) { SetColorRepaint(FBandColor, value); }
void TCustomdxTreeList::SetHeaderColor(TColor value) { SetColorRepaint(FHeaderColor, value); }
void TCustomdxTreeList::SetGroupNodeColor(TColor value) { SetColorRepaint(FGroupNodeColor, value); }
void TCustomdxTreeList::SetGroupNodeTextColor(TColor value) { SetColorRepaint(FGroupNodeTextColor, value); }
void TCustomdxTreeList::SetGridLineColor(TColor value) { SetColorRepaint(FGridLineColor, value); }
void TCustomdxTreeList::SetAutoSearchColor(TColor value) { SetColorRepaint(FAutoSearchColor, value); }
void TCustomdxTreeList::SetAutoSearchTextColor(TColor value) { SetColorRepaint(FAutoSearchTextColor, value); }
void TCustomdxTreeList::SetHighlightColor(TColor value) { SetColorRepaint(FHighlightColor, value); }
void TCustomdxTreeList::SetHighlightTextColor(TColor value) { SetColorRepaint(FHighlightTextColor, value); }
void TCustomdxTreeList::SetHideSelectionColor(TColor value) { SetColorRepaint(FHideSelectionColor, value); }
void TCustomdxTreeList::SetHideSelectionTextColor(TColor value) {
  SetColorRepaint(FHideSelectionTextColor, value);
}
void TCustomdxTreeList::SetFixedBandLineColor(TColor value) { SetColorRepaint(FFixedBandLineColor, value); }
void TCustomdxTreeList::SetRowFooterColor(TColor value) { SetColorRepaint(FRowFooterColor, value); }
void TCustomdxTreeList::SetRowFooterTextColor(TColor value) { SetColorRepaint(FRowFooterTextColor, value); }

// --- Panels and rows -----------------------------------------------------------------

void TCustomdxTreeList::SetShowBands(bool value) { Remeasure(FShowBands, value); }
void TCustomdxTreeList::SetShowHeader(bool value) { Remeasure(FShowHeader, value); }
void TCustomdxTreeList::SetShowGrid(bool value) { Remeasure(FShowGrid, value); }
void TCustomdxTreeList::SetShowPreviewGrid(bool value) { Remeasure(FShowPreviewGrid, value); }
void TCustomdxTreeList::SetShowRowFooter(bool value) { Remeasure(FShowRowFooter, value); }
void TCustomdxTreeList::SetShowFooter(bool value) { Remeasure(FShowFooter, value); }
void TCustomdxTreeList::SetShowIndicator(bool value) { Remeasure(FShowIndicator, value); }
void TCustomdxTreeList::SetNodeIndentMode(bool value) { Remeasure(FNodeIndentMode, value); }

void TCustomdxTreeList::SetShowNewItemRow(bool value) {
  // LeaveNewItemRow runs while the old flag is still stored. The value differs here, so
  // Remeasure's own equality check does not return early.
  if (value == FShowNewItemRow) return;
  LeaveNewItemRow();
  Remeasure(FShowNewItemRow, value);
}

void TCustomdxTreeList::SetHideFocusRect(bool value) {
  if (value == FHideFocusRect) return;
  // The focus rectangle changes nothing about geometry, so a repaint is enough and LayoutChanged
  // is not called.
  FHideFocusRect = value;
  Invalidate();
}

void TCustomdxTreeList::SetHideSelection(bool value) {
  if (value == FHideSelection) return;
  FHideSelection = value;
  Invalidate();
}

// Negative indents are stored as 0. For example, SetIndentDesc(-3) stores 0 and re-measures only
// if the old value was not 0.
void TCustomdxTreeList::SetIndentDesc(int value) { Remeasure(FIndentDesc, std::max(value, 0)); }
// The lowest value allowed is -1, so SetPreviewLines(-5) stores -1.
void TCustomdxTreeList::SetPreviewLines(int value) { Remeasure(FPreviewLines, std::max(value, -1)); }
void TCustomdxTreeList::SetMaxRowLineCount(int value) { Remeasure(FMaxRowLineCount, std::max(value, -1)); }
// There is no equality check and no re-measure: the value is only stored, raised to at least 2, so
// 0 becomes 2.
void TCustomdxTreeList::SetCustomizingRowCount(int value) { FCustomizingRowCount = std::max(value, 2); }
void TCustomdxTreeList::SetFixedBandLineWidth(int value) {
  // Line widths below 1 are raised to 1, so a width of 0 cannot be stored.
  Remeasure(FFixedBandLineWidth, std::max(value, 1));
}
void TCustomdxTreeList::SetRowSeparatorLineWidth(int value) {
  Remeasure(FRowSeparatorLineWidth, std::max(value, 1));
}

void TCustomdxTreeList::SetDefaultRowHeight(int value) {
  // There is no equality check, so assigning the current height still marks it assigned and
  // re-measures.
  FDefaultRowHeight = value;
  FDefaultRowHeightAssigned = true;
  LayoutChanged();
}

void TCustomdxTreeList::SetGrIndicatorWidth(int value) {
  // The width never drops below MinIndicatorWidth.
  Remeasure(FGrIndicatorWidth, std::max(value, MinIndicatorWidth));
}

// --- Options ----------------------------------------------------------------------

bool TCustomdxTreeList::OptionOn(TdxTreeListOption option) const { return FOptions.Contains(option); }

bool TCustomdxTreeList::OptionExOn(TdxTreeListOptionEx option) const {
  // A stored flag is required but not enough. For example, tloMouseScroll with tloEditing on and
  // tloRowSelect off answers false. tloEnterThrough follows tloEnterShowEditor's own answer, and
  // tloBandSizing is off when tloBandHeaderWidth holds while bands are hidden.
  if (!FOptionsEx.Contains(option)) return false;
  switch (option) {
    case tloMouseScroll:
      return OptionOn(tloRowSelect) || !OptionOn(tloEditing);
    case tloEnterThrough:
      return OptionExOn(tloEnterShowEditor);
    case tloBandSizing:
      return !OptionExOn(tloBandHeaderWidth) || FShowBands;
    default:
      return true;
  }
}

void TCustomdxTreeList::SetOptions(std::uint32_t value) {
  // ChangeOptions compares the new word with both stored words and returns a change record.
  // ApplyOptions carries it out; SetOptionsEx works the same way for the extended word.
  ApplyOptions(ChangeOptions(FOptions, FOptionsEx, TreeListOptionsFromBits(value)));
}

void TCustomdxTreeList::SetOptionsEx(std::uint32_t value) {
  ApplyOptions(ChangeOptionsEx(FOptions, FOptionsEx, TreeListOptionsExFromBits(value)));
}

void TCustomdxTreeList::ApplyOptions(const TdxOptionsChange& change) {
  // Nothing changed, so the editor stays open and nothing is recalculated.
  if (change.Unchanged) return;
  CloseEditor();
  // The lock covers clearing the sort, keeping widths and storing both words. Close releases it
  // before the selection and the header rows are redone.
  TdxTreeListUpdateLock lock(*this);
  if (change.ClearSortedColumns) ClearSortedColumns();
  // Read while the widths are still shared out by tloAutoWidth.
  if (change.KeepDisplayedWidths) KeepDisplayedWidths();
  FOptions = change.Options;
  FOptionsEx = change.OptionsEx;
  // Sizing, automatic widths and the automatic header height are read from
  // here on.
  ColumnPlacementChanged();
  lock.Close();
  // While loading, the selection is left as it is.
  if (change.ResetSelection && !IsLoading()) {
    ClearSelection();
    SelectFocusedAgain();
  }
  if (change.RecalcHeaderPanelRows) CalcHeaderPanelRowCount();
  if (change.EndAutoSearch) EndAutoSearch();
}

void TCustomdxTreeList::KeepDisplayedWidths() {
  const int bands = GetVisibleBandCount();
  // With no visible band there are no widths to keep.
  if (bands == 0) return;
  // With one band sized by its header, each column's current width is written back explicitly.
  // Otherwise band 0 keeps its displayed width plus the group indent.
  if (OptionExOn(tloBandHeaderWidth) && bands == 1) {
    // Every width is read before any is written: writing one may share the
    // band out again.
    std::vector<std::pair<int, int>> widths;
    for (int row = 0; row < GetBandHeaderRowCount(0); ++row)
      for (int position = 0; position < GetHeaderColumnCount(0, row); ++position) {
        const int column = GetHeaderAbsoluteIndex(0, row, position);
        if (column >= 0) widths.emplace_back(column, GetColumnWidth(column));
      }
    for (const auto& [column, width] : widths) SetColumnWidth(column, width);
  } else {
    // For example, a display width of 300 and a group indent of 20 store a band width of 320.
    SetBandWidth(0, GetBandDisplayWidth(0) + GetGroupIndent());
  }
}
