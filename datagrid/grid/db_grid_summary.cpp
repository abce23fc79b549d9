// The grid's totals: the footer row under all records, each group row's
// own total and the items of its summary group (in the group row's text or
// in the row footer under the group), made while records load or again
// from the nodes after a regroup.

#include <algorithm>
#include <array>

#include "datagrid/grid/db_grid.h"
#include "framework/core/text/text.h"

namespace {

// Visits the group rows only (records never), each before its children,
// in tree order: a million records cost nothing here.
template <class F>
void VisitGroupRows(const TCustomdxDBGrid& grid, F&& visit) {
  const int levels = grid.GroupColumnCount();
  if (levels == 0) return;
  // Group rows are visited in tree order without recursion. Children go onto the stack last-first,
  // so the first child is popped first. For example, top-level nodes A and B are pushed as B then
  // A. A is visited first, and its children are visited before B.
  std::vector<TdxTreeListNode*> stack;
  for (int i = grid.Count() - 1; i >= 0; --i) stack.push_back(grid.Items(i));
  while (!stack.empty()) {
    TdxTreeListNode* node = stack.back();
    stack.pop_back();
    // A node with no children, or one at or below the record level (Level() >= levels), is not a
    // group row. It is skipped and its subtree is never entered.
    if (node->Count() == 0 || node->Level() >= levels) continue;
    visit(node);
    // The children of the deepest group level are records, so they are never pushed. With two
    // group columns, level-1 rows are visited but their records never enter the stack.
    if (node->Level() < levels - 1)
      for (int i = node->Count() - 1; i >= 0; --i) stack.push_back(node->Items(i));
  }
}

// The cells of count records from the given ones, or from the grid's
// top-level nodes from start; out does not alias the grid, so the list's
// bounds are read once.
void GatherCells(TdxTreeListNode* const* records, std::size_t count, const TdxNodeCells** __restrict out) {
  // Fills out[0..count) with each record's cells, so out must hold count entries.
  for (std::size_t i = 0; i < count; ++i)
    out[i] = &static_cast<const TdxDBTreeListControlNode*>(records[i])->Cells();
}
void GatherCells(const TCustomdxDBGrid& grid, std::size_t start, std::size_t count,
                 const TdxNodeCells** __restrict out) {
  // Reads the top-level nodes start to start+count-1, so start+count must not pass Count().
  for (std::size_t i = 0; i < count; ++i)
    out[i] = &static_cast<const TdxDBTreeListControlNode*>(grid.Items(static_cast<int>(start + i)))->Cells();
}

}  // namespace

void TCustomdxDBGrid::SetSummarySeparator(const std::string& value) {
  // An unchanged separator causes no repaint.
  if (value == FSummarySeparator) return;
  FSummarySeparator = value;
  Invalidate();
}

int TCustomdxDBGrid::ColumnIndexOfField(const std::string& fieldName) const {
  // An empty name matches no column.
  if (fieldName.empty()) return -1;
  // Asked once per record and value while totalling: the answers of one
  // pass are kept (the binding empties the list).
  for (const auto& [name, index] : FFieldColumns)
    if (name == fieldName) return index;
  // The first column whose field name matches, ignoring case, wins. A miss (-1) is also kept in
  // the list, so a field no column shows is not searched for again in the same pass.
  int found = -1;
  for (int i = 0; i < ColumnCount() && found < 0; ++i)
    if (const TdxDBTreeListColumn* column = DBColumn(i); column != nullptr && AnsiSameText(column->FieldName(), fieldName))
      found = i;
  FFieldColumns.emplace_back(fieldName, found);
  return found;
}

// --- Binding ----------------------------------------------------------------------------------

void TCustomdxDBGrid::SummaryGroupsChanged() {
  // While loading, neither the layout nor the totals are redone from here.
  if (IsLoading()) return;
  LayoutChanged();
  SummarySettingsChanged();
}

void TCustomdxDBGrid::SummarySettingsChanged() {
  if (IsLoading() || IsDestroying()) return;
  // The mark stays set when SettleSummaries defers (locked, busy, refreshing), so a later
  // EndUpdate can settle it.
  FSummariesStale = true;
  SettleSummaries();
}

void TCustomdxDBGrid::ColumnsPlacedForSummaries() {
  if (IsLoading() || IsDestroying() || !FAllLoaded) return;
  // Slots are compared by column pointer against the order bound by BindFooterSummaries. A
  // different column count alone counts as moved.
  bool moved = FFooterColumns.size() != static_cast<std::size_t>(ColumnCount());
  for (std::size_t i = 0; !moved && i < FFooterColumns.size(); ++i)
    moved = FFooterColumns[i] != Columns(static_cast<int>(i));
  // Whatever totalled since the change (a refilter does) bound the footer
  // to the new places already, and totalled a field whose column went with
  // nothing: the nodes never held its numbers.
  if (!moved && !UnshownSummaryFieldMissing()) return;
  FSummariesStale = true;
  SettleSummaries();
}

// True when a total now needs a field that no column shows and whose numbers the records were not
// given at load.
bool TCustomdxDBGrid::UnshownSummaryFieldMissing() const {
  const std::vector<TField*> needed = UnshownSummaryFieldsNeeded();
  return std::any_of(needed.begin(), needed.end(), [&](const TField* field) {
    return std::find(FUnshownSummaryFields.begin(), FUnshownSummaryFields.end(), field) ==
           FUnshownSummaryFields.end();
  });
}

