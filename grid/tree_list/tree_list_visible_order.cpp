#include "grid/tree_list/tree_list_visible_order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

#include "grid/tree_list/tree_list_errors.h"
#include "grid/nodes/tree_list_node.h"
#include "grid/nodes/tree_list_node_owner.h"

namespace {

// Addresses of unrelated objects are ordered through std::less, which
// gives a total order where the built-in < does not promise one.
bool Before(const TdxTreeListNode* a, const TdxTreeListNode* b) noexcept {
  return std::less<const TdxTreeListNode*>()(a, b);
}

// Sorts entries by their node's address, digit by digit from the lowest
// of the bits in which the addresses differ: a few linear passes where a
// comparison sort of a million entries scattered over the heap costs tens
// of milliseconds.
template <class TEntry>
void SortByAddress(std::vector<TEntry>& entries) {
  if (entries.size() < 2) return;
  std::uintptr_t low = UINTPTR_MAX;
  std::uintptr_t high = 0;
  for (const TEntry& e : entries) {
    const auto a = reinterpret_cast<std::uintptr_t>(e.Node);
    low = std::min(low, a);
    high = std::max(high, a);
  }
  const std::uintptr_t span = high - low;
  int bits = 0;
  while (bits < 64 && (span >> bits) != 0) ++bits;
  constexpr int DigitBits = 11;
  constexpr std::size_t Digits = std::size_t{1} << DigitBits;
  std::vector<TEntry> other(entries.size());
  for (int shift = 0; shift < bits; shift += DigitBits) {
    std::array<std::size_t, Digits> count{};
    for (const TEntry& e : entries) ++count[((reinterpret_cast<std::uintptr_t>(e.Node) - low) >> shift) & (Digits - 1)];
    std::size_t at = 0;
    for (std::size_t& c : count) {
      const std::size_t n = c;
      c = at;
      at += n;
    }
    for (const TEntry& e : entries) other[count[((reinterpret_cast<std::uintptr_t>(e.Node) - low) >> shift) & (Digits - 1)]++] = e;
    entries.swap(other);
  }
}

}  // namespace

void TdxVisibleOrder::Drop() noexcept {
  FByPosition.clear();
  FByIdentity.clear();
  FIdentityBuilt = false;
  FScanBudget = 0;
  FBuilt = false;
}

void TdxVisibleOrder::Rebuild(const TdxTreeListNodeOwner& owner) {
  Drop();
  // The rows of one list of siblings, each followed by its expanded
  // subtree; a list is walked by index, so the nodes ahead are known
  // without reading the ones before them and are asked for early (a
  // million records lie scattered over the heap).
  struct TLevel {
    const TdxTreeListNode* Parent;
    int Next;
    int Count;
  };
  const auto item = [&owner](const TdxTreeListNode* parent, int index) {
    return parent != nullptr ? parent->Items(index) : owner.Items(index);
  };
  constexpr int Ahead = 16;
  FByPosition.reserve(static_cast<std::size_t>(owner.Count()));
  std::vector<TLevel> levels{{nullptr, 0, owner.Count()}};
  while (!levels.empty()) {
    TLevel& level = levels.back();
    if (level.Next == level.Count) {
      levels.pop_back();
      continue;
    }
    if (level.Next + Ahead < level.Count) item(level.Parent, level.Next + Ahead)->Prefetch();
    TdxTreeListNode* node = item(level.Parent, level.Next++);
    FByPosition.push_back(node);
    if (node->Expanded() && node->Count() > 0) levels.push_back({node, 0, node->Count()});
  }
  // Searching the rows linearly pays until it has read about what ordering
  // the addresses costs (a few passes over the rows).
  FScanBudget = 4 * FByPosition.size() + 64;
  FBuilt = true;
}

void TdxVisibleOrder::BuildIdentity() const {
  FByIdentity.clear();
  FByIdentity.reserve(FByPosition.size());
  for (int i = 0; i < Count(); ++i) FByIdentity.push_back({FByPosition[static_cast<std::size_t>(i)], i});
  // Nodes made one after another mostly lie in rising addresses: a few
  // rising runs are merged in linear passes instead of sorting a million
  // entries from scratch.
  const auto before = [](const TEntry& a, const TEntry& b) { return Before(a.Node, b.Node); };
  constexpr std::size_t MostRuns = 8;
  std::vector<std::size_t> runEnds;
  for (auto at = FByIdentity.begin(); at != FByIdentity.end() && runEnds.size() <= MostRuns;) {
    at = std::is_sorted_until(at, FByIdentity.end(), before);
    runEnds.push_back(static_cast<std::size_t>(at - FByIdentity.begin()));
  }
  if (runEnds.size() <= MostRuns) {
    for (std::size_t r = 1; r < runEnds.size(); ++r)
      std::inplace_merge(FByIdentity.begin(), FByIdentity.begin() + static_cast<std::ptrdiff_t>(runEnds[r - 1]),
                         FByIdentity.begin() + static_cast<std::ptrdiff_t>(runEnds[r]), before);
  } else {
    SortByAddress(FByIdentity);
  }
  FIdentityBuilt = true;
}

std::vector<TdxVisibleOrder::TEntry>::const_iterator TdxVisibleOrder::Find(
    const TdxTreeListNode* node) const noexcept {
  return std::lower_bound(
      FByIdentity.begin(), FByIdentity.end(), node,
      [](const TEntry& entry, const TdxTreeListNode* n) { return Before(entry.Node, n); });
}

