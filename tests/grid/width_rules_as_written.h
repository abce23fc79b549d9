#pragma once
// The band and column width rules as they read, written out plainly (each
// column's width found position by position, the sharing started again
// after each column it fixes), for the tests that compare the tree list's
// own computation with them.

#include <algorithm>
#include <vector>

#include "framework/gui/graphics/geometry.h"
#include "grid/tree_list/tree_list_widths.h"

// The header cells' sharing as the rule reads: share the band among the
// columns not fixed; the first whose share falls below its minimum is fixed
// there, and the sharing starts again.
inline std::vector<int> SharedAsWritten(const std::vector<TdxWidthItem>& columns, int bandWidth) {
  const std::size_t n = columns.size();
  std::vector<int> widths(n, 0);
  std::vector<bool> fixed(n, false);
  long long available = bandWidth;
  for (std::size_t i = 0; i < n; ++i)
    if (!columns[i].Sizable) {
      fixed[i] = true;
      widths[i] = columns[i].Width;
      available -= columns[i].Width;
    }
  available = std::max(available, 0LL);
  for (bool again = true; again;) {
    again = false;
    long long sum = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (!fixed[i]) sum += columns[i].Width;
    for (std::size_t i = 0; i < n && !again; ++i) {
      if (fixed[i]) continue;
      const long long share = sum < 1 ? 0 : static_cast<long long>(columns[i].Width) * available / sum;
      if (share < columns[i].MinWidth) {
        fixed[i] = true;
        widths[i] = columns[i].MinWidth;
        available -= columns[i].MinWidth;
        again = true;
      } else {
        widths[i] = static_cast<int>(share);
      }
    }
  }
  return widths;
}

// One column's sizing width as the rule reads, position by position.
inline int ColumnWidthAsWritten(const std::vector<TdxWidthItem>& row, int position, int bandWidth) {
  const auto share = [](long long a, long long b, long long c, int& result) {
    if (c == 0) return false;
    result = MulDiv(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
    return true;
  };
  long long a = bandWidth, s = 0, m = 0, s2 = 0;
  for (const TdxWidthItem& c : row) {
    s += c.Width;
    m += c.Sizable ? c.MinWidth : c.Width;
  }
  bool shortfall = false;
  for (const TdxWidthItem& c : row) {
    int part = 0;
    if (!c.Sizable) continue;
    if (!share(a, c.Width, s, part) || part < c.MinWidth)
      shortfall = true;
    else
      s2 += c.Width;
  }
  int given = 0;
  const int last = static_cast<int>(row.size()) - 1;
  for (int i = 0; i <= position; ++i) {
    const TdxWidthItem& c = row[static_cast<std::size_t>(i)];
    int width = 0;
    int part = 0;
    int extra = 0;
    if (i == last) {
      width = std::max(bandWidth - given, 0);
    } else if (!c.Sizable) {
      width = c.Width;
      a -= c.Width;
      s -= c.Width;
      m -= c.Width;
    } else {
      if (!share(a, c.Width, s, part))
        width = c.MinWidth;
      else if (s2 == s)
        width = part;
      else if (part <= c.MinWidth)
        width = c.MinWidth;
      else if (shortfall && share(a - m, c.Width, s2, extra))
        width = c.MinWidth + extra;
      else if (shortfall)
        width = c.MinWidth;
      else
        width = part;
      width = std::max(width, c.MinWidth);
    }
    if (i == position) return width;
    given += width;
  }
  return 0;
}

// The bands' display widths as the rule reads (no group indent), total
// their sum.
inline std::vector<int> BandWidthsAsWritten(const std::vector<TdxWidthItem>& bands, bool autoWidth,
                                            int available, int& total) {
  std::vector<int> widths;
  total = 0;
  if (bands.empty()) return widths;
  if (!autoWidth) {
    for (const TdxWidthItem& band : bands) {
      widths.push_back(band.Width);
      total += band.Width;
    }
    return widths;
  }
  int minimums = 0, naturals = 0;
  bool anySizable = false;
  for (const TdxWidthItem& band : bands) {
    minimums += band.MinWidth;
    naturals += band.Width;
    anySizable = anySizable || band.Sizable;
  }
  total = available < minimums || !anySizable ? minimums : available;
  int shortNaturals = 0;
  for (const TdxWidthItem& band : bands)
    if (band.Sizable && naturals != 0 && band.MinWidth < MulDiv(total, band.Width, naturals))
      shortNaturals += band.Width;
  int used = 0;
  for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
    const TdxWidthItem& band = bands[i];
    int width = band.MinWidth;
    if (!band.Sizable) {
      width = band.Width;
    } else if (naturals != 0) {
      const int share = MulDiv(total, band.Width, naturals);
      if (shortNaturals == naturals)
        width = share;
      else if (band.MinWidth < share && shortNaturals != 0)
        width = band.MinWidth + MulDiv(total - minimums, band.Width, shortNaturals);
    }
    widths.push_back(std::max(width, band.MinWidth));
    used += widths.back();
  }
  widths.push_back(total - used);
  return widths;
}
