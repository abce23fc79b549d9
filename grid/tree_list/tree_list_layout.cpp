// The tree list's metrics and layout: what fonts and options make of the
// heights, where panels, bands, header cells and rows go, how wide bands
// and columns are shown, and how high a row is. Everything here is
// computed from the top visible row down to the client's bottom, so its
// cost follows the screen, not the node count.

#include <algorithm>
#include <string>
#include <vector>

#include "framework/gui/graphics/canvas.h"
#include "grid/tree_list/tree_list.h"
#include "grid/tree_list/tree_list_column.h"
#include "grid/tree_list/tree_list_errors.h"

namespace {

// Two intervals overlap when an end of the first lies inside the second,
// or the first covers the second.
bool Overlaps(int a1, int a2, int b1, int b2) {
  // The intervals are half-open, [a1, a2) and [b1, b2), so touching at an edge is no overlap.
  // Overlaps(100, 150, 0, 100) is false, and Overlaps(-10, 20, 0, 100) is true through the second
  // test. An interval lying wholly inside the second one is caught by the first test.
  return (a1 >= b1 && a1 < b2) || (a2 > b1 && a2 <= b2) || (a1 <= b1 && a2 >= b2);
}

}  // namespace

// --- Metrics ------------------------------------------------------------------------

int TCustomdxTreeList::MeasureTextHeight(const TFont& font) const {
  // The measuring canvas is made on first use and shared with RecalcMetrics, GetPreviewLineCount
  // and CalcRowLineHeight. Every caller assigns its own font before it measures, because the
  // canvas keeps whatever font the last caller left on it. Measuring "Wg" takes in both the ascent
  // and the descent.
  if (!FMeasureCanvas) FMeasureCanvas = std::make_unique<TCanvas>();
  FMeasureCanvas->Font().Assign(&font);
  return FMeasureCanvas->TextHeight("Wg");
}

// Only visible columns with a font of their own (cavFont assigned) count. With none, the result is
// 0, so the caller's other candidates decide the height. The font of the last such column stays on
// the given canvas.
int TCustomdxTreeList::GetMinRowHeight(TCanvas& canvas) const {
  int height = 0;
  for (int i = 0; i < ColumnCount(); ++i) {
    TdxTreeListColumn* column = Columns(i);
    if (column == nullptr || !column->Visible() || !column->IsAssigned(cavFont)) continue;
    canvas.Font().Assign(&column->Font());
    height = std::max(height, canvas.TextHeight("Wg") + 3);
  }
  return height;
}

// Heights times row counts (the band and header panel rows and the row
// height a layout stores among them) are taken over 64 bits and bounded,
// like the widths.
void TCustomdxTreeList::RecalcMetrics() {
  // While loading or destroying, nothing is measured and FMetrics keeps its previous values.
  if (IsLoading() || IsDestroying()) return;
  TdxTreeListMetrics m;
  const bool standard = FLookAndFeel == lfStandard;
  const int rows = FHeaderPanelRowCount;
  // For example, times(16, 3) gives 48. A product that would overflow int is bounded by
  // BoundedExtent instead of wrapping.
  const auto times = [](int height, int count) {
    return BoundedExtent(static_cast<long long>(height) * count);
  };
  // Each count is at least 1, so a query that answers 0 still leaves one band row and one header
  // line to size.
  m.BandRowCount = std::max(1, BandRowCount());
  m.HeaderLineCount = std::max(1, GetHeaderLineCount());
  m.BandTextHeight = MeasureTextHeight(FBandFont);
  // Example: 2 band rows of 13-pixel text with the standard look give 26 + 1 + 5 = 32 pixels.
  m.BandPanelHeight = FShowBands ? times(m.BandRowCount, m.BandTextHeight) + (standard ? 1 : 0) + 5 : 0;
  m.HeaderTextHeight = MeasureTextHeight(FHeaderFont);
  m.HeaderLineHeight = times(m.HeaderTextHeight, m.HeaderLineCount) + (standard ? 1 : 0) + 5;
  // The header panel holds FHeaderPanelRowCount header lines, each HeaderLineHeight high.
  m.HeaderPanelHeight = FShowHeader ? times(m.HeaderLineHeight, rows) : 0;
  m.TopPanelHeight = std::max(0, GetTopPanelHeight());
  m.IndicatorWidth = FShowIndicator ? GrIndicatorWidth() : 0;
  m.RowTextHeight = MeasureTextHeight(Font());
  // Example: 13-pixel row text, one panel row and a look other than standard give (13 + 7) * 1 + 0
  // + 3 = 23 pixels.
  m.FooterHeight = FShowFooter ? times(m.RowTextHeight + 7, rows) + (standard ? 1 : 0) + 3 : 0;
  const int gridAdd = FShowGrid && FShowPreviewGrid ? 1 : 0;
  m.RowFooterHeight = times(m.RowTextHeight + 7, rows) + gridAdd + 2;
  // The bottom panel is at least 17 pixels high, whatever the font.
  m.BottomPanelHeight = IsBottomPanelShown() ? std::max(m.RowTextHeight + 5, 17) : 0;
  // Without an image list, the image sizes keep the values a new TdxTreeListMetrics holds.
  if (FImages != nullptr) {
    m.ImageWidth = FImages->Width();
    m.ImageHeight = FImages->Height();
  }
  if (FStateImages != nullptr) {
    m.StateImageWidth = FStateImages->Width();
    m.StateImageHeight = FStateImages->Height();
  }
  // The candidates are tried in order, each against the line as it stands, times the panel rows.
  // Example with one panel row and gridAdd 1: a line of 16 and an image 20 high give 20 > 17, so
  // the line becomes 20, and 21 after the grid pixel. With two panel rows the same image does not
  // beat 34, and the line stays 16. *FMeasureCanvas exists here because the MeasureTextHeight
  // calls above have made it.
  int line = std::max(m.RowTextHeight + 3, TreeButtonSize);
  for (int height : {m.ImageHeight, m.StateImageHeight, GetMinRowHeight(*FMeasureCanvas)})
    if (height > times(line + gridAdd, rows)) line = height;
  line += gridAdd;
  // The two extra pixels match the one pixel GetEditorRect takes off above and below the editor
  // when tloInvertSelect is on.
  if (OptionExOn(tloInvertSelect)) line += 2;
  m.MinRowLineHeight = line;
  if (FDefaultRowHeightAssigned) {
    // A height set by hand is never below what the fonts need; set equal
    // to it, the height follows the fonts again.
    if (FDefaultRowHeight == line) FDefaultRowHeightAssigned = false;
    // Taking the max with line keeps the clamp's lower bound from passing its upper bound when the
    // fonts need more than MaxLayoutExtent.
    FDefaultRowHeight = std::clamp(FDefaultRowHeight, line, std::max(line, MaxLayoutExtent));
  } else {
    FDefaultRowHeight = line;
  }
  m.RowLineHeight = FDefaultRowHeight;
  m.NewItemRowSeparator = standard ? 6 : 5;
  // The new item row is shown only with one header panel row and at least one visible band; it is
  // one row plus the separator.
  m.NewItemRowHeight =
      rows == 1 && FShowNewItemRow && GetVisibleBandCount() > 0 ? m.RowLineHeight + m.NewItemRowSeparator : 0;
  // GetMinRowHeight left a column font on the canvas, so the control's font is assigned again
  // before the digit width is taken.
  FMeasureCanvas->Font().Assign(&Font());
  m.DigitWidth = FMeasureCanvas->TextWidth("0");
  m.PreviewLineHeight = MeasureTextHeight(FPreviewFont);
  // Everything above is built in the local m; FMetrics changes only here, in one assignment.
  FMetrics = m;

  // Re-measuring changes heights and widths, not which rows there are: a
  // visible order that is built stays (rebuilding it would cost the whole
  // tree for a column resize).
  {
    const TKeepVisibleOrderScope keep(*this);
    ClearCaches();
  }
  // The order is kept as written: the layout is told first, then the scroll bars are updated
  // before the scroll position is corrected.
  LayoutRecalculated();
  UpdateScrollBars();
  CorrectScrollPosition();
  // The visible order is rebuilt if it is not built by this point. It is checked again after
  // MetricsChanged, in case it is not built after that call either.
  if (!FVisibleOrder.Built()) RebuildVisibleOrder();
  MetricsChanged();
  if (!FVisibleOrder.Built()) RebuildVisibleOrder();
  Invalidate();
}