void TCustomdxDBGrid::SettleSummaries() {
  // Each early return here leaves the stale mark set, so a later call still settles the totals.
  if (!FSummariesStale || FSettlingSummaries || FRefreshing || IsBusy() || IsUpdateLocked() || IsLoading() ||
      IsDestroying())
    return;
  TDataSet* dataSet = DataSet();
  // With no active link, a dataset that is not open, another load mode or no completed load, there
  // is nothing to total from.
  if (!LinkActive() || dataSet == nullptr || !dataSet->Active() || !IsLoadAllMode() || !FAllLoaded) {
    // Nothing loaded: the next load totals under the new settings.
    FSummariesStale = false;
    return;
  }
  // In edit or insert state the totals stay stale and wait for browse state.
  if (dataSet->State() != dsBrowse) return;
  TRestoreOnExit<bool> settling(FSettlingSummaries);
  // Set before the refresh or recalculation below, which may lead back here; the early return
  // above then stops a second settle.
  FSettlingSummaries = true;
  FSummariesStale = false;
  // The field-to-column answers of the last pass may belong to another layout, so they are asked
  // again.
  FFieldColumns.clear();
  // The nodes hold no numbers for a newly needed unshown field, so every record is read again with
  // the top row and selection kept. Focus then follows the dataset's current record.
  if (UnshownSummaryFieldMissing()) {
    // The nodes hold no numbers of a field that a total reads now.
    RefreshKeepingView();
    FocusNodeOfCurrentRecord();
  } else {
    // Otherwise the totals are rebuilt from the nodes alone, without moving the dataset.
    RecalcSummaries(true);
  }
  Invalidate();
}

void TCustomdxDBGrid::BindFooterSummaries() {
  FFieldColumns.clear();
  // The footer plan depends on these bindings, so it is built again on next use.
  FFooterPlanReady = false;
  const auto count = static_cast<std::size_t>(ColumnCount());
  FFooterFields.assign(count, nullptr);
  FFooterTotals.assign(count, TdxSummaryAccumulator{});
  FFooterValues.assign(count, 0);
  FFooterColumns.assign(count, nullptr);
  // Records which column each slot was bound to; ColumnsPlacedForSummaries compares against this.
  for (std::size_t i = 0; i < count; ++i) FFooterColumns[i] = Columns(static_cast<int>(i));
  TDataSet* dataSet = LinkActive() ? DataSet() : nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const TdxDBTreeListColumn* column = DBColumn(static_cast<int>(i));
    if (column == nullptr || dataSet == nullptr) continue;
    // A column without its own footer field totals its displayed field.
    const std::string& name = column->SummaryFooterField().empty() ? column->FieldName() : column->SummaryFooterField();
    // A name the dataset lacks leaves the slot null. While loading, that slot then reads no number
    // and adds nothing.
    if (!name.empty()) FFooterFields[i] = dataSet->FindField(name);
  }
}

void TCustomdxDBGrid::BindGroupSummaries() {
  TDataSet* dataSet = LinkActive() ? DataSet() : nullptr;
  const auto levels = static_cast<std::size_t>(GroupColumnCount());
  FGroupSummaryFields.assign(levels, nullptr);
  FGroupSummaryGroups.assign(levels, nullptr);
  for (std::size_t k = 0; k < levels; ++k) {
    const TdxDBTreeListColumn* column = FGroupColumns[k];
    // A level's own total reads its named summary field. With no name the slot stays null, which
    // reads as 0 while loading.
    if (dataSet != nullptr && !column->SummaryField().empty())
      FGroupSummaryFields[k] = dataSet->FindField(column->SummaryField());
    // Without a group name, a column without its own summary type takes the default summary group,
    // and a column with a type takes none.
    if (column->SummaryGroupName().empty())
      FGroupSummaryGroups[k] = column->SummaryType() == cstNone ? FSummaryGroups->DefaultGroup() : nullptr;
    else
      FGroupSummaryGroups[k] = FSummaryGroups->FindByName(column->SummaryGroupName());
  }
  // Group rows drop their item totals before the items are rebound, so slots sized for an earlier
  // item count do not survive.
  if (FSummaryGroups->Count() > 0) {
    VisitGroupRows(*this, [](TdxTreeListNode* node) { static_cast<TdxDBGridNode*>(node)->ClearSummaryList(); });
    for (int g = 0; g < FSummaryGroups->Count(); ++g) {
      TdxDBGridSummaryItems& items = FSummaryGroups->Items(g)->SummaryItems();
      for (int i = 0; i < items.Count(); ++i) {
        TdxDBGridSummaryItem* item = items.Items(i);
        TField* field = nullptr;
        if (dataSet != nullptr) {
          // An item without its own field takes the field of the column whose name matches its
          // column name, ignoring case. Because the loop runs over every column, the last match
          // wins.
          std::string name = item->SummaryField();
          if (name.empty())
            for (int c = 0; c < ColumnCount(); ++c)
              if (const TdxDBTreeListColumn* column = DBColumn(c);
                  column != nullptr && AnsiSameText(column->Name(), item->ColumnName()))
                name = column->FieldName();
          if (!name.empty()) field = dataSet->FindField(name);
        }
        item->SetField(field);
      }
    }
  }
  // LoadAll and RecalcSummaries set the count again once the records are counted.
  FRecordCount = 0;
}

