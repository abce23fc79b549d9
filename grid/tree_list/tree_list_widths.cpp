#include "grid/tree_list/tree_list_widths.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace {

// a x b / c rounded to the nearest integer, halves away from zero, as the
// platform's MulDiv, but over sums wider than an int; the result is
// bounded to an int. A zero divisor has no share to give (the caller falls
// back to the minimum).
bool Share(long long a, long long b, long long c, long long& result) {
  if (c == 0) return false;
  const __int128 product = static_cast<__int128>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  const unsigned __int128 p =
      product < 0 ? -static_cast<unsigned __int128>(product) : static_cast<unsigned __int128>(product);
  const unsigned __int128 d =
      c < 0 ? -static_cast<unsigned __int128>(static_cast<__int128>(c)) : static_cast<unsigned __int128>(c);
  unsigned __int128 q = p / d;
  if (2 * (p % d) >= d) ++q;
  const unsigned __int128 limit = negative ? static_cast<unsigned __int128>(INT_MAX) + 1 : INT_MAX;
  q = std::min(q, limit);
  result = negative ? -static_cast<long long>(q) : static_cast<long long>(q);
  return true;
}

// Widths handed out left to right, each kept so that their running sum
// stays within MaxLayoutExtent of where they begin.
class TRunningWidths {
 public:
  explicit TRunningWidths(long long start = 0) : FUsed(start) {}
  int Give(long long width) {
    const long long given = std::clamp(width, -MaxLayoutExtent - FUsed, MaxLayoutExtent - FUsed);
    FUsed += given;
    return static_cast<int>(given);
  }
  long long Used() const { return FUsed; }

 private:
  long long FUsed;
};

// The columns of a header row that still share the band, as a tree over
// their positions, so that the leftmost one whose share falls below its
// minimum is found in O(log n) for any band width A left and width sum S
// of the sharing columns. A column's share is trunc(w x A / S) (0 when
// S < 1); whether it falls below the minimum m depends:
// - for S < 1 on m > 0 alone;
// - for A >= 0 on m / w > A / S (w x A < m x S; w = 0 ranks above every
//   ratio when m > 0 and never falls short when m = 0), so the column of
//   the largest ratio falls short when any does;
// - for A < 0 on m > 0, or for m = 0 on w x |A| >= S, so the widest
//   column of m = 0 falls short when any of them does.
// Each node keeps the column of the largest ratio, the widest column with
// m = 0 and the count with m > 0 below it.
class TShortfallTree {
 public:
  explicit TShortfallTree(const std::vector<TdxWidthItem>& columns, const std::vector<bool>& fixed)
      : FColumns(columns) {
    FSize = 1;
    while (FSize < columns.size()) FSize *= 2;
    FNodes.assign(2 * FSize, TNode{});
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (!fixed[i]) FNodes[FSize + i] = Leaf(static_cast<int>(i));
    for (std::size_t n = FSize - 1; n >= 1; --n) FNodes[n] = Join(FNodes[2 * n], FNodes[2 * n + 1]);
  }

  // The leftmost sharing column whose share falls below its minimum; -1
  // when none does.
  int FirstShort(long long a, long long s) const {
    if (!Short(FNodes[1], a, s)) return -1;
    std::size_t n = 1;
    while (n < FSize) n = Short(FNodes[2 * n], a, s) ? 2 * n : 2 * n + 1;
    return static_cast<int>(n - FSize);
  }
  // The column no longer shares.
  void Fix(int column) {
    std::size_t n = FSize + static_cast<std::size_t>(column);
    FNodes[n] = TNode{};
    for (n /= 2; n >= 1; n /= 2) FNodes[n] = Join(FNodes[2 * n], FNodes[2 * n + 1]);
  }

 private:
  struct TNode {
    int LargestRatio = -1;
    int WidestWithoutMinimum = -1;
    int WithMinimum = 0;
  };

