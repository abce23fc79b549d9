/*
 * Stores each record node's cells either as one packed heap block or, while a build is open, as a
 * pooled TdxNodeCellsBuilder, both behind the single tagged word FBits. Reads go straight to the
 * block through TBlockView, or to the builder's cells. A change outside a build takes a builder,
 * unpacks the block into it, applies the change, packs a new block and frees the old one.
 * BeginBuild unpacks once and keeps the builder until EndBuild packs it. Encode and Decode turn
 * values into one kind byte and eight slot bytes, and FreeBlock releases what a block owns.
 */
#include "datagrid/control/node_cells.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/core/text/float_text.h"

// Empty, Null and arrays give nothing. A string gives a number only when TryStrToFloat accepts it.
// Ordinal types go through AsInt64, and anything else through AsDouble.
std::optional<long double> SummaryNumber(const Variant& value) {
  switch (value.VarType()) {
    case TVarType::Empty:
    case TVarType::Null:
    case TVarType::Array:
      return std::nullopt;
    case TVarType::String: {
      const std::string* text = value.StringPtr();
      double number = 0;
      if (text == nullptr || !TryStrToFloat(*text, number)) return std::nullopt;
      return number;
    }
    default:
      // The extended format holds every 64-bit integer; a double would
      // round those beyond 2^53.
      if (VarIsOrdinal(value)) return static_cast<long double>(value.AsInt64());
      // A conversion that AsDouble rejects with EVariantError reads as no number rather than being
      // passed on.
      try {
        return value.AsDouble();
      } catch (const EVariantError&) {
        return std::nullopt;
      }
  }
}

