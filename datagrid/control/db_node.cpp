/*
 * Implements the node's value records on top of its packed cells, carries a column's removal or
 * move down through a node's whole subtree, and gives the grid node a part that is allocated only
 * when a group value, summary, bookmark or summary number is first stored. Reads of that part
 * return neutral values (a null variant, an empty bookmark, zero, nil) while it does not exist, so
 * callers need not test for it. Deleting a node's record is left to the control that owns the
 * node.
 */
#include "datagrid/control/db_node.h"

#include <algorithm>

#include "datagrid/control/db_tree_list_control.h"

TdxDBTreeListControlNode::TdxDBTreeListControlNode(TdxTreeListNodeOwner* owner) : TdxTreeListNode(owner) {}

TdxDBTreeListControlNode::~TdxDBTreeListControlNode() = default;

TdxDBNodeValue TdxDBTreeListControlNode::ValueRecord(int columnIndex) const {
  TdxDBNodeValue record;
  // A negative index or one past the stored texts gives a record with no flags and null values, as
  // the header promises.
  if (columnIndex < 0 || columnIndex >= TextCount()) return record;
  if (std::optional<Variant> value = FCells.Value(columnIndex)) {
    record.Flags |= TdxDBNodeValue::HasValue;
    record.Value = std::move(*value);
  }
  if (std::optional<Variant> key = FCells.LookupKey(columnIndex)) {
    record.Flags |= TdxDBNodeValue::HasLookupKey;
    record.LookupKey = std::move(*key);
  }
  return record;
}

void TdxDBTreeListControlNode::SetValueRecord(int columnIndex, TdxDBNodeValue value) {
  if (columnIndex < 0) return;
  const bool hasValue = (value.Flags & TdxDBNodeValue::HasValue) != 0;
  const bool hasKey = (value.Flags & TdxDBNodeValue::HasLookupKey) != 0;
  // A part whose flag is off is handed to the cells as nil rather than as its null variant.
  FCells.SetValue(columnIndex, hasValue ? &value.Value : nullptr);
  FCells.SetLookupKey(columnIndex, hasKey ? &value.LookupKey : nullptr);
}

void TdxDBTreeListControlNode::SetCell(int columnIndex, std::string_view text, TdxDBNodeValue value, bool keepValue) {
  if (columnIndex < 0) return;
  FCells.SetText(columnIndex, text);
  // Without keepValue the record is replaced by an empty one, so both parts go down as nil and
  // only the text stays.
  if (!keepValue) value = TdxDBNodeValue();
  SetValueRecord(columnIndex, std::move(value));
}

void TdxDBTreeListControlNode::DropColumn(int columnIndex) {
  FCells.DropColumn(columnIndex);
  // Children that are not data-aware nodes are skipped; the others recurse, so the whole subtree
  // changes in one call.
  for (int i = 0; i < Count(); ++i)
    if (auto* child = dynamic_cast<TdxDBTreeListControlNode*>(Items(i))) child->DropColumn(columnIndex);
}

void TdxDBTreeListControlNode::MoveColumn(int fromIndex, int toIndex) {
  FCells.MoveColumn(fromIndex, toIndex);
  for (int i = 0; i < Count(); ++i)
    if (auto* child = dynamic_cast<TdxDBTreeListControlNode*>(Items(i)))
      child->MoveColumn(fromIndex, toIndex);
}

TdxDBGridNode::TdxDBGridNode(TdxTreeListNodeOwner* owner) : TdxDBTreeListControlNode(owner) {}

TdxDBGridNode::TExtra& TdxDBGridNode::Extra() {
  // The extra part is made here on first need and then lives as long as the node.
  if (!FExtra) FExtra = std::make_unique<TExtra>();
  return *FExtra;
}

const Variant& TdxDBGridNode::GroupValue() const noexcept {
  // A static null lets the reference stay valid on a node that has no extra part.
  static const Variant null = Variant::Null();
  return FExtra ? FExtra->GroupValue : null;
}

void TdxDBGridNode::SetGroupValue(Variant value) {
  // Storing null on a node without the extra part allocates nothing, since reading it back gives
  // null anyway; bookmarks and summary numbers use the same rule below.
  if (!FExtra && value.IsNull()) return;
  Extra().GroupValue = std::move(value);
}

void TdxDBGridNode::ClearSummaryList() {
  if (!FExtra) return;
  FExtra->SummaryList.clear();
  // shrink_to_fit also hands back the vector's capacity, not just its elements.
  FExtra->SummaryList.shrink_to_fit();
}

const TBookmark& TdxDBGridNode::Bookmark() const noexcept {
  static const TBookmark none;
  return FExtra ? FExtra->Bookmark : none;
}

void TdxDBGridNode::SetBookmark(TBookmark bookmark) {
  if (!FExtra && bookmark.empty()) return;
  Extra().Bookmark = std::move(bookmark);
}

const std::optional<long double>* TdxDBGridNode::SummaryFieldNumber(std::size_t index) const noexcept {
  if (!FExtra || index >= FExtra->SummaryFieldNumbers.size()) return nullptr;
  return &FExtra->SummaryFieldNumbers[index];
}

void TdxDBGridNode::SetSummaryFieldNumbers(std::vector<std::optional<long double>> numbers) {
  if (!FExtra && numbers.empty()) return;
  Extra().SummaryFieldNumbers = std::move(numbers);
}

TdxDBGridNode::~TdxDBGridNode() = default;

void TdxDBGridNode::DeleteRecord() {
  // When the owner is not a data-aware control, nothing happens.
  if (auto* control = dynamic_cast<TCustomdxDBTreeListControl*>(Owner())) control->DeleteNodeRecord(this);
}
