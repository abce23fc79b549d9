/*
 * Builds lookup tables for the header from the bands' visibility and the columns' band and row. It
 * maps visible bands to collection indexes and back, groups the shown columns by visible band and
 * header row, records where each column sits, and lists the visible columns row by row across the
 * bands. The accessors give nothing useful until Build has run, and Drop resets everything to
 * empty and unbuilt. Indexes outside the tables get -1, 0, an empty row or a default place.
 */
#include "grid/tree_list/tree_list_header_cache.h"

#include <algorithm>
#include <cstddef>

namespace {

// The shared empty row that RowColumns returns by reference for any request outside the rows, so
// callers always get a valid reference.
const std::vector<int> NoColumns;

}  // namespace

void TdxHeaderGeometry::Build(const std::vector<bool>& bandVisible, const std::vector<TColumn>& columns) {
  // Resets first so that a rebuild starts from empty tables, since the push_back calls below would
  // otherwise append to the old ones.
  Drop();
  const int bandCount = static_cast<int>(bandVisible.size());
  FVisibleBandOf.assign(bandVisible.size(), -1);
  for (int i = 0; i < bandCount; ++i)
    if (bandVisible[static_cast<std::size_t>(i)]) {
      FVisibleBandOf[static_cast<std::size_t>(i)] = static_cast<int>(FBands.size());
      FBands.push_back(i);
    }
  FRows.resize(FBands.size());
  FPlaces.assign(columns.size(), TdxHeaderColumnPlace{});
  FVisibleIndexOf.assign(columns.size(), -1);
  // Columns come in column order, so each row fills left to right.
  int rowsAtMost = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TColumn& column = columns[i];
    // A hidden column, or one with no band, a band out of range or a negative row, keeps the
    // default place (Band -1) and visible index -1.
    if (!column.Visible || column.BandIndex < 0 || column.BandIndex >= bandCount || column.RowIndex < 0)
      continue;
    const int band = FVisibleBandOf[static_cast<std::size_t>(column.BandIndex)];
    if (band < 0) continue;
    std::vector<std::vector<int>>& rows = FRows[static_cast<std::size_t>(band)];
    // Rows grow on demand, so a column alone on row 2 leaves rows 0 and 1 as empty entries.
    if (static_cast<int>(rows.size()) <= column.RowIndex)
      rows.resize(static_cast<std::size_t>(column.RowIndex) + 1);
    std::vector<int>& row = rows[static_cast<std::size_t>(column.RowIndex)];
    // Position is the row's length before the push, so the third column added to a row gets 2.
    FPlaces[i] = {band, column.RowIndex, static_cast<int>(row.size())};
    row.push_back(static_cast<int>(i));
    rowsAtMost = std::max(rowsAtMost, column.RowIndex + 1);
  }
  // Rows form the outer loop: with band A on rows 0 and 1 and band B on row 0, the order is A row
  // 0, B row 0, A row 1.
  for (int row = 0; row < rowsAtMost; ++row)
    for (const std::vector<std::vector<int>>& rows : FRows)
      if (row < static_cast<int>(rows.size()))
        for (int column : rows[static_cast<std::size_t>(row)]) {
          FVisibleIndexOf[static_cast<std::size_t>(column)] = static_cast<int>(FVisibleColumns.size());
          FVisibleColumns.push_back(column);
        }
  FBuilt = true;
}

void TdxHeaderGeometry::Drop() { *this = TdxHeaderGeometry{}; }

int TdxHeaderGeometry::BandIndex(int visibleBand) const {
  return visibleBand >= 0 && visibleBand < VisibleBandCount() ? FBands[static_cast<std::size_t>(visibleBand)]
                                                              : -1;
}

int TdxHeaderGeometry::VisibleBandIndex(int bandIndex) const {
  return bandIndex >= 0 && bandIndex < static_cast<int>(FVisibleBandOf.size())
             ? FVisibleBandOf[static_cast<std::size_t>(bandIndex)]
             : -1;
}

int TdxHeaderGeometry::RowCount(int visibleBand) const {
  return visibleBand >= 0 && visibleBand < VisibleBandCount()
             ? static_cast<int>(FRows[static_cast<std::size_t>(visibleBand)].size())
             : 0;
}

const std::vector<int>& TdxHeaderGeometry::RowColumns(int visibleBand, int row) const {
  // RowCount answers 0 for a band outside the visible ones, so this check also guards the band
  // index before FRows is read.
  if (row < 0 || row >= RowCount(visibleBand)) return NoColumns;
  return FRows[static_cast<std::size_t>(visibleBand)][static_cast<std::size_t>(row)];
}

int TdxHeaderGeometry::Column(int visibleBand, int row, int position) const {
  const std::vector<int>& columns = RowColumns(visibleBand, row);
  return position >= 0 && position < static_cast<int>(columns.size())
             ? columns[static_cast<std::size_t>(position)]
             : -1;
}

TdxHeaderColumnPlace TdxHeaderGeometry::Place(int absoluteIndex) const {
  return absoluteIndex >= 0 && absoluteIndex < static_cast<int>(FPlaces.size())
             ? FPlaces[static_cast<std::size_t>(absoluteIndex)]
             : TdxHeaderColumnPlace{};
}

int TdxHeaderGeometry::VisibleIndexOf(int absoluteIndex) const {
  return absoluteIndex >= 0 && absoluteIndex < static_cast<int>(FVisibleIndexOf.size())
             ? FVisibleIndexOf[static_cast<std::size_t>(absoluteIndex)]
             : -1;
}