// The block, in order:
//   u16 count of texts, u16 count of value slots, u8 flags, u8 key kind,
//   u16 the key's column (key kind ColumnKey);
//   u8 kind of each column's kept value;
//   padding to 8 bytes;
//   u64 value slot of each column up to the last one that needs a slot;
//   u64 the key's slot (flag KeySlot), u64 the lookup keys' box (flag
//   Lookup);
//   the end offset in the arena of each text (and of the preview when there
//   is one), u16 each, u32 when the arena is wider than 64 KiB;
//   the arena: the texts, the preview, the texts of kept string values.
// The kinds and the slots come first, so that a pass over one column's
// numbers (totals) mostly finds kind and slot in the block's first line.
namespace {

// The order is part of the format: HasSlot takes kBoolean through kBoxed and IsNumberKind takes
// kBoolean through kDate as ranges, so a new kind must go where those ranges still hold. kNone
// marks a column with no kept value and kNull a kept Null, neither with a slot; kColumnKey appears
// only as the key kind in header byte 5.
enum TKind : std::uint8_t {
  kNone,
  kNull,
  kBoolean,
  kSmallInt,
  kInteger,
  kInt64,
  kCurrency,
  kByte,
  kWord,
  kLongWord,
  kDouble,
  kDate,
  kString,  // slot: arena offset << 32 | length
  kBoxed,   // slot: a Variant allocated on its own
  kColumnKey,
};

// Bits of header byte 4. fWide makes offset entries four bytes; fPreview adds one offset entry
// after the texts; fKeySlot and fLookup each add one eight-byte word after the slots, key first;
// fBoxed tells FreeBlock there is at least one Variant to delete.
enum TFlag : std::uint8_t {
  fWide = 1,
  fPreview = 2,
  fLookup = 4,
  fBoxed = 8,
  fKeySlot = 16,
};

constexpr std::size_t HeaderBytes = 8;
// Counts are stored in sixteen bits, so columns 0 to 65534 are accepted and a count never exceeds
// 65535.
constexpr int MaxColumns = 0xFFFF;

// A column's slot exists only when its kind is in this range and the column is below the block's
// slot count.
bool HasSlot(std::uint8_t kind) { return kind >= kBoolean && kind <= kBoxed; }
bool IsNumberKind(std::uint8_t kind) { return kind >= kBoolean && kind <= kDate; }

// memcpy lets a field be read or written at any byte offset of the block without an aligned
// access.
template <class T>
T Load(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
template <class T>
void Store(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// A view of a packed block.
struct TBlockView {
  // The block's first byte; every position below is an offset from it.
  const unsigned char* B;
  int Count;
  int Slots;
  std::uint8_t Flags;
  std::uint8_t KeyKind;
  // Count text ends, plus one when a preview is stored.
  int Offsets;  // entries of the offset table
  std::size_t Width;
  // Slots begin after the header and one kind byte per column, rounded up to 8: with 3 columns, (8
  // + 3 + 7) & ~7 = 16.
  std::size_t SlotsAt;

  explicit TBlockView(const unsigned char* block)
      : B(block),
        Count(Load<std::uint16_t>(block)),
        Slots(Load<std::uint16_t>(block + 2)),
        Flags(block[4]),
        KeyKind(block[5]),
        Offsets(Count + ((Flags & fPreview) != 0 ? 1 : 0)),
        Width((Flags & fWide) != 0 ? 4 : 2),
        SlotsAt((HeaderBytes + static_cast<std::size_t>(Count) + 7) & ~std::size_t{7}) {}

  // Columns beyond Count report kNone, so callers may ask about any nonnegative column.
  std::uint8_t Kind(int column) const { return column < Count ? B[HeaderBytes + column] : std::uint8_t{kNone}; }
  // No bound check: callers pass only a column whose kind has a slot, which is below Slots because
  // Pack sets the slot count past the last such column.
  std::uint64_t Slot(int column) const { return Load<std::uint64_t>(B + SlotsAt + 8 * column); }
  std::size_t ExtraAt() const { return SlotsAt + 8 * static_cast<std::size_t>(Slots); }
  // Meaningful only when fKeySlot is set.
  std::uint64_t KeySlot() const { return Load<std::uint64_t>(B + ExtraAt()); }
  // The lookup vector is owned by the block through this raw pointer and stays valid until
  // FreeBlock deletes it.
  std::vector<Variant>* Lookups() const {
    if ((Flags & fLookup) == 0) return nullptr;
    const std::size_t at = ExtraAt() + ((Flags & fKeySlot) != 0 ? 8 : 0);
    return reinterpret_cast<std::vector<Variant>*>(Load<std::uintptr_t>(B + at));
  }
  // Each of the two optional words adds 8 bytes before the offset table.
  std::size_t OffsetsAt() const {
    return ExtraAt() + ((Flags & fKeySlot) != 0 ? 8 : 0) + ((Flags & fLookup) != 0 ? 8 : 0);
  }
  const char* Arena() const {
    return reinterpret_cast<const char*>(B + OffsetsAt() + static_cast<std::size_t>(Offsets) * Width);
  }
  // Entries hold end offsets into the arena, so entry i spans from the end of entry i - 1 (or 0)
  // to its own end.
  std::size_t End(int entry) const {
    const unsigned char* at = B + OffsetsAt() + static_cast<std::size_t>(entry) * Width;
    return Width == 2 ? Load<std::uint16_t>(at) : Load<std::uint32_t>(at);
  }
  // Example: ends 3, 3, 8 give pieces of lengths 3, 0 and 5; an empty text costs only its offset
  // entry.
  std::string_view Piece(int entry) const {
    const std::size_t start = entry == 0 ? 0 : End(entry - 1);
    return {Arena() + start, End(entry) - start};
  }
  std::string_view Text(int column) const { return column < Count ? Piece(column) : std::string_view(); }
  std::string_view Preview() const { return (Flags & fPreview) != 0 ? Piece(Count) : std::string_view(); }
  Variant Decode(std::uint8_t kind, std::uint64_t slot) const;
  std::size_t Bytes() const;
};

// The inverse of Encode and of Pack's string and box slots; the slot bits are truncated back to
// each kind's width.
Variant TBlockView::Decode(std::uint8_t kind, std::uint64_t slot) const {
  switch (kind) {
    case kNull:
      return Variant::Null();
    case kBoolean:
      return Variant(slot != 0);
    case kSmallInt:
      return Variant(static_cast<std::int16_t>(slot));
    case kInteger:
      // Integer slots hold the value as AsInt64 gave it, sign-extended to 64 bits, so narrowing
      // recovers it.
      return Variant(static_cast<int>(static_cast<std::int64_t>(slot)));
    case kInt64:
      return Variant(static_cast<std::int64_t>(slot));
    case kCurrency:
      return Variant(TCurrency{static_cast<std::int64_t>(slot)});
    case kByte:
      return Variant::FromByte(static_cast<std::uint8_t>(slot));
    case kWord:
      return Variant::FromWord(static_cast<std::uint16_t>(slot));
    case kLongWord:
      return Variant::FromLongWord(static_cast<std::uint32_t>(slot));
    case kDouble:
      return Variant(std::bit_cast<double>(slot));
    case kDate:
      return Variant::FromDate(std::bit_cast<double>(slot));
    case kString:
      // A string slot holds the arena offset in its high 32 bits and the length in its low 32.
      return Variant(std::string_view(Arena() + (slot >> 32), slot & 0xFFFFFFFFU));
    case kBoxed:
      // The box stays owned by the block; the Variant returned is a copy of it.
      return *reinterpret_cast<const Variant*>(static_cast<std::uintptr_t>(slot));
    default:
      // kNone and kColumnKey decode to an Empty Variant; callers resolve kColumnKey before
      // calling.
      return Variant();
  }
}

// The block ends wherever its last byte lies: at the end of the last text or the preview, or at
// the end of any column's or the key's string value. Example: texts ending at arena offset 20 and
// a string at offset 20 of length 6 give the arena's start plus 26.
std::size_t TBlockView::Bytes() const {
  std::size_t bytes = reinterpret_cast<const unsigned char*>(Arena()) - B;
  if (Offsets > 0) bytes += End(Offsets - 1);
  for (int c = 0; c < Slots; ++c)
    if (Kind(c) == kString) bytes = std::max<std::size_t>(bytes, (Arena() - reinterpret_cast<const char*>(B)) + (Slot(c) >> 32) + (Slot(c) & 0xFFFFFFFFU));
  if ((Flags & fKeySlot) != 0 && KeyKind == kString)
    bytes = std::max<std::size_t>(bytes, (Arena() - reinterpret_cast<const char*>(B)) + (KeySlot() >> 32) + (KeySlot() & 0xFFFFFFFFU));
  return bytes;
}

// The compact form of a value with one: kind and slot bits.
bool Encode(const Variant& value, std::uint8_t& kind, std::uint64_t& slot) {
  // Cleared first, so kinds that carry no bits leave a zero slot. Returns false for values with no
  // compact form; Pack then stores them as a string in the arena or as a box.
  slot = 0;
  switch (value.VarType()) {
    // An Empty key is encoded as Null, so Key never decodes to Empty.
    case TVarType::Empty:
    case TVarType::Null:
      kind = kNull;
      return true;
    case TVarType::Boolean:
      kind = kBoolean;
      slot = value.AsBoolean() ? 1 : 0;
      return true;
    // The integer kinds share the AsInt64 read after the switch.
    case TVarType::SmallInt:
      kind = kSmallInt;
      break;
    case TVarType::Integer:
      kind = kInteger;
      break;
    case TVarType::Int64:
      kind = kInt64;
      break;
    case TVarType::Byte:
      kind = kByte;
      break;
    case TVarType::Word:
      kind = kWord;
      break;
    case TVarType::LongWord:
      kind = kLongWord;
      break;
    case TVarType::Currency:
      kind = kCurrency;
      // Currency keeps its raw 64-bit value, so it decodes without rounding.
      slot = static_cast<std::uint64_t>(value.AsCurrency().Value);
      return true;
    case TVarType::Double:
      kind = kDouble;
      // Doubles and dates keep their exact bit patterns, which also makes Pack's key match an
      // exact bit match.
      slot = std::bit_cast<std::uint64_t>(value.AsDouble());
      return true;
    case TVarType::Date:
      kind = kDate;
      slot = std::bit_cast<std::uint64_t>(value.AsDateTime());
      return true;
    default:
      return false;
  }
  // Signed and unsigned integer types all widen through AsInt64; Decode narrows them again by
  // kind.
  slot = static_cast<std::uint64_t>(value.AsInt64());
  return true;
}

// Accepts nullptr. Deletes the boxed column values and a boxed key only when fBoxed is set. It
// then deletes the lookup vector (a null pointer when there is none), and frees the block, which
// Pack allocated with malloc.
void FreeBlock(const unsigned char* block) noexcept {
  if (block == nullptr) return;
  const TBlockView view(block);
  if ((view.Flags & fBoxed) != 0) {
    for (int c = 0; c < view.Slots; ++c)
      if (view.Kind(c) == kBoxed) delete reinterpret_cast<Variant*>(static_cast<std::uintptr_t>(view.Slot(c)));
    if ((view.Flags & fKeySlot) != 0 && view.KeyKind == kBoxed)
      delete reinterpret_cast<Variant*>(static_cast<std::uintptr_t>(view.KeySlot()));
  }
  delete view.Lookups();
  std::free(const_cast<unsigned char*>(block));
}

}  // namespace

// The cells of one node unpacked, while they change. Builders are kept for
// reuse, so a load of many records allocates only the blocks.
class TdxNodeCellsBuilder {
 public:
  // One column while unpacked. An Empty Value or Lookup means nothing is kept, which is why the
  // setters store an Empty input as Null.
  struct TCell {
    std::string Text;
    Variant Value;   // Empty: nothing kept
    Variant Lookup;  // Empty: none
  };

  // Reuses a builder from this thread's pool or allocates one; any leftover cells are cleared by
  // Unpack, which every caller runs first.
  static TdxNodeCellsBuilder* Take() {
    auto& pool = Pool();
    if (pool.empty()) return new TdxNodeCellsBuilder;
    TdxNodeCellsBuilder* builder = pool.back().release();
    pool.pop_back();
    return builder;
  }
  // noexcept so that it can run in destructors and catch blocks. It keeps at most four builders
  // per thread, and deletes the builder when the pool is full or growing the pool throws.
  static void Give(TdxNodeCellsBuilder* builder) noexcept {
    try {
      auto& pool = Pool();
      if (pool.size() < 4) {
        pool.emplace_back(builder);
        return;
      }
    } catch (...) {
    }
    delete builder;
  }

  // Resets only the first FCount cells; cells past FCount are already empty, an invariant that At
  // relies on when it grows the count into them. The strings keep their capacity for the next
  // record.
  void Clear() {
    for (int c = 0; c < FCount; ++c) {
      TCell& cell = FCells[static_cast<std::size_t>(c)];
      cell.Text.clear();
      cell.Value = Variant();
      cell.Lookup = Variant();
    }
    FCount = 0;
    FKey = Variant::Null();
    FPreview.clear();
  }

  int Count() const { return FCount; }
  // Read-only access; nullptr outside 0..Count-1, without growing the count.
  const TCell* Find(int column) const {
    return column >= 0 && column < FCount ? &FCells[static_cast<std::size_t>(column)] : nullptr;
  }
  // Grows the count up to column; nil for a column out of reach.
  TCell* At(int column) {
    // Only columns 0 to MaxColumns - 1, so the count fits its 16-bit header field.
    if (column < 0 || column >= MaxColumns) return nullptr;
    if (column >= FCount) {
      // The vector only grows; the cells between the old count and column are already empty, so
      // they become empty texts with nothing kept.
      if (FCells.size() <= static_cast<std::size_t>(column)) FCells.resize(static_cast<std::size_t>(column) + 1);
      FCount = column + 1;
    }
    return &FCells[static_cast<std::size_t>(column)];
  }
  // Bubbles the dropped cell to the end by swaps and empties it there, keeping the cells past
  // FCount empty.
  void Drop(int column) {
    if (column < 0 || column >= FCount) return;
    for (int c = column; c + 1 < FCount; ++c)
      std::swap(FCells[static_cast<std::size_t>(c)], FCells[static_cast<std::size_t>(c) + 1]);
    TCell& last = FCells[static_cast<std::size_t>(FCount) - 1];
    last.Text.clear();
    last.Value = Variant();
    last.Lookup = Variant();
    --FCount;
  }
  void Move(int from, int to) {
    // The larger place is grown into first, so both iterators fall inside the count; a move to or
    // from a place past the count grows the count up to it.
    if (from == to || std::max(from, to) >= MaxColumns) return;
    At(std::max(from, to));
    // Example: on A B C D, a move from 1 to 3 gives A C D B, and a move from 3 to 1 gives A D B C.
    const auto first = FCells.begin();
    if (from < to)
      std::rotate(first + from, first + from + 1, first + to + 1);
    else
      std::rotate(first + to, first + from, first + from + 1);
  }
  // Mutable references for Change's lambdas and for SetKeyFromColumn; the key is kept as Null
  // rather than Empty.
  Variant& Key() { return FKey; }
  std::string& Preview() { return FPreview; }

  void Unpack(const unsigned char* block);
  unsigned char* Pack() const;

 private:
  // thread_local, so Take and Give need no locking and a pooled builder stays on its thread.
  static std::vector<std::unique_ptr<TdxNodeCellsBuilder>>& Pool() {
    static thread_local std::vector<std::unique_ptr<TdxNodeCellsBuilder>> pool;
    return pool;
  }

  std::vector<TCell> FCells;
  // Cells in use; FCells may be longer, and its extra cells are empty.
  int FCount = 0;
  // Room the packing reuses from row to row.
  mutable std::vector<std::uint8_t> FKinds;
  // Scratch space for Pack, mutable so that a const Pack can reuse its capacity.
  mutable std::vector<std::uint64_t> FSlots;
  Variant FKey = Variant::Null();
  std::string FPreview;
};

// Rebuilds the cells from a block, or leaves them empty for nullptr. Texts, decoded values and
// lookup keys are copied out, so the block may be freed afterwards, as BeginBuild and Change do.
void TdxNodeCellsBuilder::Unpack(const unsigned char* block) {
  Clear();
  if (block == nullptr) return;
  const TBlockView view(block);
  // Grows to the block's count at once, so the loop can index the cells directly.
  if (view.Count > 0) At(view.Count - 1);
  const std::vector<Variant>* lookups = view.Lookups();
  for (int c = 0; c < view.Count; ++c) {
    TCell& cell = FCells[static_cast<std::size_t>(c)];
    cell.Text.assign(view.Text(c));
    const std::uint8_t kind = view.Kind(c);
    // kNull has no slot and decodes as Null; kNone leaves the cell's Value Empty.
    if (kind != kNone) cell.Value = view.Decode(kind, HasSlot(kind) ? view.Slot(c) : 0);
    if (lookups != nullptr && static_cast<std::size_t>(c) < lookups->size()) cell.Lookup = (*lookups)[static_cast<std::size_t>(c)];
  }
  // A key shared with a column has no slot of its own; header bytes 6 and 7 name the column whose
  // kind and slot it uses.
  if (view.KeyKind == kColumnKey)
    FKey = view.Decode(view.Kind(Load<std::uint16_t>(block + 6)), view.Slot(Load<std::uint16_t>(block + 6)));
  else
    FKey = view.Decode(view.KeyKind, (view.Flags & fKeySlot) != 0 ? view.KeySlot() : 0);
  FPreview.assign(view.Preview());
}

// Returns nullptr for a row with no columns, no preview and a Null key, so such a node holds no
// block. All sizes are worked out before one malloc, and the block is then written in layout
// order.
unsigned char* TdxNodeCellsBuilder::Pack() const {
  const bool preview = !FPreview.empty();
  if (FCount == 0 && !preview && FKey.IsNull()) return nullptr;
  // Kinds and slots of the columns, then of the key.
  std::vector<std::uint8_t>& kinds = FKinds;
  std::vector<std::uint64_t>& slots = FSlots;
  // Every column gets a kind byte, but only columns up to the last one with a slot get a slot
  // word.
  kinds.assign(static_cast<std::size_t>(FCount), kNone);
  slots.assign(static_cast<std::size_t>(FCount), 0);
  int slotCount = 0;
  std::size_t arena = 0;
  std::uint8_t flags = 0;
  bool lookup = false;
  for (int c = 0; c < FCount; ++c) {
    const TCell& cell = FCells[static_cast<std::size_t>(c)];
    arena += cell.Text.size();
    if (!cell.Lookup.IsEmpty()) lookup = true;
    // Nothing kept: the kind stays kNone and the column needs no slot.
    if (cell.Value.IsEmpty()) continue;
    std::uint8_t& kind = kinds[static_cast<std::size_t>(c)];
    // Strings go to the arena; other values without a compact form, such as arrays, are boxed.
    if (!Encode(cell.Value, kind, slots[static_cast<std::size_t>(c)]))
      kind = cell.Value.StringPtr() != nullptr ? kString : kBoxed;
    // Example: kinds kNone, kInteger, kNull give slotCount 2, since kNull takes no slot.
    if (HasSlot(kind)) slotCount = c + 1;
  }
  arena += FPreview.size();
  // Only texts and the preview are reached through the offset table, so only their total decides
  // the offset width. String values are found through 32-bit offsets in their slots.
  const std::size_t textBytes = arena;
  for (int c = 0; c < slotCount; ++c)
    if (kinds[static_cast<std::size_t>(c)] == kString) arena += FCells[static_cast<std::size_t>(c)].Value.StringPtr()->size();
  std::uint8_t keyKind = kNull;
  std::uint64_t keySlot = 0;
  int keyColumn = -1;
  if (!Encode(FKey, keyKind, keySlot)) keyKind = FKey.StringPtr() != nullptr ? kString : kBoxed;
  if (keyKind == kString) arena += FKey.StringPtr()->size();
  // Only numeric keys are matched, by kind and exact bits, against the kept values. The first
  // matching column wins, and the key then takes no slot or arena bytes of its own.
  if (IsNumberKind(keyKind)) {
    // The key field shown in a column: the key is that cell's value.
    for (int c = 0; c < slotCount && keyColumn < 0; ++c)
      if (kinds[static_cast<std::size_t>(c)] == keyKind && slots[static_cast<std::size_t>(c)] == keySlot) keyColumn = c;
  }
  if (keyColumn >= 0) keyKind = kColumnKey;
  // Null keys and column keys take no key slot.
  if (HasSlot(keyKind)) flags |= fKeySlot;
  // Example: texts totalling 70000 bytes set fWide and make each offset entry four bytes.
  if (textBytes > 0xFFFF) flags |= fWide;
  if (preview) flags |= fPreview;
  if (lookup) flags |= fLookup;
  const int offsets = FCount + (preview ? 1 : 0);
  const std::size_t width = (flags & fWide) != 0 ? 4 : 2;
  // These must match TBlockView's SlotsAt and OffsetsAt, which read the block with the same
  // formulas. Example: 3 columns, slotCount 2, and no key slot or lookup give slotsAt 16,
  // offsetsAt 32 and arenaAt 38.
  const std::size_t slotsAt = (HeaderBytes + static_cast<std::size_t>(FCount) + 7) & ~std::size_t{7};
  const std::size_t offsetsAt =
      slotsAt + 8 * static_cast<std::size_t>(slotCount) + ((flags & fKeySlot) != 0 ? 8 : 0) + (lookup ? 8 : 0);
  const std::size_t arenaAt = offsetsAt + static_cast<std::size_t>(offsets) * width;
  // malloc, to match the free in FreeBlock.
  auto* block = static_cast<unsigned char*>(std::malloc(arenaAt + arena));
  if (block == nullptr) throw std::bad_alloc();
  // What can still fail (the boxes) comes before the block is written.
  std::unique_ptr<std::vector<Variant>> lookups;
  // Until the block is complete, these unique_ptrs own the boxes and the lookup vector, so a throw
  // frees them along with the block.
  std::vector<std::unique_ptr<Variant>> boxes;
  try {
    if (lookup) {
      lookups = std::make_unique<std::vector<Variant>>(static_cast<std::size_t>(FCount));
      for (int c = 0; c < FCount; ++c) (*lookups)[static_cast<std::size_t>(c)] = FCells[static_cast<std::size_t>(c)].Lookup;
    }
    for (int c = 0; c < slotCount; ++c)
      if (kinds[static_cast<std::size_t>(c)] == kBoxed) {
        boxes.push_back(std::make_unique<Variant>(FCells[static_cast<std::size_t>(c)].Value));
        slots[static_cast<std::size_t>(c)] = reinterpret_cast<std::uintptr_t>(boxes.back().get());
      }
    if (keyKind == kBoxed) {
      boxes.push_back(std::make_unique<Variant>(FKey));
      keySlot = reinterpret_cast<std::uintptr_t>(boxes.back().get());
    }
  } catch (...) {
    // The block is still unwritten, so freeing it is enough; the caller's old block is untouched.
    std::free(block);
    throw;
  }
  // Tells FreeBlock whether any slot holds a box to delete.
  if (!boxes.empty()) flags |= fBoxed;
  Store<std::uint16_t>(block, static_cast<std::uint16_t>(FCount));
  Store<std::uint16_t>(block + 2, static_cast<std::uint16_t>(slotCount));
  block[4] = flags;
  block[5] = keyKind;
  Store<std::uint16_t>(block + 6, static_cast<std::uint16_t>(keyColumn < 0 ? 0 : keyColumn));
  if (FCount > 0) std::memcpy(block + HeaderBytes, kinds.data(), kinds.size());
  // Zeroes the padding between the kind bytes and the 8-aligned slots.
  std::memset(block + HeaderBytes + FCount, 0, slotsAt - HeaderBytes - static_cast<std::size_t>(FCount));
  // Texts, the preview, then the string values, each at its offset.
  char* text = reinterpret_cast<char*>(block + arenaAt);
  std::size_t at = 0;
  // Appends a piece at arena offset at; memcpy is skipped for an empty piece, whose data may be
  // null.
  const auto put = [&](std::string_view piece) {
    if (!piece.empty()) std::memcpy(text + at, piece.data(), piece.size());
    at += piece.size();
  };
  // Records the current arena offset as the entry's end, in the width chosen above.
  const auto end = [&](int entry) {
    unsigned char* slot = block + offsetsAt + static_cast<std::size_t>(entry) * width;
    if (width == 2)
      Store<std::uint16_t>(slot, static_cast<std::uint16_t>(at));
    else
      Store<std::uint32_t>(slot, static_cast<std::uint32_t>(at));
  };
  for (int c = 0; c < FCount; ++c) {
    put(FCells[static_cast<std::size_t>(c)].Text);
    end(c);
  }
  if (preview) {
    put(FPreview);
    end(FCount);
  }
  // String values follow the texts and the preview. Their offsets are known only now, so their
  // slots are filled here, before the slots are copied into the block.
  for (int c = 0; c < slotCount; ++c) {
    if (kinds[static_cast<std::size_t>(c)] != kString) continue;
    const std::string& value = *FCells[static_cast<std::size_t>(c)].Value.StringPtr();
    slots[static_cast<std::size_t>(c)] = (static_cast<std::uint64_t>(at) << 32) | value.size();
    put(value);
  }
  // A string key goes last in the arena.
  if (keyKind == kString) {
    keySlot = (static_cast<std::uint64_t>(at) << 32) | FKey.StringPtr()->size();
    put(*FKey.StringPtr());
  }
  if (slotCount > 0) std::memcpy(block + slotsAt, slots.data(), 8 * static_cast<std::size_t>(slotCount));
  std::size_t extra = slotsAt + 8 * static_cast<std::size_t>(slotCount);
  if ((flags & fKeySlot) != 0) {
    Store<std::uint64_t>(block + extra, keySlot);
    extra += 8;
  }
  // From here the block owns the lookup vector and the boxes; releasing the unique_ptrs hands that
  // ownership over, and FreeBlock later deletes them.
  if (lookup) Store<std::uintptr_t>(block + extra, reinterpret_cast<std::uintptr_t>(lookups.release()));
  for (auto& box : boxes) box.release();
  return block;
}

// --- TdxNodeCells -----------------------------------------------------------------------------

TdxNodeCells::~TdxNodeCells() {
  // An open build is dropped without packing, and its builder goes back to the pool.
  if (TdxNodeCellsBuilder* builder = Builder())
    TdxNodeCellsBuilder::Give(builder);
  else
    FreeBlock(Block());
}

// Inside a build, the change goes straight to the builder. Otherwise the old block stays in place
// until the new one is packed, so a throw from Unpack, the change or Pack leaves the node as it
// was and returns the builder.
template <class F>
void TdxNodeCells::Change(F&& change) {
  if (TdxNodeCellsBuilder* builder = Builder()) {
    change(*builder);
    return;
  }
  TdxNodeCellsBuilder* builder = TdxNodeCellsBuilder::Take();
  unsigned char* packed = nullptr;
  try {
    builder->Unpack(Block());
    change(*builder);
    packed = builder->Pack();
  } catch (...) {
    TdxNodeCellsBuilder::Give(builder);
    throw;
  }
  TdxNodeCellsBuilder::Give(builder);
  // The old block is freed only after Pack has succeeded; packed is nullptr for a row left with
  // nothing.
  FreeBlock(Block());
  FBits = reinterpret_cast<std::uintptr_t>(packed);
}

// A second BeginBuild during a build does nothing, so builds do not nest.
void TdxNodeCells::BeginBuild() {
  if (Building()) return;
  TdxNodeCellsBuilder* builder = TdxNodeCellsBuilder::Take();
  try {
    builder->Unpack(Block());
  } catch (...) {
    TdxNodeCellsBuilder::Give(builder);
    throw;
  }
  // Unpack has copied everything out, so the block can go; from here the builder holds the node's
  // state.
  FreeBlock(Block());
  // A builder comes from new, so its low bit is zero and BuildTag can mark FBits as a builder.
  FBits = reinterpret_cast<std::uintptr_t>(builder) | BuildTag;
}

void TdxNodeCells::EndBuild() noexcept {
  TdxNodeCellsBuilder* builder = Builder();
  if (builder == nullptr) return;
  unsigned char* packed = nullptr;
  try {
    packed = builder->Pack();
  } catch (...) {
    // Out of memory while packing: the row is left empty rather than torn.
  }
  // The builder returns to the pool whether or not packing succeeded.
  TdxNodeCellsBuilder::Give(builder);
  FBits = reinterpret_cast<std::uintptr_t>(packed);
}

int TdxNodeCells::Count() const noexcept {
  if (const TdxNodeCellsBuilder* builder = Builder()) return builder->Count();
  return FBits == 0 ? 0 : Load<std::uint16_t>(Block());
}

std::string_view TdxNodeCells::Text(int column) const noexcept {
  if (column < 0) return {};
  if (const TdxNodeCellsBuilder* builder = Builder()) {
    const auto* cell = builder->Find(column);
    return cell != nullptr ? std::string_view(cell->Text) : std::string_view();
  }
  return FBits == 0 ? std::string_view() : TBlockView(Block()).Text(column);
}

bool TdxNodeCells::HasValue(int column) const noexcept {
  if (column < 0) return false;
  if (const TdxNodeCellsBuilder* builder = Builder()) {
    const auto* cell = builder->Find(column);
    return cell != nullptr && !cell->Value.IsEmpty();
  }
  return FBits != 0 && TBlockView(Block()).Kind(column) != kNone;
}

// Takes the general path when there is no block or a build is open; otherwise it reads the kind
// and the text from a single view.
bool TdxNodeCells::PlainText(int column, std::string_view& text) const noexcept {
  if (column < 0) return false;
  if (FBits == 0 || Building()) {
    if (HasValue(column)) return false;
    text = Text(column);
    return true;
  }
  const TBlockView view(Block());
  if (view.Kind(column) != kNone) return false;
  text = view.Text(column);
  return true;
}

std::optional<Variant> TdxNodeCells::Value(int column) const {
  if (column < 0) return std::nullopt;
  if (const TdxNodeCellsBuilder* builder = Builder()) {
    const auto* cell = builder->Find(column);
    if (cell == nullptr || cell->Value.IsEmpty()) return std::nullopt;
    return cell->Value;
  }
  if (FBits == 0) return std::nullopt;
  const TBlockView view(Block());
  const std::uint8_t kind = view.Kind(column);
  if (kind == kNone) return std::nullopt;
  // Only kinds with a slot read one; kNull decodes as Null from a zero slot.
  return view.Decode(kind, HasSlot(kind) ? view.Slot(column) : 0);
}

// Mirrors ::SummaryNumber on the block. Integer kinds come exactly from the slot, and double and
// date bits are read as doubles, without a Variant; the other kinds are decoded and passed to
// ::SummaryNumber. Returns false only when nothing is kept.
bool TdxNodeCells::SummaryNumber(int column, std::optional<long double>& number) const {
  // Without a block, during a build, or for a negative column, Value decides.
  if (FBits == 0 || Building() || column < 0) {
    std::optional<Variant> value = Value(column);
    if (!value) return false;
    number = ::SummaryNumber(*value);
    return true;
  }
  const TBlockView view(Block());
  const std::uint8_t kind = view.Kind(column);
  switch (kind) {
    case kNone:
      return false;
    case kNull:
      number = std::nullopt;
      return true;
    case kSmallInt:
    case kInteger:
    case kInt64:
    case kByte:
    case kWord:
    case kLongWord:
      // Exact, as ::SummaryNumber reads an integer.
      number = static_cast<long double>(static_cast<std::int64_t>(view.Slot(column)));
      return true;
    case kDouble:
    case kDate:
      number = static_cast<long double>(std::bit_cast<double>(view.Slot(column)));
      return true;
    default:
      // Booleans, currency, strings and boxes go through a decoded Variant.
      number = ::SummaryNumber(view.Decode(kind, HasSlot(kind) ? view.Slot(column) : 0));
      return true;
  }
}

// Fills numbers[0..count-1]; cells[count..given-1] are only read for prefetching, so they must be
// valid pointers too. A record left as Other needs the caller's own read.
void TdxNodeCells::SummaryNumbers(const TdxNodeCells* const* cells, std::size_t count, std::size_t given,
                                  int column, TdxCellNumber* numbers) noexcept {
  // Each record waits on two reads, its cells' field and then their block.
  // Records loaded one after another mostly keep their blocks at one
  // distance from their fields, so the block of a record far ahead is
  // asked for at the distance the last record had, beside its field,
  // without waiting for the field; where that guess fails, the block is
  // asked for again from the field, which has come by then, nearer ahead.
  // The column's kind lies in the block's first line and its slot mostly
  // there too; where the slot lies is taken from the last record.
  constexpr std::size_t Far = NumbersAhead;
  // With NumbersAhead 64, the field of the record 64 ahead and a guess at its block are
  // prefetched, and the block of the record 16 ahead is prefetched from its field.
  constexpr std::size_t Near = NumbersAhead / 4;
  // Both start at zero, so the first guesses point at the cell object itself; each block read
  // updates them.
  std::uintptr_t distance = 0;
  std::uintptr_t slotAt = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + Far < given) {
      const auto far = reinterpret_cast<std::uintptr_t>(cells[i + Far]);
      __builtin_prefetch(reinterpret_cast<const void*>(far));
      __builtin_prefetch(reinterpret_cast<const void*>(far + distance));
      __builtin_prefetch(reinterpret_cast<const void*>(far + distance + slotAt));
    }
    if (i + Near < given) {
      // The tag bit is masked off, so the address is that of the block or the builder itself.
      const std::uintptr_t near = cells[i + Near]->FBits & ~BuildTag;
      if (near != 0) {
        __builtin_prefetch(reinterpret_cast<const void*>(near));
        __builtin_prefetch(reinterpret_cast<const void*>(near + slotAt));
      }
    }
    TdxCellNumber& number = numbers[i];
    // Set first, so every early exit and unmatched kind leaves Other.
    number.Kind = TdxCellNumber::Other;
    const std::uintptr_t bits = cells[i]->FBits;
    // Empty rows, open builds and negative columns stay Other.
    if (bits == 0 || (bits & BuildTag) != 0 || column < 0) continue;
    // The block's address minus the cell object's address, which is the guess for the next far
    // prefetch.
    distance = bits - reinterpret_cast<std::uintptr_t>(cells[i]);
    const TBlockView view(reinterpret_cast<const unsigned char*>(bits));
    // Where this column's slot lies in the block, for the next prefetches; kinds without a slot
    // never read it.
    slotAt = view.SlotsAt + 8 * static_cast<std::size_t>(column);
    const std::uint8_t kind = view.Kind(column);
    switch (kind) {
      case kNull:
        number.Kind = TdxCellNumber::Null;
        break;
      case kSmallInt:
      case kInteger:
      case kInt64:
      case kByte:
      case kWord:
      case kLongWord:
        number.Kind = TdxCellNumber::Integer;
        number.Whole = static_cast<std::int64_t>(view.Slot(column));
        break;
      case kDouble:
      case kDate:
        number.Kind = TdxCellNumber::Real;
        number.Fraction = std::bit_cast<double>(view.Slot(column));
        break;
      // Booleans, currency, strings, boxes and columns with nothing kept stay Other.
      default:
        break;
    }
  }
}