  long long W(int i) const { return std::max(FColumns[static_cast<std::size_t>(i)].Width, 0); }
  long long M(int i) const { return std::max(FColumns[static_cast<std::size_t>(i)].MinWidth, 0); }
  bool ColumnShort(int i, long long a, long long s) const {
    const long long share = s < 1 ? 0 : W(i) * a / s;
    return share < M(i);
  }
  // m_i / w_i above m_j / w_j (both columns with a width or a minimum; a
  // zero width ranks above every width).
  bool RatioAbove(int i, int j) const {
    if (W(i) == 0) return W(j) != 0;
    if (W(j) == 0) return false;
    return M(i) * W(j) > M(j) * W(i);
  }
  TNode Leaf(int i) const {
    TNode node;
    if (!(W(i) == 0 && M(i) == 0)) node.LargestRatio = i;
    if (M(i) == 0)
      node.WidestWithoutMinimum = i;
    else
      node.WithMinimum = 1;
    return node;
  }
  TNode Join(const TNode& left, const TNode& right) const {
    TNode node;
    node.LargestRatio = left.LargestRatio;
    if (right.LargestRatio >= 0 &&
        (node.LargestRatio < 0 || RatioAbove(right.LargestRatio, node.LargestRatio)))
      node.LargestRatio = right.LargestRatio;
    node.WidestWithoutMinimum = left.WidestWithoutMinimum;
    if (right.WidestWithoutMinimum >= 0 &&
        (node.WidestWithoutMinimum < 0 || W(right.WidestWithoutMinimum) > W(node.WidestWithoutMinimum)))
      node.WidestWithoutMinimum = right.WidestWithoutMinimum;
    node.WithMinimum = left.WithMinimum + right.WithMinimum;
    return node;
  }
  bool Short(const TNode& node, long long a, long long s) const {
    if (s < 1) return node.WithMinimum > 0;
    if (a >= 0) return node.LargestRatio >= 0 && ColumnShort(node.LargestRatio, a, s);
    return node.WithMinimum > 0 ||
           (node.WidestWithoutMinimum >= 0 && ColumnShort(node.WidestWithoutMinimum, a, s));
  }

  const std::vector<TdxWidthItem>& FColumns;
  std::size_t FSize = 1;
  std::vector<TNode> FNodes;
};

}  // namespace

std::vector<int> ShareHeaderRowWidths(const std::vector<TdxWidthItem>& columns, int bandWidth) {
  const std::size_t n = columns.size();
  std::vector<long long> widths(n, 0);
  std::vector<bool> fixed(n, false);
  long long available = bandWidth;
  long long sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (columns[i].Sizable) {
      sum += std::max(columns[i].Width, 0);
      continue;
    }
    fixed[i] = true;
    widths[i] = columns[i].Width;
    available -= columns[i].Width;
  }
  available = std::max(available, 0LL);
  // Fixing a column at its minimum and sharing again gives the same shares
  // as sharing from scratch with that column fixed, so only the order of
  // the fixing matters: each time the leftmost column whose share falls
  // short.
  TShortfallTree shortfall(columns, fixed);
  for (int i = shortfall.FirstShort(available, sum); i >= 0; i = shortfall.FirstShort(available, sum)) {
    const TdxWidthItem& column = columns[static_cast<std::size_t>(i)];
    fixed[static_cast<std::size_t>(i)] = true;
    widths[static_cast<std::size_t>(i)] = std::max(column.MinWidth, 0);
    available -= std::max(column.MinWidth, 0);
    sum -= std::max(column.Width, 0);
    shortfall.Fix(i);
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!fixed[i]) widths[i] = sum < 1 ? 0 : std::max(columns[i].Width, 0) * available / sum;
  std::vector<int> result(n, 0);
  TRunningWidths running;
  for (std::size_t i = 0; i < n; ++i) result[i] = running.Give(widths[i]);
  return result;
}