// --- Band and column geometry --------------------------------------------------------

int TCustomdxTreeList::GetLeftFixedBandIndex() const {
  // Only the first visible band can be the left fixed band; the result is 0 or -1.
  const TdxTreeListBand* band = VisibleBand(0);
  return band != nullptr && band->Fixed() == bfLeft ? 0 : -1;
}

// Only the last visible band can be right fixed, and only when it is not also the first (last >
// 0). A single band is therefore never right fixed, and with no bands last is -1.
int TCustomdxTreeList::GetRightFixedBandIndex() const {
  const int last = HeaderGeometry().VisibleBandCount() - 1;
  const TdxTreeListBand* band = VisibleBand(last);
  return band != nullptr && last > 0 && band->Fixed() == bfRight ? last : -1;
}

// An unknown band index gives an empty caption, and in the next method taCenter.
std::string TCustomdxTreeList::GetBandCaption(int visibleBandIndex) const {
  const TdxTreeListBand* band = VisibleBand(visibleBandIndex);
  return band != nullptr ? band->Caption() : std::string();
}

TAlignment TCustomdxTreeList::GetBandAlignment(int visibleBandIndex) const {
  const TdxTreeListBand* band = VisibleBand(visibleBandIndex);
  return band != nullptr ? band->Alignment() : taCenter;
}

TdxWidthItem TCustomdxTreeList::GetBandWidthItem(int visibleBandIndex) const {
  const TdxTreeListBand* band = VisibleBand(visibleBandIndex);
  if (band == nullptr) return {};
  // A band can be sized only when the tloBandSizing extended option is on and the band itself
  // allows sizing. An unknown index gives a default-made item.
  return {band->Width(), band->MinWidth(), OptionExOn(tloBandSizing) && band->Sizing()};
}

TdxWidthItem TCustomdxTreeList::GetColumnWidthItem(int absoluteIndex) const {
  const TdxTreeListColumn* column = Columns(absoluteIndex);
  if (column == nullptr) return {};
  // For columns the switch is the plain option tloColumnSizing, not an extended one.
  return {column->Width(), column->MinWidth(), OptionOn(tloColumnSizing) && column->Sizing()};
}

int TCustomdxTreeList::GetColumnHeaderMaxLineCount(int absoluteIndex) const {
  const TdxTreeListColumn* column = Columns(absoluteIndex);
  // An unknown column counts as one header line.
  return column != nullptr ? column->HeaderMaxLineCount() : 1;
}

// The header geometry knows where each of the tree list's own columns
// sits; a place it gives is taken when the header queries (which a tree
// list may answer its own way) agree, and otherwise the queries are walked.
bool TCustomdxTreeList::FindColumnPlace(int absoluteIndex, int& visibleBandIndex, int& rowIndex,
                                        int& position) const {
  const TdxHeaderColumnPlace place = HeaderGeometry().Place(absoluteIndex);
  // The row check comes first, so GetHeaderAbsoluteIndex is never asked for a row the band no
  // longer has. The walk below costs bands × rows × columns queries.
  if (place.Band >= 0 && place.Row < GetBandHeaderRowCount(place.Band) &&
      GetHeaderAbsoluteIndex(place.Band, place.Row, place.Position) == absoluteIndex) {
    visibleBandIndex = place.Band;
    rowIndex = place.Row;
    position = place.Position;
    return true;
  }
  const int bands = GetVisibleBandCount();
  for (int band = 0; band < bands; ++band) {
    const int rows = GetBandHeaderRowCount(band);
    for (int row = 0; row < rows; ++row) {
      const int count = GetHeaderColumnCount(band, row);
      for (int p = 0; p < count; ++p)
        if (GetHeaderAbsoluteIndex(band, row, p) == absoluteIndex) {
          visibleBandIndex = band;
          rowIndex = row;
          position = p;
          return true;
        }
    }
  }
  // When the column is in no header row, the outputs are left as the caller passed them.
  return false;
}

// --- Widths ---------------------------------------------------------------------------

// Every band's and shown column's width at once, from what the band and
// column queries answer: each band's rows are read once, each row is
// shared out once.
TdxHeaderWidths TCustomdxTreeList::MeasureHeaderWidths() const {
  TdxHeaderWidths widths;
  // Available and GroupIndent are stored so that HeaderWidths can tell when these widths were
  // measured for another client width or indent.
  widths.Available = ClientRect().Width() - FMetrics.IndicatorWidth;
  widths.GroupIndent = GetGroupIndent();
  const int count = GetVisibleBandCount();
  const bool fromColumns = OptionExOn(tloBandHeaderWidth);
  std::vector<TdxWidthItem> bands;
  bands.reserve(static_cast<std::size_t>(count));
  widths.RowItems.resize(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    auto& rows = widths.RowItems[static_cast<std::size_t>(k)];
    // A negative row count from the query gives a band with no rows.
    rows.resize(static_cast<std::size_t>(std::max(GetBandHeaderRowCount(k), 0)));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
      const int columns = GetHeaderColumnCount(k, row);
      std::vector<TdxWidthItem>& items = rows[static_cast<std::size_t>(row)];
      items.reserve(static_cast<std::size_t>(std::max(columns, 0)));
      for (int p = 0; p < columns; ++p)
        items.push_back(GetColumnWidthItem(GetHeaderAbsoluteIndex(k, row, p)));
    }
    // The band's minimum is found from its rows first, because the natural width is computed with
    // that minimum. Then both replace the band's own values before the display widths are shared
    // out.
    TdxWidthItem band = GetBandWidthItem(k);
    const int minimum = BandMinWidth(band, rows);
    band.Width = BandNaturalWidth(band, rows, fromColumns, minimum);
    band.MinWidth = minimum;
    widths.BandMinWidths.push_back(minimum);
    widths.BandNaturalWidths.push_back(band.Width);
    bands.push_back(band);
  }
  // BandDisplayWidths also writes the sum of all display widths into widths.Total.
  widths.BandWidths =
      BandDisplayWidths(bands, OptionOn(tloAutoWidth), widths.Available, widths.GroupIndent, widths.Total);
  widths.RowWidths.resize(static_cast<std::size_t>(count));
  // RowWidths[k][row] holds one width per item in RowItems[k][row], shared out within band k's
  // display width.
  for (int k = 0; k < count; ++k)
    for (const std::vector<TdxWidthItem>& row : widths.RowItems[static_cast<std::size_t>(k)])
      widths.RowWidths[static_cast<std::size_t>(k)].push_back(
          HeaderColumnWidths(row, widths.BandWidths[static_cast<std::size_t>(k)]));
  // Built is set only once every field is filled.
  widths.Built = true;
  return widths;
}

