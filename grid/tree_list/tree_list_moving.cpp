// Moving bands and headers by dragging them: a pressed band or header
// that the pointer takes more than 5 pixels away becomes a picture that
// follows the pointer over the screen, two arrows mark where it would
// drop, and the cursor tells a move from hiding (outside the panel). The
// release moves, shows or hides it through the owning control's
// operations, each of which its events may refuse; Escape or cancel mode
// end the drag with the layout as it was.

#include <algorithm>
#include <memory>
#include <string>

#include "framework/core/system/screen_cursor.h"
#include "framework/gui/application/screen.h"
#include "framework/gui/graphics/bitmap.h"
#include "framework/gui/graphics/canvas.h"
#include "grid/tree_list/tree_list.h"
#include "grid/tree_list/tree_list_bands.h"
#include "grid/tree_list/tree_list_column.h"
#include "grid/tree_list/tree_list_interaction_p.h"
#include "grid/tree_list/tree_list_sizing_rules.h"

namespace {

// Width of the drop-arrow picture. ShowDropArrows makes its bitmap this wide, and both arrow
// polygons span x from 0 to 10.
constexpr int ArrowsWidth = 11;

// The client rectangle of the arrows before (after) an item whose edge is
// at x, over an item from top, height high, kept over the panel.
TRect ArrowsAt(int x, int top, int height, const TRect& panel) {
  // The picture's centre column is left + 5, so left = x - 5 puts the arrow tips on the item's
  // edge. The clamp keeps that centre between panel.Left and panel.Right - 1. Example: with the
  // panel at 0..300 and x = 100, left is 95 and the rectangle spans 95..106. At x = 300,
  // clamp(295, -5, 294) gives 294, so the tips sit on the panel's last pixel. std::max keeps the
  // clamp's upper bound no lower than its lower bound when the panel is narrower than one pixel.
  const int left = std::clamp(x - 5, panel.Left - 5, std::max(panel.Left - 5, panel.Right - 6));
  // The rectangle reaches 9 pixels above the item and 9 below it. This is the room the two arrow
  // polygons in ShowDropArrows need outside the item.
  return Rect(left, top - 9, left + ArrowsWidth, top + height + 9);
}

}  // namespace

// Returns an empty rectangle unless the interaction exists, has an arrow overlay, and that overlay
// is visible.
TRect TCustomdxTreeList::DropArrowsRect() const {
  if (!FInteraction || !FInteraction->Arrows || !FInteraction->Arrows->Visible()) return TRect{};
  return FInteraction->Arrows->BoundsRect();
}

// Empty while no drag picture exists; StartBandDrag and StartHeaderDrag create it, and
// EndHeaderFeedback frees it.
TRect TCustomdxTreeList::HeaderDragImageRect() const {
  if (!FInteraction || !FInteraction->HeaderImages) return TRect{};
  return FInteraction->HeaderImages->DragImageRect();
}

// --- Drop places ------------------------------------------------------------------------

int TCustomdxTreeList::GetDropPosition(TPoint p) const { return BandDropPlace(p, nullptr); }

// Result codes: -1 when p is outside the band panel, 0 when the panel has no bands, -2 when p lies
// in the panel but on no drop place, otherwise whatever BandDropIndex returns. The arrows
// rectangle is written only for a result of 0 or more.
int TCustomdxTreeList::BandDropPlace(TPoint p, TRect* arrows) const {
  TdxTreeListLayoutInfo layout;
  CalculateLayout(layout);
  if (!layout.BandPanel.Contains(p)) return -1;
  if (layout.Bands.empty()) return 0;
  // Outside a drag (for example through GetDropPosition), no band counts as the dragged one.
  const int dragged = FInteraction ? FInteraction->DragBand : -1;
  const TdxTreeListBandItem* target = nullptr;
  // The loop keeps the last band whose clip range holds p.X, so where clip ranges overlap the
  // later band wins.
  for (const TdxTreeListBandItem& band : layout.Bands)
    if (p.X >= band.ClipRect.Left && p.X < band.ClipRect.Right) target = &band;
  bool after = false;
  if (target == nullptr) {
    // Right of the last band the drop goes after it.
    target = &layout.Bands.back();
    // Inside the last band's full rectangle but in no band's clip range, p gets -2. EndBandDrag
    // neither moves nor hides a band for -2.
    if (p.X < target->Rect.Right) return -2;
    after = true;
  } else {
    // The band's midpoint decides the side. Example: for a band at 100..200, x = 150 drops after
    // it and x = 149 drops before it.
    after = p.X >= (target->Rect.Left + target->Rect.Right) / 2;
  }
  const int index =
      BandDropIndex(dragged, target->BandIndex, after, GetLeftFixedBandIndex(), GetRightFixedBandIndex());
  if (index >= 0 && arrows != nullptr)
    *arrows = ArrowsAt(after ? target->Rect.Right : target->Rect.Left, target->Rect.Top,
                       target->Rect.Height(), layout.BandPanel);
  return index;
}