void TCustomdxDBGrid::RenameSummaryColumn(const std::string& oldName, const std::string& newName) {
  // Without summary groups there are no items to rename.
  if (!FSummaryGroups) return;
  for (int g = 0; g < FSummaryGroups->Count(); ++g) {
    TdxDBGridSummaryItems& items = FSummaryGroups->Items(g)->SummaryItems();
    // Items refer to columns by name, ignoring case, so a rename retargets every item that named
    // the old column.
    for (int i = 0; i < items.Count(); ++i)
      if (AnsiSameText(items.Items(i)->ColumnName(), oldName)) items.Items(i)->SetColumnName(newName);
  }
}

void TCustomdxDBGrid::BindUnshownSummaryFields() {
  // Each node's kept numbers are stored at the same indices as this list, so the list must not
  // change between loading and reading those numbers.
  FUnshownSummaryFields = UnshownSummaryFieldsNeeded();
  for (TField* field : FUnshownSummaryFields) WatchField(field);
}

std::vector<TField*> TCustomdxDBGrid::UnshownSummaryFieldsNeeded() const {
  std::vector<TField*> fields;
  TDataSet* dataSet = LinkActive() ? DataSet() : nullptr;
  if (dataSet == nullptr) return fields;
  // Every field a total may read, whether it totals now or only once its
  // column groups: a regrouping does not read the records again.
  const auto consider = [&](const std::string& name) {
    // A field shown by a column is read from the node's cells, so only fields no column shows are
    // kept. Each field is listed once, in the order first seen.
    if (name.empty() || ColumnIndexOfField(name) >= 0) return;
    TField* field = dataSet->FindField(name);
    if (field != nullptr && std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
  };
  for (int i = 0; i < ColumnCount(); ++i)
    if (const TdxDBTreeListColumn* column = DBColumn(i)) {
      consider(column->SummaryFooterField());
      consider(column->SummaryField());
    }
  for (int g = 0; g < FSummaryGroups->Count(); ++g) {
    const TdxDBGridSummaryItems& items = FSummaryGroups->Items(g)->SummaryItems();
    for (int i = 0; i < items.Count(); ++i) consider(items.Items(i)->SummaryField());
  }
  return fields;
}

void TCustomdxDBGrid::KeepUnshownSummaryNumbers(TdxDBTreeListControlNode& node) const {
  // With no unshown fields, records keep nothing.
  if (FUnshownSummaryFields.empty()) return;
  // Only grid nodes have slots for kept numbers.
  auto* leaf = dynamic_cast<TdxDBGridNode*>(&node);
  if (leaf == nullptr) return;
  // One slot per unshown field, index for index, read from the dataset's current record. A null
  // entry leaves its slot empty.
  std::vector<std::optional<long double>> numbers(FUnshownSummaryFields.size());
  for (std::size_t i = 0; i < numbers.size(); ++i)
    if (const TField* field = FUnshownSummaryFields[i]) numbers[i] = SummaryNumber(field->Value());
  leaf->SetSummaryFieldNumbers(std::move(numbers));
}

int TCustomdxDBGrid::UnshownSummaryField(const TField* field) const {
  // Returns the field's index in the unshown list, or -1 for a null or unlisted field.
  if (field == nullptr) return -1;
  const auto it = std::find(FUnshownSummaryFields.begin(), FUnshownSummaryFields.end(), field);
  return it == FUnshownSummaryFields.end() ? -1 : static_cast<int>(it - FUnshownSummaryFields.begin());
}

// When there is no grid node, a negative index or no slot, the result is 0, so the record still
// counts, as zero. A slot that was kept empty stays empty, and callers then skip the record.
std::optional<long double> TCustomdxDBGrid::UnshownSummaryNumber(const TdxTreeListNode* leaf, int index) const {
  const TdxDBGridNode* node = GridNode(leaf);
  const std::optional<long double>* number =
      node != nullptr && index >= 0 ? node->SummaryFieldNumber(static_cast<std::size_t>(index)) : nullptr;
  return number != nullptr ? *number : std::optional<long double>(0.0L);
}

// --- Accumulating -------------------------------------------------------------------------------

void TCustomdxDBGrid::AddFooterSummaries(TdxTreeListNode* leaf, bool loading) {
  TDataSet* dataSet = DataSet();
  // Every node of the grid is made by its node factory.
  const auto* node = static_cast<const TdxDBTreeListControlNode*>(leaf);
  // The plan is built only once per binding.
  PrepareFooterPlan();
  // Several totals of one field (a sum and an average of the same amount)
  // read and convert its value once per record.
  for (std::size_t p = 0; p < FFooterPlan.size(); ++p) {
    const TFooterPlan& plan = FFooterPlan[p];
    const TdxSummaryType type = plan.Column->SummaryFooterType();
    std::optional<long double>& value = FFooterNumbers[p];
    // Counts take 0 as their number and read no field.
    value = 0.0L;
    if (type != cstCount) {
      // A twin is an earlier plan entry whose number for this record is reused. While loading it
      // shares the dataset field, afterwards the source column. For a Sum and an Avg of one amount
      // field, the Avg copies the Sum's number instead of reading the field again.
      const int twin = loading ? plan.FieldTwin : plan.SourceTwin;
      if (twin >= 0) {
        value = FFooterNumbers[static_cast<std::size_t>(twin)];
      } else if (loading) {
        // While loading, the number is read from the current record's field.
        if (TField* field = FFooterFields[static_cast<std::size_t>(plan.Index)]) value = SummaryNumber(field->Value());
      } else if (plan.Source >= 0) {
        // After loading, the node's held number for that column is used. Failing that, the
        // column's value is converted.
        if (node == nullptr || !node->HeldSummaryNumber(plan.Source, value))
          value = SummaryNumber(GetNodeValue(leaf, plan.Source));
      } else if (plan.Unshown >= 0) {
        // For a field no column shows, the number kept on the leaf at load is used.
        value = UnshownSummaryNumber(leaf, plan.Unshown);
      }
    }
    // With no number, this total skips the record.
    if (!value) continue;
    long double v = *value;
    // The handler changes only v, its own copy. A twin that reads FFooterNumbers later still gets
    // the number as read.
    if (plan.Column->OnSummaryFooter && dataSet != nullptr) plan.Column->OnSummaryFooter(plan.Column, dataSet, v);
    AccumulateSummary(FFooterTotals[static_cast<std::size_t>(plan.Index)], type, v);
  }
}

void TCustomdxDBGrid::PrepareFooterPlan() {
  if (FFooterPlanReady) return;
  FFooterPlan.clear();
  // Bounded by both sizes, so a column added after binding gets no slot.
  const std::size_t count = std::min(FFooterTotals.size(), static_cast<std::size_t>(ColumnCount()));
  for (std::size_t i = 0; i < count; ++i) {
    TdxDBTreeListColumn* column = DBColumn(static_cast<int>(i));
    if (column == nullptr || column->SummaryFooterType() == cstNone) continue;
    const std::string& name =
        column->SummaryFooterField().empty() ? column->FieldName() : column->SummaryFooterField();
    // Source is the column that shows the footer's field, or -1 when no column does.
    TFooterPlan plan{column, static_cast<int>(i), ColumnIndexOfField(name)};
    // Only a field no column shows is looked up in the unshown list.
    if (plan.Source < 0) plan.Unshown = UnshownSummaryField(FFooterFields[i]);
    // Counts read nothing, so they lend no number; a handler may change
    // the number it is given, but only its own total's copy.
    for (std::size_t p = 0; p < FFooterPlan.size(); ++p) {
      const TFooterPlan& earlier = FFooterPlan[p];
      if (earlier.Column->SummaryFooterType() == cstCount) continue;
      if (plan.FieldTwin < 0 && FFooterFields[static_cast<std::size_t>(earlier.Index)] != nullptr &&
          FFooterFields[static_cast<std::size_t>(earlier.Index)] == FFooterFields[i])
        plan.FieldTwin = static_cast<int>(p);
      if (plan.SourceTwin < 0 && plan.Source >= 0 && earlier.Source == plan.Source)
        plan.SourceTwin = static_cast<int>(p);
    }
    FFooterPlan.push_back(plan);
  }
  // One number slot per plan entry, overwritten for each record.
  FFooterNumbers.assign(FFooterPlan.size(), std::nullopt);
  FFooterPlanReady = true;
}

void TCustomdxDBGrid::FoldFooterTotals(const std::vector<TdxTreeListNode*>* leaves) {
  PrepareFooterPlan();
  const std::size_t count = leaves != nullptr ? leaves->size() : static_cast<std::size_t>(Count());
  // Records are either the given leaves (grouped) or the top-level nodes.
  const auto leaf = [&](std::size_t i) { return leaves != nullptr ? (*leaves)[i] : Items(static_cast<int>(i)); };
  // The totals of one source column fold together in one pass over the
  // records.
  std::vector<int> sources;
  for (const TFooterPlan& plan : FFooterPlan) {
    const TdxSummaryType type = plan.Column->SummaryFooterType();
    TdxSummaryAccumulator& total = FFooterTotals[static_cast<std::size_t>(plan.Index)];
    // A total on an unshown field folds the numbers that were kept on the leaves. Empty slots are
    // skipped.
    if (type != cstCount && plan.Source < 0 && plan.Unshown >= 0) {
      // A field no column shows: the numbers its records kept.
      TdxSummaryFold fold;
      for (std::size_t i = 0; i < count; ++i)
        if (const std::optional<long double> value = UnshownSummaryNumber(leaf(i), plan.Unshown)) fold.Add(*value);
      fold.Finish(total, type);
      continue;
    }
    // Counts, and totals whose field is neither shown nor kept, add every record as 0 in one step.
    if (type == cstCount || plan.Source < 0) {
      // Every record counts with 0: the steps of count records at once.
      if (count == 0) continue;
      // For example, 300 records add 300 to the count.
      total.Count += static_cast<int>(count);
      if (!total.Assigned) {
        total.Value = 0;
        total.Assigned = true;
      } else if (type == cstSum || type == cstAvg) {
        total.Value += 0.0L;
      } else if ((type == cstMin && 0 < total.Value) || (type == cstMax && 0 > total.Value)) {
        total.Value = 0;
      }
      continue;
    }
    // Each distinct source column is folded only once, whatever number of totals read it.
    if (std::find(sources.begin(), sources.end(), plan.Source) == sources.end()) sources.push_back(plan.Source);
  }
  // A million records wait on memory, not on work: their numbers are read
  // a batch at a time, each batch with the cells of the records after it
  // that the read asks for ahead, and folded without a call each.
  constexpr std::size_t Batch = 512;
  constexpr std::size_t Ahead = TdxNodeCells::NumbersAhead;
  std::array<const TdxNodeCells*, Batch + Ahead> cells{};
  std::array<TdxCellNumber, Batch> numbers{};
  for (const int source : sources) {
    TdxSummaryFold fold;
    for (std::size_t start = 0; start < count; start += Batch) {
      // size records are folded per batch, while given also passes up to Ahead records after the
      // batch for reading ahead, clipped at the end. For example, with 600 records the first batch
      // has size 512 and given 512+Ahead, or 600 if that is fewer; the second has start 512, size
      // 88 and given 88.
      const std::size_t size = std::min(Batch, count - start);
      const std::size_t given = std::min(Batch + Ahead, count - start);
      if (leaves != nullptr)
        GatherCells(leaves->data() + start, given, cells.data());
      else
        GatherCells(*this, start, given, cells.data());
      TdxNodeCells::SummaryNumbers(cells.data(), size, given, source, numbers.data());
      // For a record whose number fold.Add asks for, this reads the node's held number for the
      // source column, or failing that converts its value.
      fold.Add(numbers.data(), size, [&](std::size_t i) {
        TdxTreeListNode* record = leaf(start + i);
        std::optional<long double> value;
        if (!static_cast<const TdxDBTreeListControlNode*>(record)->HeldSummaryNumber(source, value))
          value = SummaryNumber(GetNodeValue(record, source));
        return value;
      });
    }
    // Every non-count total of this source is finished from the single fold.
    for (const TFooterPlan& plan : FFooterPlan)
      if (plan.Source == source && plan.Column->SummaryFooterType() != cstCount)
        fold.Finish(FFooterTotals[static_cast<std::size_t>(plan.Index)], plan.Column->SummaryFooterType());
  }
}

// Lays out one flat vector of values per record. Each level gets an own slot when it has a summary
// type or an OnGroupSummary handler, then one slot per item of its summary group. For example,
// level 0 with its own total and 2 items, and level 1 with its own total only, give offsets 0 and
// 3 and a valueCount of 4.
std::vector<TCustomdxDBGrid::TSummaryLevel> TCustomdxDBGrid::SummaryLevels(int& valueCount) const {
  std::vector<TSummaryLevel> levels(static_cast<std::size_t>(GroupColumnCount()));
  valueCount = 0;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    TSummaryLevel& level = levels[k];
    level.Offset = valueCount;
    level.Own = FGroupColumns[k]->SummaryType() != cstNone || static_cast<bool>(OnGroupSummary);
    if (level.Own) ++valueCount;
    if (k < FGroupSummaryGroups.size()) level.Group = FGroupSummaryGroups[k];
    if (level.Group != nullptr) valueCount += level.Group->SummaryItems().Count();
  }
  return levels;
}