void TCustomdxTreeList::RebuildWidthCache() const {
  // A band or column query that asks for widths during measuring would recurse into this method,
  // so the nested call raises instead.
  if (FMeasuringWidths)
    RaiseInvalidTreeListOperation(
        "Tree list: the column widths were asked for while they were being measured");
  FMeasuringWidths = true;
  // The destructor clears the flag on return and also when MeasureHeaderWidths throws, so a failed
  // measure does not block the next one.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FMeasuringWidths};
  // The cache is dropped before measuring, so a measure that throws leaves no stale widths behind.
  FWidthCache.Drop();
  FWidthCache = MeasureHeaderWidths();
}

void TCustomdxTreeList::DropWidthCache() const { FWidthCache.Drop(); }

// The widths follow the client's width (tloAutoWidth shares it out; a
// scroll bar shown or hidden changes it) and the group indent: widths
// measured for others are measured again.
const TdxHeaderWidths& TCustomdxTreeList::HeaderWidths() const {
  // A geometry built again (a band or column added or freed) drops the
  // widths with it.
  HeaderGeometry();
  // Example: a client 500 wide with a 12-pixel indicator gives Available 488. A vertical scroll
  // bar that appears narrows the client, and the next call measures again.
  if (!FWidthCache.Built || FWidthCache.Available != ClientRect().Width() - FMetrics.IndicatorWidth ||
      FWidthCache.GroupIndent != GetGroupIndent())
    RebuildWidthCache();
  return FWidthCache;
}

namespace {

// An index out of range, -1 included, reads as 0.
int At(const std::vector<int>& values, int index) {
  return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)] : 0;
}

}  // namespace

int TCustomdxTreeList::GetBandMinWidth(int visibleBandIndex) const {
  return At(HeaderWidths().BandMinWidths, visibleBandIndex);
}

int TCustomdxTreeList::GetBandDisplayWidth(int visibleBandIndex) const {
  return At(HeaderWidths().BandWidths, visibleBandIndex);
}

int TCustomdxTreeList::GetTotalBandsWidth() const { return HeaderWidths().Total; }

int TCustomdxTreeList::GetColumnWidth(int absoluteIndex) const {
  int band = 0;
  int row = 0;
  int position = 0;
  // When the column has no header place, or the cached widths lack its row or position, the
  // column's own Width is returned.
  if (!FindColumnPlace(absoluteIndex, band, row, position)) return GetColumnWidthItem(absoluteIndex).Width;
  const TdxHeaderWidths& widths = HeaderWidths();
  if (band >= static_cast<int>(widths.RowWidths.size()) ||
      row >= static_cast<int>(widths.RowWidths[static_cast<std::size_t>(band)].size()))
    return GetColumnWidthItem(absoluteIndex).Width;
  const std::vector<int>& rowWidths =
      widths.RowWidths[static_cast<std::size_t>(band)][static_cast<std::size_t>(row)];
  if (position >= static_cast<int>(rowWidths.size())) return GetColumnWidthItem(absoluteIndex).Width;
  int width = rowWidths[static_cast<std::size_t>(position)];
  // In band 0, the first cell of every row carries the group indent. Example: a shared width of 80
  // and an indent of 16 give 96.
  if (band == 0 && position == 0) width += widths.GroupIndent;
  return width;
}

int TCustomdxTreeList::GetScrollingBandsWidth() const {
  const TdxHeaderWidths& widths = HeaderWidths();
  int total = widths.Total;
  const int left = GetLeftFixedBandIndex();
  const int right = GetRightFixedBandIndex();
  // The left fixed band is always band 0, so the group indent is taken off with it.
  if (left >= 0) total -= At(widths.BandWidths, left) + widths.GroupIndent;
  if (right >= 0) total -= At(widths.BandWidths, right);
  return total;
}

int TCustomdxTreeList::GetScrollAreaWidth() const {
  int width = ClientRect().Width() - (FShowIndicator ? FMetrics.IndicatorWidth : 0);
  // With tloAutoWidth on, the fixed bands are not taken off, and the whole client width right of
  // the indicator counts.
  if (!OptionOn(tloAutoWidth)) {
    const int left = GetLeftFixedBandIndex();
    const int right = GetRightFixedBandIndex();
    if (left >= 0) width -= GetBandDisplayWidth(left) + GetGroupIndent();
    if (right >= 0) width -= GetBandDisplayWidth(right);
  }
  return width;
}

int TCustomdxTreeList::GetBandScrollOffset(int visibleBandIndex) const {
  const int count = GetVisibleBandCount();
  // Fixed bands, indexes out of range and a single band have offset 0.
  if (count <= 1 || visibleBandIndex < 0 || visibleBandIndex >= count) return 0;
  const int left = GetLeftFixedBandIndex();
  const int right = GetRightFixedBandIndex();
  if (visibleBandIndex == left || visibleBandIndex == right) return 0;
  const TdxHeaderWidths& widths = HeaderWidths();
  int offset = 0;
  // Example: bands 100, 80 and 120 wide, an indent of 16 and no fixed bands give band 2 an offset
  // of (100 + 16) + 80 = 196.
  for (int k = 0; k < visibleBandIndex; ++k) {
    if (k == left || k == right) continue;
    offset += At(widths.BandWidths, k) + (k == 0 ? widths.GroupIndent : 0);
  }
  return offset;
}

// --- Panels --------------------------------------------------------------------------