void TCustomdxTreeList::FillHeaderPosInfo(TPoint p, TdxHeaderPosInfo& info) const {
  HeaderDropPlace(p, info, nullptr);
}

// info is reset first. When p is outside the header panel, info keeps those reset values and no
// arrows are set. Every other failure sets DropTarget to -2.
void TCustomdxTreeList::HeaderDropPlace(TPoint p, TdxHeaderPosInfo& info, TRect* arrows) const {
  info = TdxHeaderPosInfo{};
  TdxTreeListLayoutInfo layout;
  CalculateLayout(layout);
  if (!layout.HeaderPanel.Contains(p)) return;
  const int dragged = FInteraction ? FInteraction->DragColumn : -1;
  const TdxTreeListColumn* column = Columns(dragged);
  // The dragged column's band is looked up only when its band index is in range; otherwise ownBand
  // stays null and no band restriction comes from it.
  const TdxTreeListBand* ownBand =
      column != nullptr && column->BandIndex() >= 0 && column->BandIndex() < FBands->Count()
          ? FBands->Items(column->BandIndex())
          : nullptr;
  const int ownVisibleBand = ownBand != nullptr ? ownBand->VisibleIndex() : -1;
  // A band that keeps its own columns takes none from elsewhere, and its
  // columns go nowhere else.
  const auto restricted = [&](const TdxTreeListHeaderItem& cell) {
    if (cell.BandIndex == ownVisibleBand) return false;
    const TdxTreeListBand* band = FBands->VisibleItems(cell.BandIndex);
    return (band != nullptr && band->OnlyOwnColumns()) || (ownBand != nullptr && ownBand->OnlyOwnColumns());
  };
  const TdxTreeListHeaderItem* target = nullptr;
  bool after = false;
  for (const TdxTreeListHeaderItem& cell : layout.Headers)
    if (cell.ClipRect.Contains(p)) target = &cell;
  if (target != nullptr) {
    // Dropping a header onto itself, or onto a cell that the band rules forbid, gives no place.
    if (target->AbsoluteIndex == dragged || restricted(*target)) {
      info.DropTarget = -2;
      return;
    }
    after = p.X >= (target->Rect.Left + target->Rect.Right) / 2;
  } else {
    // Outside the cells: the nearest cell of the same header line to the
    // left (the drop goes after it) or else to the right (before it); below
    // a band's rows, the lowest cell above the point.
    for (const TdxTreeListHeaderItem& cell : layout.Headers) {
      // Only cells whose vertical span holds p.Y, meaning the same header line, and which are not
      // restricted count here.
      if (restricted(cell) || p.Y < cell.Rect.Top || p.Y >= cell.Rect.Bottom) continue;
      // Takes the right-most cell that ends at or left of p. Once such a cell is found (after is
      // true), cells to the right are ignored. Example: with cells at 0..50 and 60..100 and p.X =
      // 55, the first cell wins and the drop goes after it.
      if (cell.Rect.Right <= p.X && (target == nullptr || !after || cell.Rect.Right > target->Rect.Right)) {
        target = &cell;
        after = true;
      } else if (cell.Rect.Left > p.X && !after &&
                 (target == nullptr || cell.Rect.Left < target->Rect.Left)) {
        // A cell right of p is taken only while no left cell has been found, and then only the one
        // with the nearest left edge.
        target = &cell;
      }
    }
    // No cell on p's line: the fallback takes the lowest unrestricted cell above p whose clip
    // range covers p.X. Its midpoint picks the side.
    if (target == nullptr)
      for (const TdxTreeListHeaderItem& cell : layout.Headers)
        if (!restricted(cell) && p.X >= cell.ClipRect.Left && p.X < cell.ClipRect.Right &&
            cell.Rect.Bottom <= p.Y && (target == nullptr || cell.Rect.Bottom > target->Rect.Bottom)) {
          target = &cell;
          after = p.X >= (cell.Rect.Left + cell.Rect.Right) / 2;
        }
    if (target == nullptr || target->AbsoluteIndex == dragged) {
      info.DropTarget = -2;
      return;
    }
  }
  int own = -1;
  int ownBandPlace = -1;
  int ownRow = -1;
  int ownPosition = -1;
  // The dragged column's current position is passed only when it is visible and already sits in
  // the target's band and header row. Only then does HeaderDropPosition get a position other than
  // -1 for it.
  if (column != nullptr && column->Visible() && ownVisibleBand == target->BandIndex &&
      FindColumnPlace(dragged, ownBandPlace, ownRow, ownPosition) && ownBandPlace == target->BandIndex &&
      ownRow == target->RowIndex)
    own = ownPosition;
  // The insertion index is the target's ColIndex, plus 1 when dropping after it. Example: after
  // the cell at ColIndex 2 gives 3.
  const int position = HeaderDropPosition(own, target->ColIndex + (after ? 1 : 0));
  if (position < 0) {
    info.DropTarget = -2;
    return;
  }
  info.BandIndex = target->BandIndex;
  info.RowIndex = target->RowIndex;
  info.ColIndex = position;
  info.DropTarget = target->AbsoluteIndex;
  // The arrows take the header line height, not the target cell's height, and are kept over the
  // header panel.
  if (arrows != nullptr)
    *arrows = ArrowsAt(after ? target->Rect.Right : target->Rect.Left, target->Rect.Top,
                       Metrics().HeaderLineHeight, layout.HeaderPanel);
}