std::vector<std::optional<long double>> TCustomdxDBGrid::GroupSummaryValues(TdxTreeListNode* leaf, bool loading,
                                                                            const std::vector<TSummaryLevel>& levels,
                                                                            int valueCount) {
  std::vector<std::optional<long double>> values(static_cast<std::size_t>(valueCount));
  TDataSet* dataSet = DataSet();
  // The value of a field: the current record's while loading, else the
  // leaf's cell in the column bound to a field of that name.
  const auto read = [&](TField* field, const std::string& name) -> std::optional<long double> {
    // While loading, a level or item with no bound field reads 0.
    if (loading) return field != nullptr ? SummaryNumber(field->Value()) : std::optional<long double>(0.0L);
    // After loading, the value is read from the column showing the field. Failing that it is the
    // number kept for an unshown field, which is 0 when none was kept.
    const int index = ColumnIndexOfField(field != nullptr ? field->FieldName() : name);
    if (index >= 0) return SummaryNumber(GetNodeValue(leaf, index));
    return UnshownSummaryNumber(leaf, UnshownSummaryField(field));
  };
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const TSummaryLevel& level = levels[k];
    TdxDBTreeListColumn* column = FGroupColumns[k];
    auto slot = static_cast<std::size_t>(level.Offset);
    if (level.Own) {
      std::optional<long double> value = 0.0L;
      // Counts read nothing and keep 0.
      if (column->SummaryType() != cstCount) value = read(FGroupSummaryFields[k], column->SummaryField());
      // The column's handler may change the number before it is stored.
      if (value && column->OnSummary && dataSet != nullptr) column->OnSummary(column, dataSet, *value);
      values[slot++] = value;
    }
    if (level.Group == nullptr) continue;
    TdxDBGridSummaryItems& items = level.Group->SummaryItems();
    // The slot advances for every item, including cstNone ones, so the positions stay aligned with
    // the offsets from SummaryLevels.
    for (int i = 0; i < items.Count(); ++i, ++slot) {
      TdxDBGridSummaryItem* item = items.Items(i);
      std::optional<long double> value = 0.0L;
      // Items with no type and counts keep 0 without reading the record.
      if (item->SummaryType() != cstNone && item->SummaryType() != cstCount)
        value = read(item->Field(), item->SummaryField());
      if (value && item->OnSummary && dataSet != nullptr) item->OnSummary(column, dataSet, *value);
      values[slot] = value;
    }
  }
  return values;
}

