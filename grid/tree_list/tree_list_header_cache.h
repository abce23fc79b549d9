#pragma once
// What the tree list's layout, painting, hit-testing and input ask about
// its header over and over, built once from the bands and the columns
// instead of being found by scanning every column for every question.
//
// TdxHeaderGeometry: the visible bands (collection index by visible index
// and back), the columns of each visible band's header rows (absolute
// indexes in column order), where each column sits, and the visible columns
// in header order. TdxHeaderWidths: the widths the band and column sizing
// rules give the visible bands and the shown columns, for one client width
// and group indent.
//
// The tree list owns one of each. It drops them whenever something they
// were built from changes (a column's visibility, band, row, width or place
// in the list, the bands, the header rows, the options, the client's width)
// and builds them again on their next use, so a layout pass costs in
// proportion to the columns, not to their square. Window-free.

#include <vector>

#include "grid/tree_list/tree_list_widths.h"

// Where a shown column sits: its visible band, header row and position in
// that row. Band is -1 for a column that is not shown (hidden, in no band
// or in a hidden band).
struct TdxHeaderColumnPlace {
  int Band = -1;
  int Row = 0;
  int Position = 0;
  bool operator==(const TdxHeaderColumnPlace&) const = default;
};

class TdxHeaderGeometry {
 public:
  // A column as the geometry reads it, in column order.
  struct TColumn {
    bool Visible = true;
    int BandIndex = 0;  // collection index of its band, -1 for none
    int RowIndex = 0;   // as the column answers it (within the header rows)
  };

  // bandVisible: the bands in collection order.
  void Build(const std::vector<bool>& bandVisible, const std::vector<TColumn>& columns);
  void Drop();
  bool Built() const { return FBuilt; }

  // The bands and columns it was built from.
  int BandCount() const { return static_cast<int>(FVisibleBandOf.size()); }
  int ColumnCount() const { return static_cast<int>(FPlaces.size()); }
  int VisibleBandCount() const { return static_cast<int>(FBands.size()); }
  // Collection index of a visible band; -1 outside them.
  int BandIndex(int visibleBand) const;
  // Visible index of a band; -1 for a hidden band or one outside them.
  int VisibleBandIndex(int bandIndex) const;
  // Rows down to the band's lowest visible column (rows above it may be
  // empty); 0 outside the visible bands.
  int RowCount(int visibleBand) const;
  // The row's columns left to right; empty outside the band's rows.
  const std::vector<int>& RowColumns(int visibleBand, int row) const;
  int ColumnCount(int visibleBand, int row) const {
    return static_cast<int>(RowColumns(visibleBand, row).size());
  }
  // -1 outside the row.
  int Column(int visibleBand, int row, int position) const;
  TdxHeaderColumnPlace Place(int absoluteIndex) const;
  // Visible columns counted header row by header row (every band's row 0,
  // then row 1, ...), band by band, left to right.
  const std::vector<int>& VisibleColumns() const { return FVisibleColumns; }
  // -1 for a column that is not shown.
  int VisibleIndexOf(int absoluteIndex) const;

  bool operator==(const TdxHeaderGeometry& other) const = default;

 private:
  bool FBuilt = false;
  std::vector<int> FBands;                           // visible index -> collection index
  std::vector<int> FVisibleBandOf;                   // collection index -> visible index
  std::vector<std::vector<std::vector<int>>> FRows;  // visible band -> row -> columns
  std::vector<TdxHeaderColumnPlace> FPlaces;         // by absolute index
  std::vector<int> FVisibleColumns;
  std::vector<int> FVisibleIndexOf;  // by absolute index
};

// The widths of the visible bands and of the shown columns, as the band and
// column sizing rules give them for one available width (the client's,
// less the indicator) and group indent; the layout reads each row's items
// from here too.
struct TdxHeaderWidths {
  bool Built = false;
  int Available = 0;
  int GroupIndent = 0;
  // By visible band: display, minimum and natural widths.
  std::vector<int> BandWidths;
  std::vector<int> BandMinWidths;
  std::vector<int> BandNaturalWidths;
  // The group indent and the bands' display widths together.
  int Total = 0;
  // By visible band and header row: the columns' width items and their
  // widths by the column sizing rules (GetColumnWidth without the group
  // indent).
  std::vector<std::vector<std::vector<TdxWidthItem>>> RowItems;
  std::vector<std::vector<std::vector<int>>> RowWidths;

  void Drop() { *this = TdxHeaderWidths{}; }
  bool operator==(const TdxHeaderWidths&) const = default;
};