std::optional<Variant> TdxNodeCells::LookupKey(int column) const {
  if (column < 0) return std::nullopt;
  if (const TdxNodeCellsBuilder* builder = Builder()) {
    const auto* cell = builder->Find(column);
    if (cell == nullptr || cell->Lookup.IsEmpty()) return std::nullopt;
    return cell->Lookup;
  }
  if (FBits == 0) return std::nullopt;
  // Lookup keys exist only in the vector the block owns; a column past its size has none.
  const std::vector<Variant>* lookups = TBlockView(Block()).Lookups();
  if (lookups == nullptr || static_cast<std::size_t>(column) >= lookups->size() ||
      (*lookups)[static_cast<std::size_t>(column)].IsEmpty())
    return std::nullopt;
  return (*lookups)[static_cast<std::size_t>(column)];
}

// A build's key is returned as it stands, and a row with no block has a Null key.
Variant TdxNodeCells::Key() const {
  if (TdxNodeCellsBuilder* builder = Builder()) return builder->Key();
  if (FBits == 0) return Variant::Null();
  const TBlockView view(Block());
  // A column key reads that column's kind and slot; header bytes 6 and 7 hold the column.
  if (view.KeyKind == kColumnKey) {
    const int column = Load<std::uint16_t>(Block() + 6);
    return view.Decode(view.Kind(column), view.Slot(column));
  }
  return view.Decode(view.KeyKind, (view.Flags & fKeySlot) != 0 ? view.KeySlot() : 0);
}