// --- Cursors and hiding -----------------------------------------------------------------

void TCustomdxTreeList::GetDragCursor(TPoint p, TCursor& cursor) const {
  // Over the customizing box an item would be put away; the only visible
  // column cannot be.
  if (PointInCustomizeBox(p)) {
    // A band drag always shows crDrag over the customizing box. A column drag shows it only while
    // more than one column is visible; otherwise the cursor is left as passed in.
    if (State() != tsColumnDragging || GetVisibleColumnCount() > 1) cursor = crDrag;
    return;
  }
  // Outside the customizing box only column drags change the cursor.
  if (State() != tsColumnDragging) return;
  if (const TdxTreeListColumn* column = Columns(FInteraction ? FInteraction->DragColumn : -1))
    if (column->DisableCustomizing()) cursor = crDxTLDelete;
  // With no visible band, the delete cursor is forced whatever the column allows.
  if (GetVisibleBandCount() == 0) cursor = crDxTLDelete;
}

bool TCustomdxTreeList::CanHideBandByDrag(TdxTreeListBand* band) const {
  // The last visible band stays, as the last visible column does: without
  // it there would be no header left to drag anything back onto.
  return (IsCustomizing() || OptionOn(tloExtCustomizing)) && CanHideBand(band) && FBands->VisibleCount() > 1;
}

// These are the same conditions under which GetDragCursor shows crDrag or the delete cursor, so
// the cursor matches what the release will do.
bool TCustomdxTreeList::CanHideHeaderByDrag(TdxTreeListColumn* column) const {
  return column != nullptr && (IsCustomizing() || OptionOn(tloExtCustomizing)) &&
         !column->DisableCustomizing() && GetVisibleColumnCount() > 1;
}

// --- Starting a drag ----------------------------------------------------------------------