std::vector<int> BandDisplayWidths(const std::vector<TdxWidthItem>& bands, bool autoWidth, int available,
                                   int groupIndent, int& total) {
  std::vector<int> widths(bands.size(), 0);
  if (bands.empty()) {
    total = 0;
    return widths;
  }
  const long long indent = BoundedExtent(groupIndent);
  TRunningWidths running(indent);
  if (!autoWidth) {
    for (std::size_t i = 0; i < bands.size(); ++i) widths[i] = running.Give(bands[i].Width);
    total = static_cast<int>(running.Used());
    return widths;
  }
  long long minimums = 0;
  long long naturals = 0;
  bool anySizable = false;
  for (const TdxWidthItem& band : bands) {
    minimums += band.MinWidth;
    naturals += band.Width;
    anySizable = anySizable || band.Sizable;
  }
  const long long wanted = available < indent + minimums || !anySizable ? indent + minimums : available;
  const long long room = BoundedExtent(wanted) - indent;
  long long sizableShortNaturals = 0;
  for (const TdxWidthItem& band : bands) {
    long long share = 0;
    if (band.Sizable && Share(room, band.Width, naturals, share) && band.MinWidth < share)
      sizableShortNaturals += band.Width;
  }
  for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
    const TdxWidthItem& band = bands[i];
    long long width = band.MinWidth;
    long long share = 0;
    if (!band.Sizable) {
      width = band.Width;
    } else if (Share(room, band.Width, naturals, share)) {
      long long extra = 0;
      if (sizableShortNaturals == naturals)
        width = share;
      else if (band.MinWidth < share && Share(room - minimums, band.Width, sizableShortNaturals, extra))
        width = band.MinWidth + extra;
    }
    widths[i] = running.Give(std::max<long long>(width, band.MinWidth));
  }
  widths.back() = running.Give(indent + room - running.Used());
  total = static_cast<int>(running.Used());
  return widths;
}

std::vector<int> HeaderColumnWidths(const std::vector<TdxWidthItem>& row, int bandWidth) {
  std::vector<int> widths(row.size(), 0);
  if (row.empty()) return widths;
  long long a = bandWidth;
  long long s = 0;
  long long m = 0;
  for (const TdxWidthItem& column : row) {
    s += column.Width;
    m += column.Sizable ? column.MinWidth : column.Width;
  }
  long long s2 = 0;
  bool shortfall = false;
  for (const TdxWidthItem& column : row) {
    if (!column.Sizable) continue;
    long long share = 0;
    if (!Share(a, column.Width, s, share) || share < column.MinWidth)
      shortfall = true;
    else
      s2 += column.Width;
  }
  TRunningWidths running;
  const std::size_t last = row.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    const TdxWidthItem& column = row[i];
    long long width = 0;
    if (!column.Sizable) {
      width = column.Width;
      a -= column.Width;
      s -= column.Width;
      m -= column.Width;
    } else {
      long long share = 0;
      long long extra = 0;
      if (!Share(a, column.Width, s, share))
        width = column.MinWidth;
      else if (s2 == s)
        width = share;
      else if (share <= column.MinWidth)
        width = column.MinWidth;
      else if (shortfall && Share(a - m, column.Width, s2, extra))
        width = column.MinWidth + extra;
      else if (shortfall)
        width = column.MinWidth;
      else
        width = share;
      width = std::max<long long>(width, column.MinWidth);
    }
    widths[i] = running.Give(width);
  }
  widths[last] = static_cast<int>(std::clamp<long long>(bandWidth - running.Used(), 0, MaxLayoutExtent));
  return widths;
}

int HeaderColumnWidth(const std::vector<TdxWidthItem>& row, int position, int bandWidth) {
  if (position < 0 || position >= static_cast<int>(row.size())) return 0;
  return HeaderColumnWidths(row, bandWidth)[static_cast<std::size_t>(position)];
}

int BandMinWidth(const TdxWidthItem& band, const std::vector<std::vector<TdxWidthItem>>& rows) {
  long long minimum = band.Sizable ? band.MinWidth : band.Width;
  for (const std::vector<TdxWidthItem>& row : rows) {
    long long sum = 0;
    for (const TdxWidthItem& column : row) sum += column.Sizable ? column.MinWidth : column.Width;
    minimum = std::max(minimum, sum);
  }
  return BoundedExtent(minimum);
}

int BandNaturalWidth(const TdxWidthItem& band, const std::vector<std::vector<TdxWidthItem>>& rows,
                     bool fromColumns, int minWidth) {
  long long width = band.Width;
  if (fromColumns) {
    long long widest = 0;
    for (const std::vector<TdxWidthItem>& row : rows) {
      long long sum = 0;
      for (const TdxWidthItem& column : row) sum += column.Width;
      widest = std::max(widest, sum);
    }
    if (widest > 0) width = widest;
  }
  return BoundedExtent(std::max<long long>(width, minWidth));
}