std::string_view TdxNodeCells::Preview() const noexcept {
  if (TdxNodeCellsBuilder* builder = Builder()) return builder->Preview();
  return FBits == 0 ? std::string_view() : TBlockView(Block()).Preview();
}

std::size_t TdxNodeCells::BlockBytes() const noexcept {
  return FBits == 0 || Building() ? 0 : TBlockView(Block()).Bytes();
}

// At grows the count with empty texts up to the column, even when text is empty.
void TdxNodeCells::SetText(int column, std::string_view text) {
  if (column < 0 || column >= MaxColumns) return;
  Change([&](TdxNodeCellsBuilder& b) { b.At(column)->Text.assign(text); });
}

void TdxNodeCells::SetValue(int column, const Variant* value) {
  if (column < 0 || column >= MaxColumns) return;
  // Skips rewriting the block when nothing is kept and nothing would be; only a column past the
  // count gets added.
  if (value == nullptr && !HasValue(column)) {
    // Nothing kept stays nothing kept, but the column is there.
    if (column >= Count()) Change([&](TdxNodeCellsBuilder& b) { b.At(column); });
    return;
  }
  Change([&](TdxNodeCellsBuilder& b) {
    Variant& kept = b.At(column)->Value;
    // nullptr clears the value to Empty; an Empty input is stored as Null, so it still counts as
    // kept.
    if (value == nullptr)
      kept = Variant();
    else
      kept = value->IsEmpty() ? Variant::Null() : *value;
  });
}