void TCustomdxDBGrid::AddGroupSummaries(const std::vector<std::vector<std::optional<long double>>>* loaded) {
  int valueCount = 0;
  const std::vector<TSummaryLevel> levels = SummaryLevels(valueCount);
  // When no level totals anything, group rows are left untouched.
  if (valueCount == 0) return;
  TDataSet* dataSet = DataSet();
  std::vector<TdxTreeListNode*> leaves;
  const int deepest = GroupColumnCount() - 1;
  // The children of the deepest group rows are the records.
  VisitGroupRows(*this, [&](TdxTreeListNode* group) {
    if (group->Level() == deepest)
      for (int i = 0; i < group->Count(); ++i) leaves.push_back(group->Items(i));
  });
  for (TdxTreeListNode* node : leaves) {
    // A child that has children of its own is no record.
    if (node->Count() > 0) continue;
    auto* leaf = static_cast<TdxDBGridNode*>(node);
    const auto index = static_cast<std::size_t>(leaf->RecordIndex());
    std::vector<std::optional<long double>> computed;
    const std::vector<std::optional<long double>>* values = nullptr;
    // Values read at load are used when the record's index has a non-empty entry. LoadAll leaves
    // an empty entry for each record the filter hides, and a regroup passes none, so those values
    // are read from the node.
    if (loaded != nullptr && index < loaded->size() && !(*loaded)[index].empty()) {
      values = &(*loaded)[index];
    } else {
      computed = GroupSummaryValues(node, false, levels, valueCount);
      values = &computed;
    }
    // Each record's values are added to every group row above it, at the slots of that row's
    // level.
    for (TdxTreeListNode* up = node->Parent(); up != nullptr; up = up->Parent()) {
      const auto k = static_cast<std::size_t>(up->Level());
      // A level beyond the summary levels has no slots.
      if (k >= levels.size()) continue;
      auto* group = static_cast<TdxDBGridNode*>(up);
      const TSummaryLevel& level = levels[k];
      auto slot = static_cast<std::size_t>(level.Offset);
      if (level.Own) {
        std::optional<long double> value = (*values)[slot++];
        // The grid's handler is called once per group row and may change the value before that row
        // totals it.
        if (value && OnGroupSummary) OnGroupSummary(this, up, *value, dataSet);
        if (value) AccumulateSummary(group->Summary(), FGroupColumns[k]->SummaryType(), *value);
      }
      if (level.Group == nullptr) continue;
      const TdxDBGridSummaryItems& items = level.Group->SummaryItems();
      if (items.Count() == 0) continue;
      std::vector<TdxDBGridNode::TSummarySlot>& list = group->SummaryList();
      // The list is sized to the item count on first use for this row.
      if (list.size() != static_cast<std::size_t>(items.Count()))
        list.assign(static_cast<std::size_t>(items.Count()), TdxDBGridNode::TSummarySlot{});
      for (int i = 0; i < items.Count(); ++i, ++slot)
        if (const std::optional<long double>& value = (*values)[slot])
          AccumulateSummary(list[static_cast<std::size_t>(i)], items.Items(i)->SummaryType(), *value);
    }
  }
}