int TdxVisibleOrder::IndexOf(const TdxTreeListNode* node) const noexcept {
  if (node == nullptr || !FBuilt) return -1;
  if (!FIdentityBuilt) {
    const std::size_t count = FByPosition.size();
    // Rows are mostly asked one after another (walking up from the last
    // row, from the row a position gave): the last row answered and its
    // neighbours first.
    for (std::size_t at = FHint > 0 ? FHint - 1 : 0; at < count && at <= FHint + 1; ++at)
      if (FByPosition[at] == node) {
        FHint = at;
        return static_cast<int>(at);
      }
    // Then from both ends at once: the rows asked for lie near the top or
    // near the bottom.
    std::size_t read = 0;
    std::size_t found = count;
    for (std::size_t front = 0, back = count; front < back; ++front) {
      if (FByPosition[front] == node) {
        found = front;
        break;
      }
      if (FByPosition[--back] == node) {
        found = back;
        break;
      }
      read += 2;
    }
    FScanBudget = read < FScanBudget ? FScanBudget - read : 0;
    if (found != count) {
      const int position = static_cast<int>(found);
      FHint = found;
      if (FScanBudget == 0) {
        try {
          BuildIdentity();
        } catch (...) {
          // Out of memory for the array: the searches stay linear.
          FByIdentity.clear();
          FIdentityBuilt = false;
        }
      }
      return position;
    }
    if (FScanBudget > 0) return -1;
    try {
      BuildIdentity();
    } catch (...) {
      FByIdentity.clear();
      FIdentityBuilt = false;
    }
    return -1;
  }
  auto it = Find(node);
  return it != FByIdentity.end() && it->Node == node ? it->Position : -1;
}

TdxTreeListNode* TdxVisibleOrder::NodeAt(int index) const noexcept {
  if (index < 0 || index >= Count()) return nullptr;
  FHint = static_cast<std::size_t>(index);
  return FByPosition[static_cast<std::size_t>(index)];
}

void TdxVisibleOrder::ShiftPositions(int from, int delta) noexcept {
  for (TEntry& entry : FByIdentity)
    if (entry.Position >= from) entry.Position += delta;
}

void TdxVisibleOrder::NodeAdded(TdxTreeListNode* node) {
  if (!FBuilt || node == nullptr || !node->IsVisible()) return;
  if (Contains(node) || (node->Expanded() && node->Count() > 0)) {
    Drop();
    return;
  }
  // The row goes before the first row after it that is not below it: its
  // next sibling's, or that of the nearest ancestor that has one. Those are
  // rows, since the node's ancestors are expanded.
  int position = Count();
  for (const TdxTreeListNode* n = node; n != nullptr; n = n->Parent()) {
    if (const TdxTreeListNode* sibling = n->GetNextSibling()) {
      position = IndexOf(sibling);
      break;
    }
  }
  if (position < 0) {
    Drop();
    return;
  }
  FByPosition.insert(FByPosition.begin() + position, node);
  if (!FIdentityBuilt) return;
  ShiftPositions(position, 1);
  FByIdentity.insert(Find(node), {node, position});
}

bool TdxVisibleOrder::NodeDeleted(const TdxTreeListNode* node) {
  if (!FBuilt || node == nullptr) return false;
  if (!FIdentityBuilt) {
    // The erase below moves the rows after it anyway: a linear search
    // costs no more.
    const auto found = std::find(FByPosition.begin(), FByPosition.end(), node);
    if (found == FByPosition.end()) return false;
    FByPosition.erase(found);
    return true;
  }
  auto it = Find(node);
  if (it == FByIdentity.end() || it->Node != node) return false;
  const int position = it->Position;
  FByIdentity.erase(it);
  FByPosition.erase(FByPosition.begin() + position);
  ShiftPositions(position + 1, -1);
  return true;
}

void TdxVisibleOrder::CheckInvariants(const TdxTreeListNodeOwner& owner) const {
  if (!FBuilt) {
    if (!FByPosition.empty() || !FByIdentity.empty())
      RaiseInvalidTreeListOperation("Visible order: a dropped order keeps rows");
    return;
  }
  if (FIdentityBuilt && FByIdentity.size() != FByPosition.size())
    RaiseInvalidTreeListOperation("Visible order: the two lists differ in length");
  if (!FIdentityBuilt && !FByIdentity.empty())
    RaiseInvalidTreeListOperation("Visible order: an identity list not made holds rows");
  // The rows are compared with the tree by address first, so a stale entry
  // is reported before it could be read.
  int index = 0;
  for (const TdxTreeListNode* node = owner.FirstNode(); node != nullptr;
       node = node->NextVisibleInTree(), ++index)
    if (index >= Count() || FByPosition[static_cast<std::size_t>(index)] != node)
      RaiseInvalidTreeListOperation("Visible order: the rows differ from the tree");
  if (index != Count()) RaiseInvalidTreeListOperation("Visible order: rows left over that the tree lacks");
  for (std::size_t i = 0; i < FByIdentity.size(); ++i) {
    const TEntry& entry = FByIdentity[i];
    if (i > 0 && !Before(FByIdentity[i - 1].Node, entry.Node))
      RaiseInvalidTreeListOperation("Visible order: the identity list is out of order");
    if (entry.Position < 0 || entry.Position >= Count() ||
        FByPosition[static_cast<std::size_t>(entry.Position)] != entry.Node)
      RaiseInvalidTreeListOperation("Visible order: a stored position is wrong");
  }
}