void TCustomdxTreeList::StartBandDrag(int x, int y) {
  // PressedBand is a visible index. Nothing starts if no band has it, the tloBandMoving option is
  // off, or CanDragBand refuses.
  TdxTreeListBand* band = FBands->VisibleItems(PressedBand());
  if (band == nullptr || !OptionExOn(tloBandMoving) || !CanDragBand(band)) return;
  TdxLayoutInteraction& in = Interaction();
  const int visible = PressedBand();
  // Without a Screen, 100000 only bounds the clamp below.
  const int screenWidth = Screen != nullptr ? Screen->Width() : 100000;
  // The first visible band's picture includes the group indent. Example: a 120-pixel band at
  // visible index 0 with an indent of 18 gives 138. The width stays between 1 and the screen
  // width.
  const int width =
      std::clamp(GetBandDisplayWidth(visible) + (visible == 0 ? GetGroupIndent() : 0), 1, screenWidth);
  // One band row's height: for example, a 40-pixel panel with 2 rows gives 20. Both the divisor
  // and the result are at least 1.
  const int height = std::max(1, Metrics().BandPanelHeight / std::max(1, Metrics().BandRowCount));
  TBitmap picture(width, height);
  PaintButtonPicture(picture.Canvas(), Rect(0, 0, width, height), visible, -1);
  in.HeaderImages = std::make_unique<TDragImageList>(nullptr, width, height);
  in.HeaderImages->AddMasked(picture, clNone);
  // The hotspot is the picture's centre, so the picture stays centred on the pointer.
  in.HeaderImages->SetDragImage(0, width / 2, height / 2);
  in.DragBand = visible;
  // Only one of DragBand and DragColumn is set at a time. HeaderDropPlace, GetDragCursor and the
  // end handlers read the one that matches the state.
  in.DragColumn = -1;
  const TPoint screen = ClientToScreen(Point(x, y));
  in.HeaderImages->BeginDrag(nullptr, screen.X, screen.Y);
  // The state is set before the start event, so a handler sees a drag in progress and may end it.
  SetInteractionState(tsBandDragging);
  DoStartBandDragging(band);
  // If the handler left the drag running, the first move places the arrows and cursor at once,
  // without waiting for the pointer to move.
  if (State() == tsBandDragging) DragHeaderMove(x, y);
}

void TCustomdxTreeList::StartHeaderDrag(int x, int y) {
  TdxTreeListColumn* column = Columns(PressedColumn());
  if (column == nullptr || !CanDragHeader(column)) return;
  TdxLayoutInteraction& in = Interaction();
  TdxTreeListLayoutInfo layout;
  CalculateLayout(layout);
  // Width source, in order: the laid-out cell's width, then GetColumnWidth for a visible column,
  // then the column's own Width. A result below 1 becomes 20.
  int width = column->Width();
  if (const TdxTreeListHeaderItem* cell = layout.FindHeader(PressedColumn()))
    width = cell->Rect.Width();
  else if (column->Visible())
    width = GetColumnWidth(PressedColumn());
  if (width < 1) width = 20;
  if (Screen != nullptr) width = std::min(width, Screen->Width());
  const int height = std::max(1, Metrics().HeaderLineHeight);
  TBitmap picture(width, height);
  PaintButtonPicture(picture.Canvas(), Rect(0, 0, width, height), -1, PressedColumn());
  in.HeaderImages = std::make_unique<TDragImageList>(nullptr, width, height);
  in.HeaderImages->AddMasked(picture, clNone);
  in.HeaderImages->SetDragImage(0, width / 2, height / 2);
  in.DragColumn = PressedColumn();
  in.DragBand = -1;
  const TPoint screen = ClientToScreen(Point(x, y));
  in.HeaderImages->BeginDrag(nullptr, screen.X, screen.Y);
  SetInteractionState(tsColumnDragging);
  DoStartHeaderDragging(column);
  // As with bands, a start handler that changed the state prevents the first move.
  if (State() == tsColumnDragging) DragHeaderMove(x, y);
}

// --- Following the pointer ------------------------------------------------------------------

void TCustomdxTreeList::DragHeaderMove(int x, int y) {
  TdxLayoutInteraction& in = Interaction();
  const TPoint p = Point(x, y);
  const bool band = State() == tsBandDragging;
  // Any running drag scroll is stopped here and restarted by DragScroll at the end with the new
  // point.
  StopDragScroll();
  PlaceDropArrows(p);
  TdxTreeListLayoutInfo layout;
  CalcAreaRects(layout);
  const TRect area = band ? layout.BandPanel : layout.HeaderPanel;
  // Inside the panel of the dragged kind (bands or headers) the control's cursor is the default;
  // outside it, the delete cursor. GetDragCursor may then override either choice.
  TCursor cursor = area.Contains(p) ? Cursor() : crDxTLDelete;
  GetDragCursor(p, cursor);
  // The delete cursor means "not accepted". A handler that clears accept forces the delete cursor.
  bool accept = cursor != crDxTLDelete;
  if (band)
    DoDragOverBand(FBands->VisibleItems(in.DragBand), p, accept);
  else
    DoDragOverHeader(Columns(in.DragColumn), p, accept);
  if (!accept) cursor = crDxTLDelete;
  // A handler may have ended the drag.
  if (State() != tsBandDragging && State() != tsColumnDragging) return;
  RegisterTreeListDragCursors();
  // The cursor is saved only on the first move, so EndHeaderFeedback restores the one that was set
  // before the drag.
  if (!in.CursorSet) {
    in.SavedCursor = ScreenCursor();
    in.CursorSet = true;
  }
  // A screen cursor of crDefault would leave the cursor to each control, so the arrow is set
  // explicitly.
  SetScreenCursor(cursor == crDefault ? crArrow : cursor);
  const TPoint screen = ClientToScreen(p);
  // Both paths move the picture in screen coordinates.
  if (in.HeaderImages) in.HeaderImages->DragMove(screen.X, screen.Y);
  DragScroll(p, false);
}