void TCustomdxDBGrid::FinishSummaries(bool footers) {
  // Records below each group row, through all lower levels; only group
  // rows are visited.
  std::vector<TdxTreeListNode*> groups;
  std::vector<int> records;
  // Returns the number of records under a node and notes each group row in tree order with its
  // total. For example, a level-0 row over two level-1 rows holding 3 and 4 records gets 7.
  const auto count = [&](auto& self, TdxTreeListNode* node) -> int {
    // A record, or anything at record level, counts as 1.
    if (node->Count() == 0 || node->Level() >= GroupColumnCount()) return 1;
    const std::size_t slot = groups.size();
    groups.push_back(node);
    records.push_back(0);
    int total = 0;
    // The children of the deepest group rows are all records and are counted without descending.
    if (node->Level() == GroupColumnCount() - 1)
      total = node->Count();
    else
      for (int i = 0; i < node->Count(); ++i) total += self(self, node->Items(i));
    records[slot] = total;
    return total;
  };
  if (GroupColumnCount() > 0)
    for (int i = 0; i < Count(); ++i) count(count, Items(i));
  for (std::size_t g = 0; g < groups.size(); ++g) {
    auto* group = static_cast<TdxDBGridNode*>(groups[g]);
    const auto k = static_cast<std::size_t>(group->Level());
    const TdxSummaryType type = FGroupColumns[k]->SummaryType();
    // Only counts and averages need the record count; other types are final as accumulated.
    if (type != cstNone && (type == cstCount || type == cstAvg)) {
      TdxSummaryAccumulator& own = group->Summary();
      own.Value = FinishSummary(own, type, records[g]);
    }
    const TdxDBGridSummaryGroup* summaryGroup = k < FGroupSummaryGroups.size() ? FGroupSummaryGroups[k] : nullptr;
    if (summaryGroup == nullptr || group->SummaryList().empty()) continue;
    std::vector<TdxDBGridNode::TSummarySlot>& list = group->SummaryList();
    const TdxDBGridSummaryItems& items = summaryGroup->SummaryItems();
    // The loop is bounded by the list too, in case the list is shorter than the items.
    for (int i = 0; i < items.Count() && static_cast<std::size_t>(i) < list.size(); ++i) {
      const TdxSummaryType itemType = items.Items(i)->SummaryType();
      if (itemType == cstCount || itemType == cstAvg)
        list[static_cast<std::size_t>(i)].Value = FinishSummary(list[static_cast<std::size_t>(i)], itemType, records[g]);
    }
  }
  for (std::size_t i = 0; footers && i < FFooterTotals.size(); ++i) {
    const TdxDBTreeListColumn* column = DBColumn(static_cast<int>(i));
    // Footers finish with FRecordCount, the records counted by the load or the last recalculation.
    FFooterValues[i] = column == nullptr ? 0 : FinishSummary(FFooterTotals[i], column->SummaryFooterType(), FRecordCount);
  }
  if (OnCalcSummary) OnCalcSummary(this);
}

