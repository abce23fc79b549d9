#pragma once
// The width-sharing rules of the tree list's bands and header columns,
// window-free: the layout, the column sizing and the benchmarks call them
// with the widths the column-owning control answers.
//
// Every share a x b / c is the platform's MulDiv (rounded), except the
// header cells' own sharing, which truncates. A share whose divisor is 0
// (zero-width columns, a pass that left no column to share with) gives
// the column or band its minimum width.
//
// Widths are summed over 64 bits and every width the rules give is kept
// within MaxLayoutExtent of where its band or row begins: a stored layout
// may give thousands of columns the widest width a column may have, and
// their sum is no pixel position an int can hold.

#include <algorithm>
#include <vector>

// The widest the bands together, one band, or a header row's columns are
// laid out (and the tallest a row is): 2^28 pixels. The layout adds a few
// such extents to client coordinates, which stays well inside an int.
inline constexpr int MaxLayoutExtent = 1 << 28;

// A sum of widths or heights, bounded to +-MaxLayoutExtent.
inline int BoundedExtent(long long value) {
  return static_cast<int>(std::clamp<long long>(value, -MaxLayoutExtent, MaxLayoutExtent));
}

// One band or column as the sharing sees it: its own (natural) width, its
// minimum, and whether it may be sized.
struct TdxWidthItem {
  int Width = 0;
  int MinWidth = 0;
  bool Sizable = true;
  bool operator==(const TdxWidthItem&) const = default;
};

// The widths of one header row's columns in a band bandWidth wide: the
// fixed (non-sizable) columns keep theirs, the others share the rest in
// proportion to their widths, none below its minimum (a pass fixes the
// first column whose share falls below its minimum there and shares again;
// found in O(n log n), widths and minimums below 0 counting as 0). The
// widths are the columns' shares; placing them (the last taking what
// remains) is the caller's.
std::vector<int> ShareHeaderRowWidths(const std::vector<TdxWidthItem>& columns, int bandWidth);

// The display widths of the visible bands, their natural widths given.
// Without autoWidth each band keeps its natural width and total is
// groupIndent plus their sum (0 without bands). With autoWidth the bands
// share available (less groupIndent), none below its minimum; when the
// minimums do not fit, or no band is sizable, total is groupIndent plus
// the minimums.
std::vector<int> BandDisplayWidths(const std::vector<TdxWidthItem>& bands, bool autoWidth, int available,
                                   int groupIndent, int& total);

// The widths of a header row's columns in a band bandWidth wide (the
// display width), by the column sizing rules; the row's last column takes
// what the others leave. HeaderColumnWidth is one of them.
std::vector<int> HeaderColumnWidths(const std::vector<TdxWidthItem>& row, int bandWidth);
int HeaderColumnWidth(const std::vector<TdxWidthItem>& row, int position, int bandWidth);

// A band's minimum width: its MinWidth when it may be sized, else its
// width; at least the widest header row's sum of its columns' minimums (a
// fixed column's minimum is its width).
int BandMinWidth(const TdxWidthItem& band, const std::vector<std::vector<TdxWidthItem>>& rows);
// A band's natural width: with fromColumns the widest header row's sum of
// its columns' widths (the band's own width when that is 0), else the
// band's own width; at least minWidth.
int BandNaturalWidth(const TdxWidthItem& band, const std::vector<std::vector<TdxWidthItem>>& rows,
                     bool fromColumns, int minWidth);