void TCustomdxTreeList::CalcAreaRects(TdxTreeListLayoutInfo& layout) const {
  // The panels are stacked from the client's top. The top panel, the new item row, the footer and
  // the bottom panel span the full width. The band and header panels start right of the indicator,
  // and the indicator column beside them becomes the band and header buttons.
  const TRect c = ClientRect();
  const int indicator = FMetrics.IndicatorWidth;
  int top = c.Top;
  layout.TopPanel = TRect{};
  if (FMetrics.TopPanelHeight > 0) {
    layout.TopPanel = Rect(c.Left, top, c.Right, top + FMetrics.TopPanelHeight);
    top += FMetrics.TopPanelHeight;
  }
  layout.BandPanel = Rect(c.Left + indicator, top, c.Right, top + FMetrics.BandPanelHeight);
  layout.BandButton = indicator > 0 ? Rect(c.Left, top, c.Left + indicator, layout.BandPanel.Bottom) : TRect{};
  top = layout.BandPanel.Bottom;
  layout.HeaderPanel = Rect(c.Left + indicator, top, c.Right, top + FMetrics.HeaderPanelHeight);
  layout.HeaderButton = indicator > 0 ? Rect(c.Left, top, c.Left + indicator, layout.HeaderPanel.Bottom) : TRect{};
  top = layout.HeaderPanel.Bottom;
  layout.NewItemRow = TRect{};
  if (FMetrics.NewItemRowHeight > 0) {
    layout.NewItemRow = Rect(c.Left, top, c.Right, top + FMetrics.NewItemRowHeight);
    top += FMetrics.NewItemRowHeight;
  }
  // The bottom of the rows area is never above its top. Example: client 0..300, rows from 60, a
  // footer of 23 and a bottom panel of 17 give rows 60..260. When the client is too short, the
  // footer and bottom panel reach below it.
  const int bottom = std::max(top, c.Bottom - FMetrics.FooterHeight - FMetrics.BottomPanelHeight);
  layout.Rows = Rect(c.Left + indicator, top, c.Right, bottom);
  // With no indicator this rectangle has zero width.
  layout.Indicator = Rect(c.Left, top, layout.Rows.Left, bottom);
  layout.Footer = Rect(c.Left, bottom, c.Right, bottom + FMetrics.FooterHeight);
  layout.BottomPanel = Rect(c.Left, layout.Footer.Bottom, c.Right, layout.Footer.Bottom + FMetrics.BottomPanelHeight);
}

// Only the lists are cleared; the rectangles are written anew by CalcAreaRects and the Place
// methods.
void TCustomdxTreeList::FreeLayout(TdxTreeListLayoutInfo& layout) {
  layout.Bands.clear();
  layout.Headers.clear();
  layout.EmptyBandHeaders.clear();
  layout.RowItems.clear();
}

// The order matters. The bands need the panel rectangles, and the headers need the band items and
// LastScrollingItem. The rows need TotalBandsWidth, the fixed rectangles and the indicator.
void TCustomdxTreeList::CalculateLayout(TdxTreeListLayoutInfo& layout) const {
  FreeLayout(layout);
  CalcAreaRects(layout);
  PlaceBands(layout);
  PlaceHeaders(layout);
  PlaceRows(layout);
  // Flat panels are replaced by empty rectangles only after placing, because PlaceBands and
  // PlaceHeaders read their Top even at zero height.
  auto dropIfFlat = [](TRect& r) {
    if (r.Top == r.Bottom) r = TRect{};
  };
  dropIfFlat(layout.BandPanel);
  dropIfFlat(layout.HeaderPanel);
  dropIfFlat(layout.BandButton);
  dropIfFlat(layout.HeaderButton);
}

// --- Bands ---------------------------------------------------------------------------

void TCustomdxTreeList::PlaceBands(TdxTreeListLayoutInfo& layout) const {
  const TRect panel = layout.BandPanel;
  const int left = panel.Left;
  int right = panel.Right;
  const TdxHeaderWidths& bandWidths = HeaderWidths();
  const std::vector<int>& widths = bandWidths.BandWidths;
  const int total = bandWidths.Total;
  layout.TotalBandsWidth = total;
  const int indent = GetGroupIndent();
  const int count = static_cast<int>(widths.size());
  const int leftFixed = GetLeftFixedBandIndex();
  const int rightFixed = GetRightFixedBandIndex();
  // The fixed band rectangles reach down to the rows. When the new item row is shown they stop
  // short by its separator: rows from 100 with a separator of 6 give 94.
  const int fixedBottom = layout.Rows.Top - (layout.NewItemRow.IsEmpty() ? 0 : FMetrics.NewItemRowSeparator);
  const int lineWidth = FFixedBandLineWidth;
  layout.LeftFixedRect = layout.RightFixedRect = layout.EmptyArea = TRect{};
  if (count == 0) {
    // Nothing is placed: the panels and rows right of the indicator are all
    // empty area, painted as such, or what the last band showed would stay
    // on the screen.
    layout.ScrollAreaLeft = layout.ScrollAreaRight = left;
    layout.EmptyArea = Rect(left, panel.Top, right, layout.Rows.Bottom);
    return;
  }

  int scrollLeft = left;
  if (leftFixed >= 0 && leftFixed < count) {
    // The left fixed band is band 0, so it carries the group indent. Its band rectangle leaves
    // lineWidth pixels on the right for the fixed band line, which LeftFixedRect still covers.
    const int width = widths[static_cast<std::size_t>(leftFixed)] + indent;
    layout.LeftFixedRect = Rect(left, panel.Top, left + width, fixedBottom);
    const TRect band = Rect(left, panel.Top, left + width - lineWidth, panel.Bottom);
    layout.LeftFixedItem = static_cast<int>(layout.Bands.size());
    layout.Bands.push_back({leftFixed, band, band});
    scrollLeft = left + width;
  }
  // When all bands together are narrower than the panel, the panels end where the bands do.
  // Example: a panel 12..612 with a total of 450 ends at 462, and EmptyArea is 462..612 down to
  // the rows' bottom.
  if (total < right - left) {
    const int end = left + total;
    layout.EmptyArea = Rect(end, panel.Top, right, layout.Rows.Bottom);
    layout.BandPanel.Right = layout.HeaderPanel.Right = end;
    if (!layout.NewItemRow.IsEmpty()) layout.NewItemRow.Right = end;
    right = end;
  }
  int scrollRight = right;
  TRect rightBand;
  if (rightFixed >= 0 && rightFixed < count) {
    const int width = widths[static_cast<std::size_t>(rightFixed)];
    // The right fixed band sits flush with the right end, but never starts left of the left fixed
    // band's end or of the indicator. Example: right 462 and width 100 give a start of 362.
    const int start =
        std::max(right - width, std::max(layout.LeftFixedItem < 0 ? left : layout.LeftFixedRect.Right,
                                          layout.Indicator.Right));
    layout.RightFixedRect = Rect(start, panel.Top, start + width, fixedBottom);
    rightBand = Rect(start + lineWidth, panel.Top, start + width, panel.Bottom);
    scrollRight = start;
  }
  layout.ScrollAreaLeft = scrollLeft;
  // The max keeps the scroll area from having negative width when the fixed bands fill the panel.
  layout.ScrollAreaRight = std::max(scrollLeft, scrollRight);

  const int area = layout.ScrollAreaRight - scrollLeft;
  // Offsets are counted from the scroll area's left, less the horizontal scroll FLeftCoord.
  // Example: area 300, FLeftCoord 50 and widths 116, 80, 120 place the bands at -50..66, 66..146
  // and 146..266. The first band is clipped to start at scrollLeft.
  int offset = -FLeftCoord;
  for (int k = 0; k < count; ++k) {
    if (k == leftFixed || k == rightFixed) continue;
    const int width = widths[static_cast<std::size_t>(k)] + (k == 0 ? indent : 0);
    if (Overlaps(offset, offset + width, 0, area)) {
      const TRect band = Rect(scrollLeft + offset, panel.Top, scrollLeft + offset + width, panel.Bottom);
      TRect clip = band;
      clip.Left = std::max(clip.Left, scrollLeft);
      clip.Right = std::min(clip.Right, layout.ScrollAreaRight);
      layout.LastScrollingItem = static_cast<int>(layout.Bands.size());
      layout.Bands.push_back({k, band, clip});
    }
    // A band starting past the area's right is not placed, and the loop stops after it, so bands
    // beyond the screen are never visited.
    const bool beyond = offset > area;
    offset += width;
    if (beyond) break;
  }
  // Whether a band is fixed is asked of the band, not of its rectangle:
  // with the band and header panels hidden that rectangle has no height.
  if (rightFixed >= 0 && rightFixed < count) {
    // Bands keep the order left fixed, scrolling, right fixed, and PlaceHeaders walks them in that
    // order.
    layout.RightFixedItem = static_cast<int>(layout.Bands.size());
    layout.Bands.push_back({rightFixed, rightBand, rightBand});
  }
}