// Band drags use BandDropPlace. Header drags first try GetOwnHeaderDropItem, whose arrows point at
// the item's left edge without being kept over the panel, and otherwise use HeaderDropPlace.
void TCustomdxTreeList::PlaceDropArrows(TPoint p) {
  TRect arrows;
  bool placed = false;
  if (State() == tsBandDragging) {
    placed = BandDropPlace(p, &arrows) >= 0;
  } else if (TRect item; GetOwnHeaderDropItem(p, item)) {
    arrows = Rect(item.Left - 5, item.Top - 9, item.Left - 5 + ArrowsWidth, item.Bottom + 9);
    placed = true;
  } else {
    TdxHeaderPosInfo info;
    HeaderDropPlace(p, info, &arrows);
    placed = info.DropTarget >= 0;
  }
  if (!placed) arrows = TRect{};
  // An unchanged place leaves the overlay alone, so moves within one drop place do not redraw it.
  if (arrows == Interaction().ArrowsRect) return;
  if (arrows.IsEmpty())
    HideDropArrows();
  else
    ShowDropArrows(arrows);
}

void TCustomdxTreeList::UpdateDragFeedback() {
  // Places the arrows from the pointer's present position in client coordinates; does nothing
  // outside a band or column drag.
  if (State() == tsBandDragging || State() == tsColumnDragging) PlaceDropArrows(ScreenToClient(GetCursorPos()));
}

void TCustomdxTreeList::ShowDropArrows(const TRect& rect) {
  TdxLayoutInteraction& in = Interaction();
  // The overlay is created on first use and kept; HideDropArrows only hides it.
  if (!in.Arrows) {
    in.Arrows = std::make_unique<TScreenOverlay>();
    in.Arrows->SetOwner(this);
  }
  const int height = rect.Height();
  // The picture is redrawn only when the height changes or the overlay is hidden. A new place of
  // the same height only moves the overlay.
  if (height != in.ArrowsRect.Height() || !in.Arrows->Visible()) {
    const TColor fill = ArrowsColor();
    // The transparent key must differ from the arrow fill, so aqua replaces fuchsia when the fill
    // is fuchsia. The colours are compared as RGB so that a system colour resolving to fuchsia is
    // also caught.
    const TColor clear = ColorToRGB(fill) == ColorToRGB(clFuchsia) ? clAqua : clFuchsia;
    TBitmap picture(ArrowsWidth, height);
    TCanvas& canvas = picture.Canvas();
    canvas.Brush().SetColor(clear);
    canvas.FillRect(Rect(0, 0, ArrowsWidth, height));
    canvas.Pen().SetColor(clBlack);
    canvas.Brush().SetColor(fill);
    const int b = height;
    // The top arrow points down to row 8 and the bottom arrow points up to row b - 9. With the
    // rectangle from ArrowsAt (item top - 9, height + 18), these rows fall on the pixel just above
    // the item and the pixel just below it.
    canvas.Polygon(
        {Point(5, 8), Point(0, 3), Point(3, 3), Point(3, 0), Point(7, 0), Point(7, 3), Point(10, 3)});
    canvas.Polygon({Point(5, b - 9), Point(10, b - 4), Point(7, b - 4), Point(7, b - 1), Point(3, b - 1),
                    Point(3, b - 4), Point(0, b - 4)});
    picture.SetTransparentColor(clear);
    picture.SetTransparent(true);
    in.Arrows->SetPicture(picture);
  }
  in.Arrows->SetPosition(ClientToScreen(Point(rect.Left, rect.Top)));
  in.Arrows->Show();
  // The stored rectangle is what PlaceDropArrows compares with and what the height check above
  // uses.
  in.ArrowsRect = rect;
}