void TCustomdxDBGrid::RecalcSummaries(bool footers) {
  // Totals move no row, unless group rows are ordered by them: only then
  // does the lock drop the visible order (a handler's own brackets still
  // drop it as they always do).
  const bool reorders = std::any_of(FGroupColumns.begin(), FGroupColumns.end(), [](const TdxDBTreeListColumn* column) {
    return column->SortBySummary() && column->Sorted() != csNone;
  });
  // The keep scope is in force only while the lock is taken, and is released right after.
  std::optional<TKeepVisibleOrderScope> keep;
  if (!reorders) keep.emplace(*this);
  TdxTreeListUpdateLock lock(*this);
  keep.reset();
  VisitGroupRows(*this, [](TdxTreeListNode* node) {
    auto* group = static_cast<TdxDBGridNode*>(node);
    // A row's own total is reset only when something was set.
    if (group->SummaryAssigned() || group->SummaryValue() != 0) group->Summary() = TdxDBGridNode::TSummarySlot{};
    group->ClearSummaryList();
  });
  // The footer state is saved before rebinding, so it can be restored when footers are not
  // recalculated.
  const std::vector<TdxSummaryAccumulator> totals = FFooterTotals;
  const std::vector<long double> values = FFooterValues;
  const std::vector<TField*> fields = FFooterFields;
  BindFooterSummaries();
  BindGroupSummaries();
  DoBeforeCalcSummary();
  int records = 0;
  // Footer work is done only when some footer slot is bound to a dataset field.
  const bool anyFooter = footers && std::any_of(FFooterFields.begin(), FFooterFields.end(),
                                                [](const TField* field) { return field != nullptr; });
  // Without groups the records are the top-level nodes themselves.
  std::vector<TdxTreeListNode*> leaves;
  const bool grouped = GroupColumnCount() > 0;
  if (!grouped) {
    records = Count();
  } else {
    const int deepest = GroupColumnCount() - 1;
    VisitGroupRows(*this, [&](TdxTreeListNode* node) {
      if (node->Level() != deepest) return;
      records += node->Count();
      if (anyFooter)
        for (int i = 0; i < node->Count(); ++i) leaves.push_back(node->Items(i));
    });
  }
  if (anyFooter && records > 0) {
    PrepareFooterPlan();
    // Footer handlers see the records one by one, every column in turn;
    // without any, the totals fold column by column.
    const bool handled = std::any_of(FFooterPlan.begin(), FFooterPlan.end(),
                                     [](const TFooterPlan& plan) { return static_cast<bool>(plan.Column->OnSummaryFooter); });
    // Handlers must see each record once, so the accumulation goes record by record.
    if (handled) {
      // When grouped, records equals leaves.size(), because both come from the deepest rows'
      // children and this branch needs anyFooter.
      for (int i = 0; i < records; ++i)
        AddFooterSummaries(grouped ? leaves[static_cast<std::size_t>(i)] : Items(i), false);
    } else {
      FoldFooterTotals(grouped ? &leaves : nullptr);
    }
  }
  FRecordCount = records;
  AddGroupSummaries(nullptr);
  // The saved footer state is restored only when the arrays still fit the current binding;
  // otherwise the newly bound zeros stay.
  if (!footers && totals.size() == FFooterTotals.size()) {
    FFooterTotals = totals;
    FFooterValues = values;
    FFooterFields = fields;
  }
  FinishSummaries(footers);
  SortGroupsBySummary();
  PropagateGroupKeys();
  lock.Close();
}

// --- Texts ------------------------------------------------------------------------------------------

long double TCustomdxDBGrid::FooterSummaryValue(int columnIndex) const {
  // An index out of range reads as 0.
  if (columnIndex < 0 || static_cast<std::size_t>(columnIndex) >= FFooterValues.size()) return 0;
  return FFooterValues[static_cast<std::size_t>(columnIndex)];
}