// --- Header cells --------------------------------------------------------------------

// The width items of a header row's columns, as the widths were measured
// from them (read again when the row is not the one measured).
std::vector<TdxWidthItem> TCustomdxTreeList::RowWidthItems(int visibleBandIndex, int rowIndex,
                                                           const std::vector<int>& columns) const {
  // The cached items are reused only when their count matches the row's columns; otherwise each
  // column's item is read again.
  const TdxHeaderWidths& widths = HeaderWidths();
  const auto band = static_cast<std::size_t>(visibleBandIndex);
  const auto row = static_cast<std::size_t>(rowIndex);
  if (visibleBandIndex >= 0 && band < widths.RowItems.size() && rowIndex >= 0 &&
      row < widths.RowItems[band].size() && widths.RowItems[band][row].size() == columns.size())
    return widths.RowItems[band][row];
  std::vector<TdxWidthItem> items;
  items.reserve(columns.size());
  for (int column : columns) items.push_back(GetColumnWidthItem(column));
  return items;
}

void TCustomdxTreeList::PlaceHeaders(TdxTreeListLayoutInfo& layout) const {
  const int indent = HeaderWidths().GroupIndent;
  const int lineHeight = FMetrics.HeaderLineHeight;
  const int panelRows = FHeaderPanelRowCount;
  const TRect& panel = layout.HeaderPanel;
  for (int item = 0; item < static_cast<int>(layout.Bands.size()); ++item) {
    const TdxTreeListBandItem& band = layout.Bands[static_cast<std::size_t>(item)];
    const int k = band.BandIndex;
    const int rows = GetBandHeaderRowCount(k);
    if (rows <= 0) {
      // A band with no header rows gets one empty header through the whole header panel height,
      // clipped like the band. CutRight is decided before the clip, from whether the band's clip
      // ends left of the header's right.
      TdxTreeListEmptyBandHeader empty{k, Rect(band.Rect.Left, panel.Top, band.Rect.Right, panel.Top + FMetrics.HeaderPanelHeight), false};
      if (Overlaps(empty.Rect.Left, empty.Rect.Right, band.ClipRect.Left, band.ClipRect.Right)) {
        empty.CutRight = band.ClipRect.Right < empty.Rect.Right;
        empty.Rect.Left = std::max(empty.Rect.Left, band.ClipRect.Left);
        empty.Rect.Right = std::min(empty.Rect.Right, band.ClipRect.Right);
        layout.EmptyBandHeaders.push_back(empty);
      }
      continue;
    }
    // band.Rect of band 0 includes the indent, so the indent is taken off before the row's widths
    // are shared out and given back to the first cell.
    const int shared = band.Rect.Width() - (k == 0 ? indent : 0);
    for (int row = 0; row < rows; ++row) {
      // The row's items are taken anew for each row: the cell queries below
      // are the control's, and nothing may hold on to a cache they could
      // drop.
      const int count = GetHeaderColumnCount(k, row);
      std::vector<int> columns(static_cast<std::size_t>(std::max(count, 0)));
      for (int p = 0; p < count; ++p)
        columns[static_cast<std::size_t>(p)] = GetHeaderAbsoluteIndex(k, row, p);
      const std::vector<int> widths = ShareHeaderRowWidths(RowWidthItems(k, row, columns), shared);
      int x = band.Rect.Left;
      // Header rows start below the band rectangle. Example: a band bottom of 32 and 19-pixel
      // lines put row 1 at 51.
      const int top = band.Rect.Bottom + BoundedExtent(static_cast<long long>(lineHeight) * row);
      for (int p = 0; p < count; ++p) {
        const bool last = p == count - 1;
        // The indent goes to the first cell only when the row has more cells; a sole cell is also
        // the last one and reaches band.Rect.Right anyway. The last cell always ends at the band's
        // right, so rounding in the shared widths leaves no gap.
        const int width = widths[static_cast<std::size_t>(p)] + (k == 0 && p == 0 && count > 1 ? indent : 0);
        const int right = last ? band.Rect.Right : x + width;
        const int absolute = columns[static_cast<std::size_t>(p)];
        int lines = 1;
        // Only a band's last header row may span several lines, down through the panel rows the
        // band does not use. A maximum of 0 means no limit of the column's own. Example: 3 panel
        // rows, a band with 2 rows and maximum 0 give the last row min(3, 3 - 1) = 2 lines.
        if (row == rows - 1) {
          const int maxLines = GetColumnHeaderMaxLineCount(absolute);
          lines = std::max(1, std::min(maxLines == 0 ? panelRows : maxLines, panelRows - row));
        }
        TdxTreeListHeaderItem cell;
        cell.AbsoluteIndex = absolute;
        cell.BandIndex = k;
        cell.RowIndex = row;
        cell.ColIndex = p;
        cell.LineCount = lines;
        cell.Rect = Rect(x, top, right, top + BoundedExtent(static_cast<long long>(lineHeight) * lines));
        if (Overlaps(cell.Rect.Left, cell.Rect.Right, band.ClipRect.Left, band.ClipRect.Right)) {
          cell.ClipRect = cell.Rect;
          cell.ClipRect.Left = std::max(cell.ClipRect.Left, band.ClipRect.Left);
          cell.ClipRect.Right = std::min(cell.ClipRect.Right, band.ClipRect.Right);
          cell.FirstInRow = p == 0;
          cell.LastInRow = last;
          cell.FirstCell = k == 0 && p == 0;
          // LastCell depends on LastScrollingItem, which PlaceBands sets, so only the last cell of
          // a row in the last placed scrolling band gets it.
          cell.LastCell = last && item == layout.LastScrollingItem;
          cell.HeaderButton = GetColumnHeaderButtonState(absolute) != 0;
          // When the cell's lines end above the header panel's bottom, FillRect covers the rest.
          // In the example above, a maximum of 1 leaves one line to fill.
          if (row == rows - 1 && cell.Rect.Bottom < panel.Top + FMetrics.HeaderPanelHeight)
            cell.FillRect = Rect(cell.Rect.Left, cell.Rect.Bottom, cell.Rect.Right, panel.Top + FMetrics.HeaderPanelHeight);
          layout.Headers.push_back(cell);
        }
        // x moves on even for cells clipped away, so the cells after them keep their places.
        x = right;
      }
    }
  }
}