void TCustomdxTreeList::HideDropArrows() {
  // Safe to call before any drag. Clearing ArrowsRect makes the next PlaceDropArrows show the
  // arrows again, even at the same place.
  if (!FInteraction) return;
  if (FInteraction->Arrows) FInteraction->Arrows->Hide();
  FInteraction->ArrowsRect = TRect{};
}

// --- Ending a drag ----------------------------------------------------------------------------

void TCustomdxTreeList::EndHeaderFeedback() {
  TdxLayoutInteraction& in = Interaction();
  StopDragScroll();
  // The state goes back to tsNone before the picture, arrows and cursor are cleaned up. The
  // pressed band and column are cleared, and the repaint removes their pressed look.
  SetInteractionState(tsNone);
  if (in.HeaderImages) {
    in.HeaderImages->EndDrag();
    in.HeaderImages.reset();
  }
  HideDropArrows();
  if (in.CursorSet) {
    SetScreenCursor(in.SavedCursor);
    in.CursorSet = false;
  }
  SetPressedBand(-1);
  SetPressedColumn(-1);
  Invalidate();
}

void TCustomdxTreeList::EndBandDrag(bool accept, TPoint p) {
  TdxLayoutInteraction& in = Interaction();
  TdxTreeListBand* band = FBands->VisibleItems(in.DragBand);
  // The drop place is found while the dragged band is still known.
  int index = -1;
  if (accept && band != nullptr && !PointInCustomizeBox(p)) index = GetDropPosition(p);
  // DragBand is cleared before EndHeaderFeedback. From here on, nothing regards a band as being
  // dragged.
  in.DragBand = -1;
  EndHeaderFeedback();
  // A cancelled drag (accept false) changes nothing in the layout.
  if (!accept || band == nullptr) return;
  bool allow = true;
  // The end handler can refuse the drop through allow.
  DoDragEndBand(band, index, allow);
  if (!allow) return;
  const int own = band->VisibleIndex();
  if (!band->Visible()) {
    // A hidden band (dragged from the customizing box) is shown only in customizing mode and only
    // at a real place (index 0 or more).
    if (IsCustomizing() && index >= 0) ShowBandAt(band, index);
  } else if (index >= 0 && index != own) {
    MoveBand(own, index);
    // The band's visible index is read again after the move, so MakeBandVisible gets its new
    // place.
    MakeBandVisible(band->VisibleIndex());
  } else if (index == -1 && CanHideBandByDrag(band)) {
    HideBand(band);
  }
}

void TCustomdxTreeList::EndHeaderDrag(bool accept, TPoint p) {
  TdxLayoutInteraction& in = Interaction();
  TdxTreeListColumn* column = Columns(in.DragColumn);
  TdxHeaderPosInfo info;
  // When the drag is cancelled, or the drop is over the customizing box, info keeps its reset
  // values.
  if (accept && column != nullptr && !PointInCustomizeBox(p)) HeaderDropPlace(p, info, nullptr);
  in.DragColumn = -1;
  EndHeaderFeedback();
  if (!accept || column == nullptr) return;
  bool allow = true;
  DoDragEndHeader(column, p, info, allow);
  if (!allow) return;
  const int absolute = ColumnIndexOf(column);
  // info.BandIndex is a visible index; the move and show operations take the absolute one.
  const int bandIndex = FBands->GetAbsoluteIndex(info.BandIndex);
  // A column counts as shown only when it is visible and its band index names a visible band.
  const bool shown = column->Visible() && column->BandIndex() >= 0 && column->BandIndex() < FBands->Count() &&
                     FBands->Items(column->BandIndex())->Visible();
  if (!shown) {
    if (IsCustomizing() && info.DropTarget >= 0 && bandIndex >= 0)
      ShowHeaderAt(column, bandIndex, info.RowIndex, info.ColIndex);
  } else if (info.DropTarget >= 0 && info.DropTarget != absolute && bandIndex >= 0) {
    MoveHeader(column, bandIndex, info.RowIndex, info.ColIndex);
    // DoColumnMoved gets the absolute index from before the move; MakeColumnVisible gets the one
    // from after it.
    DoColumnMoved(column, absolute, p);
    MakeColumnVisible(ColumnIndexOf(column));
  } else if (info.DropTarget == -1 && CanHideHeaderByDrag(column)) {
    HideHeader(column);
  }
}