std::string TCustomdxDBGrid::FooterSummaryText(int columnIndex) const {
  const TdxDBTreeListColumn* column = DBColumn(columnIndex);
  if (column == nullptr || column->SummaryFooterType() == cstNone) return {};
  // The field decides the kind of value the text is formatted as; a missing slot gives null.
  const TField* field =
      static_cast<std::size_t>(columnIndex) < FFooterFields.size() ? FFooterFields[static_cast<std::size_t>(columnIndex)] : nullptr;
  const TdxSummaryType type = column->SummaryFooterType();
  return FormatSummaryValue(type, column->SummaryFooterFormat(), SummaryKind(type, field), ssFooter,
                            FooterSummaryValue(columnIndex));
}

std::string TCustomdxDBGrid::GroupSummaryText(const TdxTreeListNode* node) const {
  const auto* group = dynamic_cast<const TdxDBGridNode*>(node);
  if (group == nullptr) return {};
  const auto level = static_cast<std::size_t>(node->Level());
  if (level >= FGroupColumns.size()) return {};
  const TdxDBTreeListColumn* column = FGroupColumns[level];
  std::string text;
  // The row's own total comes first, followed by a space.
  if (column->SummaryType() != cstNone) {
    const TField* field = level < FGroupSummaryFields.size() ? FGroupSummaryFields[level] : nullptr;
    // Shown through a double: precision beyond it is dropped.
    const double shown = static_cast<double>(group->SummaryValue());
    text += FormatSummaryValue(column->SummaryType(), column->SummaryFormat(),
                               SummaryKind(column->SummaryType(), field), ssGroupRow, shown) +
            " ";
  }
  const TdxDBGridSummaryGroup* summaryGroup = level < FGroupSummaryGroups.size() ? FGroupSummaryGroups[level] : nullptr;
  // With no items, only the own total is shown.
  if (summaryGroup == nullptr || summaryGroup->SummaryItems().Count() == 0) return text;
  text += summaryGroup->BeginSummaryText();
  // The list is only read here.
  auto* mutableGroup = const_cast<TdxDBGridNode*>(group);
  const std::vector<TdxDBGridNode::TSummarySlot>& list = mutableGroup->SummaryList();
  const TdxDBGridSummaryItems& items = summaryGroup->SummaryItems();
  bool written = false;
  for (int i = 0; i < items.Count(); ++i) {
    const TdxDBGridSummaryItem* item = items.Items(i);
    // Items that name a column belong in the row footer, not the row text. Items beyond the list
    // (not yet totalled) are left out.
    if (!item->ColumnName().empty() || static_cast<std::size_t>(i) >= list.size()) continue;
    const TdxSummaryType type = item->SummaryType();
    // The separator goes only between written items. A cstNone item is appended without a
    // separator and does not count as written.
    if (type != cstNone && written) text += FSummarySeparator;
    text += FormatSummaryValue(type, item->SummaryFormat(), SummaryKind(type, item->Field()), ssGroupRow,
                               list[static_cast<std::size_t>(i)].Value);
    if (type != cstNone) written = true;
  }
  text += summaryGroup->EndSummaryText();
  return text;
}

std::string TCustomdxDBGrid::RowFooterText(const TdxTreeListNode* node, int columnIndex, int footerIndex) const {
  // The group level this footer row totals, or negative when there is none.
  const int level = GetRowFooterLevel(node, footerIndex);
  const TdxDBTreeListColumn* column = DBColumn(columnIndex);
  if (level < 0 || column == nullptr || static_cast<std::size_t>(level) >= FGroupSummaryGroups.size()) return {};
  const TdxDBGridSummaryGroup* summaryGroup = FGroupSummaryGroups[static_cast<std::size_t>(level)];
  if (summaryGroup == nullptr) return {};
  const TdxTreeListNode* up = node;
  while (up != nullptr && up->Level() > level) up = up->Parent();
  auto* group = const_cast<TdxDBGridNode*>(dynamic_cast<const TdxDBGridNode*>(up));
  if (group == nullptr) return {};
  const std::vector<TdxDBGridNode::TSummarySlot>& list = group->SummaryList();
  const TdxDBGridSummaryItems& items = summaryGroup->SummaryItems();
  for (int i = 0; i < items.Count(); ++i) {
    const TdxDBGridSummaryItem* item = items.Items(i);
    // The first item with a type whose column name matches this column, ignoring case, is shown.
    if (item->SummaryType() == cstNone || !AnsiSameText(item->ColumnName(), column->Name())) continue;
    // A row not yet totalled has a shorter list and shows nothing.
    if (static_cast<std::size_t>(i) >= list.size()) return {};
    return FormatSummaryValue(item->SummaryType(), item->SummaryFormat(), SummaryKind(item->SummaryType(), item->Field()),
                              ssFooter, list[static_cast<std::size_t>(i)].Value);
  }
  return {};
}

std::string TCustomdxDBGrid::GetFooterText(const TdxTreeListNode* node, int absoluteIndex, int footerIndex) const {
  // A negative footer index means the grid's footer under all records.
  if (footerIndex < 0) return FooterSummaryText(absoluteIndex);
  return RowFooterText(node, absoluteIndex, footerIndex);
}

bool TCustomdxDBGrid::IsLevelFooter(int level) const {
  if (level < 0 || static_cast<std::size_t>(level) >= FGroupSummaryGroups.size()) return false;
  const TdxDBGridSummaryGroup* group = FGroupSummaryGroups[static_cast<std::size_t>(level)];
  // A level has its own footer row only when its summary group has footer items.
  return group != nullptr && group->SummaryItems().HasFooterItems();
}