// --- Rows ----------------------------------------------------------------------------

bool TCustomdxTreeList::IsRowSelected(const TdxTreeListNode* node) const {
  if (IsNodeSelected(node)) return true;
  // Without multiselect, the focused node counts as selected even if it is not in the selection.
  return !IsMultiSelect() && node != nullptr && node == FocusedNode();
}

TColor TCustomdxTreeList::GetLevelColor(const TdxTreeListNode* node, bool /*selected*/) const {
  // The color starts as FGroupNodeColor, and the level color event may change it. The const_cast
  // lets layout code, which is const, call the non-const DoGetLevelColor.
  TColor color = FGroupNodeColor;
  if (node != nullptr && IsLevelColorEventAssigned())
    const_cast<TCustomdxTreeList*>(this)->DoGetLevelColor(node->Level(), color);
  return color;
}

void TCustomdxTreeList::DoGetLevelColor(int level, TColor& color) {
  if (OnGetLevelColor) OnGetLevelColor(this, level, color);
}

void TCustomdxTreeList::PlaceRows(TdxTreeListLayoutInfo& layout) const {
  const TRect& rows = layout.Rows;
  // Auto height is ruled out with previews or with more than one header panel row; GetNodeHeight
  // makes the same choice.
  const bool previews = OptionOn(tloPreview) && FPreviewLines != 0;
  const bool autoHeight = !previews && FHeaderPanelRowCount == 1 && RowAutoHeight();
  layout.RowSeparatorWidth = FShowGrid ? FRowSeparatorLineWidth : 0;
  // Example: rows from 12, a bands total of 450 and FLeftCoord 30 with no left fixed band give
  // 431. A right fixed band keeps this inside the rows area.
  int columnsRight = rows.Left + layout.TotalBandsWidth - 1;
  if (layout.LeftFixedItem < 0) columnsRight -= FLeftCoord;
  if (layout.RightFixedItem >= 0) columnsRight = std::min(columnsRight, rows.Right - 1);
  layout.ColumnsRight = columnsRight;

  // The tree column: the first band (with the group indent), within the
  // fixed bands.
  const int indent = GetGroupIndent();
  if (!layout.Bands.empty()) {
    // The last band item with index 0 is taken. When band 0 is scrolled out, the tree column's
    // left comes from the left fixed rectangle or from the scroll area less FLeftCoord. Its right
    // is band 0's width plus the indent, cut at the fixed bands.
    const TdxTreeListBandItem* first = nullptr;
    for (const TdxTreeListBandItem& band : layout.Bands)
      if (band.BandIndex == 0) first = &band;
    int treeLeft = layout.LeftFixedItem >= 0 ? layout.LeftFixedRect.Left : layout.ScrollAreaLeft - FLeftCoord;
    if (first != nullptr) treeLeft = first->Rect.Left;
    int treeRight = treeLeft + GetBandDisplayWidth(0) + indent;
    if (layout.LeftFixedItem >= 0) treeRight = std::min(treeRight, layout.LeftFixedRect.Right - FFixedBandLineWidth);
    if (layout.RightFixedItem >= 0) treeRight = std::min(treeRight, layout.RightFixedRect.Left);
    layout.TreeColumnLeft = treeLeft;
    layout.TreeColumnRight = treeRight;
  }

  // Rows are laid out until one starts at or below the rows' bottom, so the last row may reach
  // past it.
  TdxTreeListNode* node = TopVisibleNode() != nullptr ? TopVisibleNode() : FirstNode();
  int top = rows.Top;
  while (node != nullptr && top < rows.Bottom) {
    TdxTreeListRowItem row;
    row.Node = node;
    row.GroupNode = IsGroupNode(node);
    row.Selected = IsRowSelected(node);
    row.Top = top;
    row.Height = GetNodeHeight(node, FMetrics.RowLineHeight, false);
    row.FooterCount = GetRowFooterCount(node);
    row.FootersHeight = row.FooterCount * FMetrics.RowFooterHeight;
    row.LevelColor = GetLevelColor(node, row.Selected);
    row.PreviewLineCount = previews && !row.GroupNode ? GetPreviewLineCount(node) : 0;
    // The line count is read after GetNodeHeight, which stores it in the node whenever it measures
    // a height.
    row.LineCount = autoHeight ? static_cast<int>(node->CachedLineCount()) : -1;
    layout.RowItems.push_back(row);
    top += row.Height;
    node = GetNextVisibleNode(node);
  }
  layout.EmptyRows = TRect{};
  if (top < rows.Bottom) {
    // From the client's left: the indicator column ends at the last row
    // and the empty rows take its place below.
    layout.EmptyRows = Rect(layout.Indicator.Left, top, columnsRight + 1, rows.Bottom);
    layout.Indicator.Bottom = std::min(layout.Indicator.Bottom, top);
  }
}

// --- Row heights ---------------------------------------------------------------------

int TCustomdxTreeList::GetNodeHeight(TdxTreeListNode* node, int lineHeight, bool noCache) const {
  if (node == nullptr) return 0;
  // A node's cached height counts only while its stamp equals FRowHeightStamp, so a new stamp
  // makes every node's height stale without visiting any node.
  if (CanCacheRowHeights() && !noCache && node->CachedRowHeight() != 0 && node->CachedStamp() == FRowHeightStamp)
    return node->CachedRowHeight();
  const bool previews = OptionOn(tloPreview) && FPreviewLines != 0;
  const bool group = IsGroupNode(node);
  const int preview = previews && !group ? GetPreviewLineCount(node) : 0;
  const int separator = FShowGrid ? FRowSeparatorLineWidth : 0;
  const bool gridLines = FShowGrid && FShowPreviewGrid;
  int lines = -1;
  if (!previews && FHeaderPanelRowCount == 1 && RowAutoHeight()) {
    int calculated = lineHeight;
    lines = CalcNodeLineCount(node, calculated);
    long long grown = calculated;
    // A handler may raise the height itself. When it did not but there are several lines, each
    // extra line adds the row text height. Example: a 19-pixel line, 3 lines and 13-pixel text
    // give 19 + 26 = 45.
    if (lines > 1 && calculated == lineHeight)
      grown = lineHeight + static_cast<long long>(lines - 1) * FMetrics.RowTextHeight;
    lineHeight = BoundedExtent(std::max<long long>(grown, calculated));
  }
  // The row height and the header rows a layout stores multiply here: the
  // sum is taken over 64 bits and bounded like every extent of the layout.
  long long height = group ? static_cast<long long>(lineHeight) + separator
                           : separator + static_cast<long long>(FHeaderPanelRowCount) * lineHeight +
                                 static_cast<long long>(preview) * FMetrics.PreviewLineHeight +
                                 (preview > 0 && gridLines ? 1 : 0);
  // This pixel matches the one GetCellRect adds to a cell's top for the same nodes.
  if (!FShowGrid && node->HasChildren() && FNodeIndentMode) height += 1;
  if (preview > 0 && !group) height += 2;
  if (gridLines) height -= 1;
  height += static_cast<long long>(GetRowFooterCount(node)) * FMetrics.RowFooterHeight;
  height = BoundedExtent(height);
  if (!noCache) {
    node->SetCachedRowHeight(static_cast<int>(height));
    // A line count of -1 is stored as 0, which CalcNodeLineCount's cache check treats as not yet
    // measured.
    node->SetCachedLineCount(static_cast<std::uint32_t>(std::max(lines, 0)));
    node->SetCachedStamp(FRowHeightStamp);
  }
  return static_cast<int>(height);
}