// Same rules as SetValue, applied to the lookup key.
void TdxNodeCells::SetLookupKey(int column, const Variant* key) {
  if (column < 0 || column >= MaxColumns) return;
  if (key == nullptr && !LookupKey(column)) {
    if (column >= Count()) Change([&](TdxNodeCellsBuilder& b) { b.At(column); });
    return;
  }
  Change([&](TdxNodeCellsBuilder& b) {
    Variant& kept = b.At(column)->Lookup;
    if (key == nullptr)
      kept = Variant();
    else
      kept = key->IsEmpty() ? Variant::Null() : *key;
  });
}

// The key is never stored as Empty.
void TdxNodeCells::SetKey(const Variant& key) {
  Change([&](TdxNodeCellsBuilder& b) { b.Key() = key.IsEmpty() ? Variant::Null() : key; });
}

// During a build, the key is copied from the cell without packing. Otherwise SetKey packs, and
// Pack may then store the key as a column key again.
bool TdxNodeCells::SetKeyFromColumn(int column) {
  if (TdxNodeCellsBuilder* builder = Builder()) {
    const auto* cell = builder->Find(column);
    if (cell == nullptr || cell->Value.IsEmpty()) return false;
    builder->Key() = cell->Value;
    return true;
  }
  std::optional<Variant> value = Value(column);
  if (!value) return false;
  SetKey(*value);
  return true;
}

// Clearing a preview that is already absent rewrites nothing.
void TdxNodeCells::SetPreview(std::string_view text) {
  if (text.empty() && Preview().empty()) return;
  Change([&](TdxNodeCellsBuilder& b) { b.Preview().assign(text); });
}

void TdxNodeCells::DropColumn(int column) {
  if (column < 0 || column >= Count()) return;
  Change([&](TdxNodeCellsBuilder& b) { b.Drop(column); });
}

void TdxNodeCells::MoveColumn(int from, int to) {
  // Past the last cell kept, both places are empty.
  if (from < 0 || to < 0 || from == to || (from >= Count() && to >= Count())) return;
  Change([&](TdxNodeCellsBuilder& b) { b.Move(from, to); });
}