int TCustomdxTreeList::GetRowFooterCount(const TdxTreeListNode* node) const {
  // Footers go only to a leaf that is its parent's last child. Walking up while each node is its
  // parent's last child, every parent whose level has a footer adds one. Example: a last leaf
  // under P (level 1, footer) that is the last child of top-level G (level 0, footer) gets 2.
  if (!FShowRowFooter || node == nullptr || node->Count() > 0 || !node->IsLast()) return 0;
  int count = 0;
  for (const TdxTreeListNode* n = node; n->Parent() != nullptr && n->IsLast(); n = n->Parent())
    if (IsLevelFooter(n->Parent()->Level())) ++count;
  return count;
}

int TCustomdxTreeList::GetRowFooterLevel(const TdxTreeListNode* node, int footerIndex) const {
  // Unlike the count, this walk goes through all ancestors. It returns the level of the
  // footerIndex-th footer-level ancestor, counted from the nearest one. With fewer such ancestors
  // it returns the highest one found, and -1 with none.
  if (!FShowRowFooter || node == nullptr || node->Count() > 0 || !node->IsLast()) return -1;
  int found = -1;
  int index = 0;
  for (const TdxTreeListNode* parent = node->Parent(); parent != nullptr; parent = parent->Parent()) {
    if (!IsLevelFooter(parent->Level())) continue;
    found = parent->Level();
    if (index == footerIndex) return found;
    ++index;
  }
  return found;
}

int TCustomdxTreeList::GetPreviewLineCount(const TdxTreeListNode* node) const {
  // A null node gets FPreviewLines as it stands, even -1.
  if (node == nullptr) return FPreviewLines;
  int lines = FPreviewLines;
  if (OptionExOn(tloAutoCalcPreviewLines)) {
    const std::string text = GetPreviewText(node);
    if (text.empty()) return 0;
    // The text is wrapped to the bands' width less the grid pixel, the node's indent, FIndentDesc
    // and 4 for margins, and at least 1 pixel. Example: a measured height of 45 with 13-pixel
    // lines gives 3 lines. FPreviewLines of -1 means no cap.
    int width = GetTotalBandsWidth() - (FShowGrid ? 1 : 0) - GetNodeIndentParts(node).End - FIndentDesc;
    TRect rect = Rect(0, 0, std::max(width - 4, 1), 0);
    if (!FMeasureCanvas) FMeasureCanvas = std::make_unique<TCanvas>();
    FMeasureCanvas->Font().Assign(&FPreviewFont);
    FMeasureCanvas->DrawText(text, rect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    int lineHeight = FMetrics.PreviewLineHeight;
    // Before the metrics are measured, PreviewLineHeight is 0, and the canvas gives the line
    // height instead.
    if (lineHeight == 0) lineHeight = FMeasureCanvas->TextHeight("Wg");
    lines = lineHeight > 0 ? rect.Height() / lineHeight : 0;
    if (FPreviewLines != -1) lines = std::min(lines, FPreviewLines);
  }
  return std::max(lines, 0);
}

void TCustomdxTreeList::CalcRowLineHeight(TdxTreeListNode* node, int absoluteIndex, const std::string& text,
                                          int width, int textHeight, int maxLineCount, bool inflate, bool grid,
                                          int& lineCount, int& lineHeight) const {
  TdxTreeListColumn* column = Columns(absoluteIndex);
  // When the handler sets done, its line count is taken. A height it changed gets the grid and
  // inflate pixels added: 30 with both gives 33. An unchanged height stays as it was.
  if (OnCalcRowLineHeight) {
    bool done = false;
    int count = lineCount;
    int height = lineHeight;
    OnCalcRowLineHeight(const_cast<TCustomdxTreeList*>(this), node, column, text, width, textHeight, maxLineCount,
                        inflate, grid, count, height, done);
    if (done) {
      lineCount = count;
      if (height != lineHeight) lineHeight = height + (grid ? 1 : 0) + (inflate ? 2 : 0);
      return;
    }
  }
  // The text word-wrapped in the cell's font, as many lines as it takes.
  if (!FMeasureCanvas) FMeasureCanvas = std::make_unique<TCanvas>();
  if (column != nullptr)
    FMeasureCanvas->Font().Assign(&column->Font());
  else
    FMeasureCanvas->Font().Assign(&Font());
  const int oneLine = std::max(1, FMeasureCanvas->TextHeight("Wg"));
  TRect rect = Rect(0, 0, std::max(width - 4, 1), 0);
  int lines = 1;
  if (!text.empty()) {
    FMeasureCanvas->DrawText(text, rect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    // The division rounds up. Example: a height of 40 with 13-pixel lines gives (40 + 12) / 13 = 4
    // lines. A maxLineCount of 0 or less sets no cap, and this path leaves lineHeight as it is.
    lines = std::max(1, (rect.Height() + oneLine - 1) / oneLine);
  }
  if (maxLineCount > 0) lines = std::min(lines, maxLineCount);
  lineCount = lines;
}

int TCustomdxTreeList::CalcNodeLineCount(TdxTreeListNode* node, int& lineHeight) const {
  // Only a stored nonzero line count is taken from the cache, and group nodes always have one
  // line.
  if (node->CachedRowHeight() != 0 && node->CachedStamp() == FRowHeightStamp && node->CachedLineCount() != 0)
    return static_cast<int>(node->CachedLineCount());
  if (IsGroupNode(node)) return 1;
  const std::vector<int> columns = VisibleColumnsInOrder();
  const bool inflate = OptionExOn(tloInvertSelect);
  const bool grid = FShowGrid && FShowPreviewGrid;
  int count = -1;
  int height = lineHeight;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int absolute = columns[i];
    // GetColumnWidth goes through HeaderWidths, so reaching here while the widths are being
    // measured makes RebuildWidthCache raise.
    int width = GetColumnWidth(absolute);
    // The first column loses the node's indent, and one more pixel with tloInvertSelect. The last
    // column loses a pixel with tloInvertSelect, and every column loses one for grid lines.
    if (i == 0) width -= GetNodeIndentParts(node).End + (inflate ? 1 : 0);
    if (i + 1 == columns.size() && inflate) width -= 1;
    if (grid) width -= 1;
    int lines = -1;
    int lineH = lineHeight;
    CalcRowLineHeight(node, absolute, GetCellText(node, absolute), width, FMetrics.RowTextHeight, FMaxRowLineCount,
                      inflate, grid, lines, lineH);
    // Only columns that report a count take part. With no visible columns the result stays -1,
    // which GetNodeHeight treats as not a multi-line row.
    if (lines >= 0) {
      count = std::max(count, lines);
      height = std::max(height, lineH);
    }
  }
  lineHeight = std::max(lineHeight, height);
  return count;
}

// --- Indent, cells and rows ----------------------------------------------------------

TdxNodeIndentParts TCustomdxTreeList::GetNodeIndentParts(const TdxTreeListNode* node) const {
  TdxNodeIndentParts parts;
  if (node == nullptr) return parts;
  const int level = node->Level();
  const bool hasChildren = node->HasChildren() || node->Count() > 0;
  // Without tree lines (the grouping mode) a row without children has no
  // slot of its own.
  const bool ownSlot = !FNodeIndentMode || hasChildren;
  // Each level takes one TreeButtonSize slot, plus one of the node's own when it has a slot.
  // Example: a level 2 node with children and no images ends at 3 × TreeButtonSize, and its button
  // starts at 2 × TreeButtonSize. A state image and then an image each add their width.
  int x = (level + (ownSlot ? 1 : 0)) * TreeButtonSize;
  if (hasChildren) parts.ButtonLeft = level * TreeButtonSize;
  if (FStateImages != nullptr && GetStateIndex(node) != -1) {
    parts.StateImageLeft = x;
    x += FMetrics.StateImageWidth;
  }
  if (FImages != nullptr && (GetImageIndex(node) != -1 || GetSelectedIndex(node) != -1)) {
    parts.ImageLeft = x;
    x += FMetrics.ImageWidth;
  }
  parts.End = x;
  return parts;
}

TRect TCustomdxTreeList::GetCellRect(const TdxTreeListLayoutInfo& layout, const TdxTreeListNode* node,
                                     int absoluteIndex) const {
  const TdxTreeListRowItem* row = layout.FindRow(node);
  const TdxTreeListHeaderItem* cell = layout.FindHeader(absoluteIndex);
  // The cell has no rectangle when the node's row or the column's header is not in the layout, for
  // example when it is scrolled out.
  if (row == nullptr || cell == nullptr) return Rect(-1, -1, -1, -1);
  TRect r;
  r.Left = cell->Rect.Left;
  r.Right = cell->Rect.Right;
  const int indentEnd = layout.TreeColumnLeft + GetNodeIndentParts(node).End;
  // The cell holding the tree column's left edge starts after the node's indent, but never past
  // its own right. Example: tree column at 12, an indent end of 40 and a cell 12..110 give 52.
  if (r.Left < indentEnd && cell->Rect.Right > layout.TreeColumnLeft && cell->Rect.Left <= layout.TreeColumnLeft)
    r.Left = std::min(indentEnd, r.Right);
  const int lineHeight = FMetrics.RowLineHeight;
  r.Top = row->Top + lineHeight * cell->RowIndex +
          (!FShowGrid && node->HasChildren() && FNodeIndentMode ? 1 : 0);
  r.Bottom = r.Top + lineHeight * cell->LineCount - (FShowGrid && FShowPreviewGrid ? 1 : 0);
  // For a row with a line count, the cell reaches down to the row's end, less its footers and the
  // separator.
  if (row->LineCount > 0) r.Bottom = row->Top + row->Height - row->FootersHeight - layout.RowSeparatorWidth;
  return r;
}

TRect TCustomdxTreeList::GetCellRect(const TdxTreeListNode* node, int visibleColumnIndex) const {
  TdxTreeListLayoutInfo layout;
  // Each call builds a whole layout of the visible rows.
  CalculateLayout(layout);
  return GetCellRect(layout, node, GetAbsoluteColumnIndex(visibleColumnIndex));
}

TRect TCustomdxTreeList::GetEditorRect(const TdxTreeListNode* node, int visibleColumnIndex) const {
  TdxTreeListLayoutInfo layout;
  CalculateLayout(layout);
  const int absolute = GetAbsoluteColumnIndex(visibleColumnIndex);
  TRect r = GetCellRect(layout, node, absolute);
  // The -1 rectangle from GetCellRect is passed through unchanged.
  if (r.Left == -1 && r.Top == -1) return r;
  const TdxTreeListHeaderItem* cell = layout.FindHeader(absolute);
  // The editor leaves the pixel between two cells (the grid line) to the
  // next cell; the grid's last cell has no neighbour to leave it to.
  const bool gridEnd = cell != nullptr && cell->LastCell;
  if (!gridEnd) r.Right -= 1;
  if (cell != nullptr && cell->FirstCell)
    r.Left = std::max(r.Left, layout.TreeColumnLeft + GetNodeIndentParts(node).End);
  if (OptionExOn(tloInvertSelect)) {
    r.Top += 1;
    r.Bottom -= 1;
    if (cell != nullptr && cell->FirstInRow) r.Left += 1;
    if (cell != nullptr && cell->LastInRow) r.Right -= 1;
  }
  return r;
}

TRect TCustomdxTreeList::GetRowsAreaRect() const {
  TdxTreeListLayoutInfo layout;
  // Only the panel rectangles are computed, and the indicator column is counted in.
  CalcAreaRects(layout);
  TRect rows = layout.Rows;
  if (!layout.Indicator.IsEmpty()) rows.Left = layout.Indicator.Left;
  return rows;
}

TRect TCustomdxTreeList::GetNodeRowRect(const TdxTreeListNode* node) const {
  if (node == nullptr) return Rect(-1, -1, -1, -1);
  TdxTreeListLayoutInfo layout;
  CalcAreaRects(layout);
  const int left = layout.Indicator.IsEmpty() ? layout.Rows.Left : layout.Indicator.Left;
  TdxTreeListNode* row = TopVisibleNode() != nullptr ? TopVisibleNode() : FirstNode();
  int top = layout.Rows.Top;
  // Rows are walked just as PlaceRows walks them. A node that is not reached before the bottom
  // gets the -1 rectangle.
  while (row != nullptr && top < layout.Rows.Bottom) {
    const int height = GetNodeHeight(row, FMetrics.RowLineHeight, false);
    if (row == node) return Rect(left, top, layout.Rows.Right, top + height);
    top += height;
    row = GetNextVisibleNode(row);
  }
  return Rect(-1, -1, -1, -1);
}
