/*
 * Keeps a dataset's fetched records in fixed-size slots carved from slab-allocated blocks, with
 * the text of string columns held apart in a TCacheStringStore row per physical record. Callers
 * use logical 1-based record numbers; until BuildMap runs (on the first swap, move or insert) they
 * equal physical slot numbers, and after it FRecordMap maps each position to a physical number,
 * while FHighRecord marks the highest physical number in use. ReadRecord and WriteRecord translate
 * between the dataset buffer, where string columns sit inline after RecordBufferOffset, and the
 * cache record, which holds only the bytes before the first string column followed by those after
 * the last. Old versions go either to a log of separate blocks and a second string store, sorted
 * by physical number, or, when versions are not kept, to one scratch buffer. The layout set by
 * SetStringColumn decides how many bytes sit before and after the texts in both directions.
 */
#include "dbaccess/cache/records_cache.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

#include "dbaccess/cache/records_cache_strings.h"
#include "dbaccess/util/string_collections.h"
#include "framework/core/text/sysutils.h"

namespace {

// Messages of the EMemManagerError raised for a bad size or layout and for a record number with no
// slot behind it.
const char* const IncompatibleSizes = "Incompatible Sizes";
const char* const CantRead = "Can't read Buffer.Incorrect RecordNo";
const char* const CantReadLog = "Can't read LogBuffer.Incorrect RecordNo";
const char* const CantWrite = "Can't write to Buffer.Incorrect RecordNo";

// Raised only from CheckInvariants, with the broken rule appended to a fixed prefix.
[[noreturn]] void Broken(const std::string& what) {
  throw EMemManagerError("Records cache invariant broken: " + what);
}

// String columns that a transfer can hold: every column inside the buffer,
// the non-empty ones in ascending order without overlap, the fixed part in
// front of the first one inside the cache record, and the blob references
// behind the last one inside the buffer.
bool StringLayoutFits(const std::vector<int>& offsets, const std::vector<int>& lengths, int recordSize,
                      int bufferSize) {
  // With no string columns the cache record is the buffer's bytes after the prefix, so there is no
  // layout to check.
  if (offsets.empty()) return true;
  const std::int64_t room = bufferSize - TRecordsCache::RecordBufferOffset;
  // The first column's offset is the count of bytes kept in front of the texts; a column not yet
  // described has offset 0, so there is no fixed part then.
  const int fixedBytes = offsets.front();
  if (fixedBytes > recordSize) return false;
  std::int64_t end = 0;
  for (std::size_t c = 0; c < offsets.size(); ++c) {
    // Lengths here are extents, so a counted column's two count bytes must fit inside the buffer
    // too.
    if (offsets[c] < 0 || lengths[c] < 0 || std::int64_t{offsets[c]} + lengths[c] > room) return false;
    if (lengths[c] == 0) continue;
    // Zero-length columns are skipped above, so an undescribed column (offset 0, length 0) never
    // counts as overlapping.
    if (offsets[c] < end) return false;
    end = std::int64_t{offsets[c]} + lengths[c];
  }
  // The buffer holds the fixed part, the texts, then the rest of the cache record behind the last
  // column. Example: record 20, first offset 8, last column at 20 with extent 8: tail 28 plus the
  // 12 remaining record bytes needs a room of at least 40.
  const std::int64_t tail = std::int64_t{offsets.back()} + lengths.back();
  return tail + (recordSize - fixedBytes) <= room;
}

// The two bytes after a counted column that hold its value's length.
constexpr int CountBytes = 2;

// Native byte order, read through memcpy since the count may sit at any alignment.
std::size_t LoadCount(const char* at) {
  std::uint16_t count;
  std::memcpy(&count, at, sizeof count);
  return count;
}

// Keeps the low 16 bits; callers pass a size already cut to the column length.
void StoreCount(char* at, std::size_t size) {
  const auto count = static_cast<std::uint16_t>(size);
  std::memcpy(at, &count, sizeof count);
}

// What each string column takes in a dataset buffer.
std::vector<int> StringExtents(const std::vector<int>& lengths, const std::vector<char>& counted) {
  // A counted column carries its two count bytes right after the text, so a counted column of 10
  // takes 12.
  std::vector<int> extents = lengths;
  for (std::size_t c = 0; c < extents.size() && c < counted.size(); ++c)
    if (counted[c]) extents[c] += CountBytes;
  return extents;
}

// Room for `size` elements, reserved ahead so that a failure comes before
// any change; capacity doubles, so appending one at a time stays linear.
template <class T>
void ReserveFor(std::vector<T>& v, std::size_t size) {
  // Reserves max(size, twice the capacity): a capacity of 8 asked for 9 elements becomes 16.
  if (size > v.capacity()) v.reserve(std::max(size, 2 * v.capacity()));
}

}  // namespace

// A record must fit in the dataset buffer behind the RecordBufferOffset prefix.
TRecordsCache::TRecordsCache(int bufferChunks, int bufferSize, int recordSize, int stringFieldCount) {
  if (recordSize < 1 || stringFieldCount < 0 ||
      std::int64_t{bufferSize} < std::int64_t{recordSize} + RecordBufferOffset)
    throw EMemManagerError(IncompatibleSizes);
  // A block holds bufferChunks records; a product too small, including a zero or negative chunk
  // count, becomes the next multiple of bufferSize strictly above MinBlockSize, e.g. 1000 with 300
  // gives 1200, and 900 with 300 also gives 1200.
  std::int64_t blockSize = std::int64_t{bufferChunks} * recordSize;
  if (blockSize < MinBlockSize) blockSize = MinBlockSize + bufferSize - (MinBlockSize % bufferSize);
  // The block must hold at least one record and its size must still fit an int.
  if (blockSize < recordSize || blockSize > std::numeric_limits<int>::max())
    throw EMemManagerError(IncompatibleSizes);
  FBlockSize = static_cast<int>(blockSize);
  // Main blocks are zeroed as they are handed out; log blocks are not, as each log slot is written
  // before it is read.
  FBlocks = TCacheBlocks(FBlockSize, true);
  FLogBlocks = TCacheBlocks(FBlockSize, false);
  FRecordSize = recordSize;
  // At least 1, as the block holds a record; slack shorter than a record at a block's end stays
  // unused.
  FRecordsPerBlock = FBlockSize / FRecordSize;
  FBufferSize = bufferSize;
  FStringFieldCount = stringFieldCount;
  // With no string columns the whole record is fixed bytes and transfers copy it in one piece;
  // with them the fixed part is 0 until SetStringColumn sets it.
  FFixedBytes = recordSize;
  if (stringFieldCount > 0) {
    FStringOffsets.assign(static_cast<std::size_t>(stringFieldCount), 0);
    FStringLengths.assign(static_cast<std::size_t>(stringFieldCount), 0);
    FStringCounted.assign(static_cast<std::size_t>(stringFieldCount), 0);
    FFixedBytes = 0;
    FStrings = std::make_unique<TCacheStringStore>(stringFieldCount);
  }
  // Holds one record in buffer layout: a saved old version, or what OldRecordBuffer returns.
  FScratchBuffer = std::make_unique<char[]>(static_cast<std::size_t>(bufferSize));
}

TRecordsCache::~TRecordsCache() = default;

// Hands out the next block of the current slab, allocating a new slab when it is used up.
void TCacheBlocks::Add() {
  // Room first, so that a failure leaves the list as it was.
  if (FBlocks.size() == FBlocks.capacity()) FBlocks.reserve(FBlocks.capacity() + 1000);
  if (FSlabLeft == 0) {
    // Doubling: a result of a few rows takes one block, a large one a few
    // dozen allocations.
    const std::size_t most = std::max<std::size_t>(1, CacheSlabBytes / FBlockSize);
    // Each new slab holds as many blocks as exist already, so the total doubles: slabs of 1, 1, 2,
    // 4 and 8 blocks give totals 1, 2, 4, 8 and 16, until a slab would pass CacheSlabBytes.
    const std::size_t blocks = std::clamp<std::size_t>(FBlocks.size(), 1, most);
    // A full-sized allocation is a kept slab, its tail shorter than a block.
    const std::size_t bytes =
        blocks == most && FBlockSize <= CacheSlabBytes ? CacheSlabBytes : blocks * FBlockSize;
    FSlabs.emplace_back(bytes);
    // FBytes counts whole slabs, including the unused tail of a capped one, for MemoryBytes.
    FBytes += bytes;
    FSlabBlocks = blocks;
    FSlabLeft = blocks;
  }
  // Blocks are taken from the slab front to back: with 4 blocks in the slab and 1 left, this is
  // the fourth.
  char* block = FSlabs.back().Data() + (FSlabBlocks - FSlabLeft) * FBlockSize;
  // Zeroed one block at a time, just ahead of the records written into it:
  // the memory is touched once, while it is in the processor's cache.
  if (FZeroFilled) std::memset(block, 0, FBlockSize);
  FBlocks.push_back(block);
  --FSlabLeft;
}

// Frees every slab; the next Add starts again with a one-block slab.
void TCacheBlocks::Clear() {
  FBlocks.clear();
  FSlabs.clear();
  FSlabBlocks = 0;
  FSlabLeft = 0;
  FBytes = 0;
}

int TRecordsCache::AddBlock() {
  FBlocks.Add();
  return BlockCount();
}

// Columns are 1-based here, unlike the 0-based columns of StringAt and the string setters; a
// number out of range is ignored without error.
void TRecordsCache::SetStringColumn(int column, int offset, int length, bool counted) {
  if (column < 1 || column > FStringFieldCount) return;
  if (length > TCacheStringStore::MaxTextLength) throw EMemManagerError(IncompatibleSizes);
  // The change is tried on copies and committed only once the layout check passes, so a rejected
  // column leaves the old layout.
  std::vector<int> offsets = FStringOffsets;
  std::vector<int> lengths = FStringLengths;
  std::vector<char> countedColumns = FStringCounted;
  const auto c = static_cast<std::size_t>(column - 1);
  offsets[c] = offset;
  lengths[c] = length;
  countedColumns[c] = counted ? 1 : 0;
  if (!StringLayoutFits(offsets, StringExtents(lengths, countedColumns), FRecordSize, FBufferSize))
    throw EMemManagerError(IncompatibleSizes);
  FStringOffsets = std::move(offsets);
  FStringLengths = std::move(lengths);
  FStringCounted = std::move(countedColumns);
  // The fixed part ends at the first column and the tail starts behind the last column and its
  // count bytes; StringLayoutFits keeps non-empty columns in ascending buffer order.
  FFixedBytes = FStringOffsets.front();
  FTailOffset = FStringOffsets.back() + FStringLengths.back() + (FStringCounted.back() ? CountBytes : 0);
}

// ---- Numbers and places -------------------------------------------------------

int TRecordsCache::PhysicalOf(int recordNo) const {
  // 0 marks no record; a mapped number comes from FRecordMap, otherwise the logical number is the
  // physical one.
  if (recordNo < 1 || recordNo > LogicalCount()) return 0;
  return FMapped ? FRecordMap[static_cast<std::size_t>(recordNo - 1)] : recordNo;
}

char* TRecordsCache::SlotAddress(const TCacheBlocks& blocks, int slot) const {
  // Slots are 1-based: with 4 records per block, slot 6 is in block 1, one record's size from its
  // start.
  const auto index = static_cast<std::size_t>(slot - 1);
  const auto perBlock = static_cast<std::size_t>(FRecordsPerBlock);
  return blocks[index / perBlock] + (index % perBlock) * static_cast<std::size_t>(FRecordSize);
}

// Adds blocks until their slots reach physicalNumber; the 64-bit product cannot overflow.
void TRecordsCache::EnsureBlocksFor(int physicalNumber) {
  while (std::int64_t{BlockCount()} * FRecordsPerBlock < physicalNumber) AddBlock();
}

void TRecordsCache::GrowStringRows(int rows) {
  // The string store keeps one row per physical number up to the highest; row p-1 belongs to
  // physical p.
  if (FStrings && FStrings->RowCount() < rows) FStrings->AddRows(rows - FStrings->RowCount());
}

// Takes a 0-based logical index and returns its physical number, or 0 when out of range.
int TRecordsCache::PhysicalNumber(int logicalIndex) const {
  if (logicalIndex < 0 || logicalIndex >= LogicalCount()) return 0;
  return PhysicalOf(logicalIndex + 1);
}

int TRecordsCache::LogicalIndex(int physicalNumber) const {
  // Physical number 0 is no record: it would address the slot in front of
  // the first block.
  if (physicalNumber < 1 || physicalNumber > FHighRecord) return -1;
  if (!FMapped) return physicalNumber - 1;
  const auto quick = static_cast<std::size_t>(physicalNumber - 1);
  // Fast path for an entry still at its original position; otherwise a linear search of the whole
  // map.
  if (quick < FRecordMap.size() && FRecordMap[quick] == physicalNumber) return physicalNumber - 1;
  const auto it = std::find(FRecordMap.begin(), FRecordMap.end(), physicalNumber);
  return it == FRecordMap.end() ? -1 : static_cast<int>(it - FRecordMap.begin());
}

bool TRecordsCache::IsValidRecord(int physicalNumber) const { return LogicalIndex(physicalNumber) >= 0; }

char* TRecordsCache::RecordPointer(int recordNo) {
  return const_cast<char*>(std::as_const(*this).RecordPointer(recordNo));
}

const char* TRecordsCache::RecordPointer(int recordNo) const {
  const int p = PhysicalOf(recordNo);
  // Null both for a number with no record and for one whose block does not exist.
  if (!p || (p - 1) / FRecordsPerBlock >= BlockCount()) return nullptr;
  return SlotAddress(FBlocks, p);
}

// Column is 0-based; a number with no record, no store or no row gives an empty view.
std::string_view TRecordsCache::StringAt(int column, int recordNo) const {
  const int p = PhysicalOf(recordNo);
  if (!p || !FStrings || column < 0 || column >= FStringFieldCount || p > FStrings->RowCount()) return {};
  // A text stored longer than its column reads cut, as a record read gives it.
  return FStrings->Get(p - 1, column)
      .substr(0, static_cast<std::size_t>(FStringLengths[static_cast<std::size_t>(column)]));
}

// ---- Transfers ------------------------------------------------------------------

namespace {

// Views of one row's texts, on the stack for the usual handful of columns.
class TTextViews {
 public:
  // Up to eight views live inside the object; more go to a heap vector sized once here.
  explicit TTextViews(int count) {
    if (count > Inline) FHeap.resize(static_cast<std::size_t>(count));
    FData = count > Inline ? FHeap.data() : FInline;
  }
  TTextViews(const TTextViews&) = delete;
  TTextViews& operator=(const TTextViews&) = delete;
  std::string_view* Data() { return FData; }
  std::string_view& operator[](int i) { return FData[i]; }

 private:
  static constexpr int Inline = 8;
  std::string_view FInline[Inline];
  std::vector<std::string_view> FHeap;
  std::string_view* FData;
};

}  // namespace

// Expands a cache record into buffer layout; row is the string-store row, physical number minus 1.
void TRecordsCache::CopyOut(const char* record, const TCacheStringStore* strings, int row,
                            char* buffer) const {
  char* out = buffer + RecordBufferOffset;
  if (!strings) {
    std::memcpy(out, record, static_cast<std::size_t>(FRecordSize));
    return;
  }
  // Fixed bytes first, then each text into its column, then the rest of the cache record at
  // FTailOffset.
  std::memcpy(out, record, static_cast<std::size_t>(FFixedBytes));
  TTextViews texts(FStringFieldCount);
  strings->GetRow(row, texts.Data());
  for (int c = 0; c < FStringFieldCount; ++c) {
    // The store holds each text with its length, so a text that fills its
    // column is copied whole and nothing is written behind the column.
    const auto length = static_cast<std::size_t>(FStringLengths[static_cast<std::size_t>(c)]);
    const std::size_t size = std::min(texts[c].size(), length);
    char* column = out + FStringOffsets[static_cast<std::size_t>(c)];
    if (size) std::memcpy(column, texts[c].data(), size);
    // Zero padding lets CopyIn find the end of an uncounted text: ab in a column of 5 becomes a, b
    // and three zeros.
    std::memset(column + size, 0, length - size);
    // The count goes into the two bytes right behind the column, where StringExtents reserves
    // them.
    if (FStringCounted[static_cast<std::size_t>(c)]) StoreCount(column + length, size);
  }
  std::memcpy(out + FTailOffset, record + FFixedBytes, static_cast<std::size_t>(FRecordSize - FFixedBytes));
}

// The reverse of CopyOut: texts go to the string store, the fixed and tail bytes to the cache
// record.
void TRecordsCache::CopyIn(char* record, TCacheStringStore* strings, int row, const char* buffer) {
  const char* in = buffer + RecordBufferOffset;
  if (!strings) {
    std::memcpy(record, in, static_cast<std::size_t>(FRecordSize));
    return;
  }
  TTextViews texts(FStringFieldCount);
  for (int c = 0; c < FStringFieldCount; ++c) {
    // Up to the first zero byte, but never past the column: a text that
    // fills its column has no terminator.
    const char* column = in + FStringOffsets[static_cast<std::size_t>(c)];
    const auto length = static_cast<std::size_t>(FStringLengths[static_cast<std::size_t>(c)]);
    if (FStringCounted[static_cast<std::size_t>(c)]) {
      // A counted column's stored count is trusted only up to the column length.
      texts[c] = {column, std::min(LoadCount(column + length), length)};
      continue;
    }
    const void* zero = length ? std::memchr(column, 0, length) : nullptr;
    // A column of 5 holding a, b, zero, x, y gives ab; five non-zero bytes give all five.
    texts[c] = {column, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - column) : length};
  }
  strings->SetRow(row, texts.Data());  // first: the only step that can fail
  std::memcpy(record, in, static_cast<std::size_t>(FFixedBytes));
  std::memcpy(record + FFixedBytes, in + FTailOffset, static_cast<std::size_t>(FRecordSize - FFixedBytes));
}

// Gives recordNo a physical slot, blocks and a string row, growing by as many records as needed
// when it lies beyond the end, and returns its slot.
char* TRecordsCache::PrepareRecord(int recordNo) {
  if (recordNo < 1) throw EMemManagerError(CantWrite);
  if (FMapped) {
    const int count = static_cast<int>(FRecordMap.size());
    if (recordNo > count) {
      // New positions behind the map get fresh physical numbers.
      const int high = FHighRecord + (recordNo - count);
      // Capacity, blocks and rows come before any number changes, so a failure leaves the mapping
      // as it was and push_back below cannot reallocate.
      ReserveFor(FRecordMap, static_cast<std::size_t>(recordNo));
      EnsureBlocksFor(high);
      GrowStringRows(high);
      for (int p = FHighRecord + 1; p <= high; ++p) FRecordMap.push_back(p);
      FHighRecord = high;
    }
  } else if (recordNo > FHighRecord) {
    EnsureBlocksFor(recordNo);
    GrowStringRows(recordNo);
    FHighRecord = recordNo;
  }
  return SlotAddress(FBlocks, PhysicalOf(recordNo));
}

// Copies the current version into buffer layout; a number with no record or no block raises
// CantRead.
void TRecordsCache::ReadRecord(int recordNo, char* buffer) const {
  const int p = PhysicalOf(recordNo);
  if (!p || (p - 1) / FRecordsPerBlock >= BlockCount()) throw EMemManagerError(CantRead);
  CopyOut(SlotAddress(FBlocks, p), FStrings.get(), p - 1, buffer);
}

void TRecordsCache::WriteRecord(int recordNo, const char* buffer, bool prepare) {
  if (prepare) PrepareRecord(recordNo);
  // Without a map a record may be written anywhere inside the allocated
  // blocks; the high-water mark moves only once the write is known to fit.
  const int p = FMapped ? PhysicalOf(recordNo) : std::max(recordNo, 0);
  if (p < 1 || (p - 1) / FRecordsPerBlock >= BlockCount()) throw EMemManagerError(CantWrite);
  // Writing beyond the high-water mark inside allocated blocks makes every record up to p count,
  // each with a string row.
  if (p > FHighRecord) {
    GrowStringRows(p);
    FHighRecord = p;
  }
  char* record = SlotAddress(FBlocks, p);
  // A null buffer zeroes the slot's cache record; its string row is left as it is.
  if (!buffer) {
    std::memset(record, 0, static_cast<std::size_t>(FRecordSize));
    return;
  }
  CopyIn(record, FStrings.get(), p - 1, buffer);
}

// ---- Strings ----------------------------------------------------------------------

void TRecordsCache::CheckStringTarget(int column, int recordIndex, int& row) const {
  // Both indexes are 0-based: a column of the store, and a logical record index turned into the
  // string row of its physical number.
  if (column < 0 || column >= FStringFieldCount)
    throw EStringCollectionError("Can't write value to StrCollection. Bad X-Index (pFIBLists)");
  // A record that does not exist has no row in the store.
  const int p = PhysicalNumber(recordIndex);
  if (!p) throw EStringCollectionError("Can't write value to StrCollection. Bad Y-Index (pFIBLists)");
  row = p - 1;
}

// Fits a text for SetString: counted columns keep their bytes, cut to the column; other columns
// lose trailing bytes below 33 (blanks and control bytes) when the text was cut or ends in a
// blank.
std::string_view TRecordsCache::StoredText(int column, std::string_view text) const {
  const auto length = static_cast<std::size_t>(FStringLengths[static_cast<std::size_t>(column)]);
  // Bytes are kept as they are: a blank or a control byte at the end is data.
  if (FStringCounted[static_cast<std::size_t>(column)]) return text.substr(0, length);
  // Example of a cut: ab, three blanks, cd in a column of 5 becomes ab and three blanks, then ab.
  const auto trimRight = [](std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 33) s.remove_suffix(1);
    return s;
  };
  // A text longer than its column keeps only what the column can show: what
  // a read would cut anyway is never stored.
  if (text.size() > length) return trimRight(text.substr(0, length));
  // Only a trailing blank starts trimming, and then every trailing byte below 33 goes: ab, tab,
  // blank becomes ab, while ab followed by a tab is kept.
  if (!text.empty() && text.back() == ' ') return trimRight(text);
  return text;
}

// The text is fitted by StoredText before the store gets it.
void TRecordsCache::SetString(int column, int recordIndex, std::string_view text) {
  int row;
  CheckStringTarget(column, recordIndex, row);
  FStrings->Set(row, column, StoredText(column, text));
}

// Sets every column of a row at once, cut to each column's length but not trimmed; texts must hold
// one view per string column.
void TRecordsCache::SetStringRow(int recordIndex, const std::string_view* texts) {
  int row;
  // Column 0 only lets the record index be checked; a cache without string columns raises the
  // bad-X error here.
  CheckStringTarget(0, recordIndex, row);
  TTextViews bounded(FStringFieldCount);
  for (int c = 0; c < FStringFieldCount; ++c) {
    const auto length = static_cast<std::size_t>(FStringLengths[static_cast<std::size_t>(c)]);
    bounded[c] = texts[c].size() > length ? texts[c].substr(0, length) : texts[c];
  }
  FStrings->SetRow(row, bounded.Data());
}

// A negative length means the column's full length; null chars store an empty text.
void TRecordsCache::SetStringBuffer(int column, int recordIndex, bool trim, int length, const char* chars) {
  int row;
  CheckStringTarget(column, recordIndex, row);
  const auto columnLength = static_cast<std::size_t>(FStringLengths[static_cast<std::size_t>(column)]);
  std::size_t size = 0;
  const bool counted = FStringCounted[static_cast<std::size_t>(column)] != 0;
  if (!chars) {
    size = 0;
  } else if (counted) {
    // Counted and trimmed input take length bytes, at most the column; a negative length takes the
    // whole column.
    size = length < 0 ? columnLength : std::min(static_cast<std::size_t>(length), columnLength);
  } else if (trim) {
    size = length < 0 ? columnLength : std::min(static_cast<std::size_t>(length), columnLength);
    while (size > 0 && static_cast<unsigned char>(chars[size - 1]) < 33) --size;
  } else if (length < 0) {
    // No length and no trim: up to the first zero inside the column, so a, b, zero in a column of
    // 5 stores ab.
    const void* zero = columnLength ? std::memchr(chars, 0, columnLength) : nullptr;
    size = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - chars) : columnLength;
  } else {
    // A given length is taken as it is, zeros included, cut to the column.
    size = std::min(static_cast<std::size_t>(length), columnLength);
  }
  FStrings->Set(row, column, std::string_view(chars, size));
}

// ---- Old versions -------------------------------------------------------------------

std::vector<TRecordsCache::TLogEntry>::const_iterator TRecordsCache::FindLogEntry(int physicalNumber) const {
  // FLogEntries stays sorted by physical number, so a binary search finds an entry or the place it
  // belongs.
  return std::lower_bound(FLogEntries.begin(), FLogEntries.end(), physicalNumber,
                          [](const TLogEntry& e, int p) { return e.Physical < p; });
}

// Reads the logged version of a record, or its current version when it was never logged.
void TRecordsCache::ReadOldRecord(int recordNo, char* buffer) const {
  const int p = PhysicalOf(recordNo);
  if (!p) throw EMemManagerError(CantRead);
  const auto it = FindLogEntry(p);
  if (it == FLogEntries.end() || it->Physical != p) {
    ReadRecord(recordNo, buffer);
    return;
  }
  // Log strings use row slot-1, as the main store uses physical-1.
  if ((it->Slot - 1) / FRecordsPerBlock >= LogCount()) throw EMemManagerError(CantReadLog);
  CopyOut(SlotAddress(FLogBlocks, it->Slot), FLogStrings.get(), it->Slot - 1, buffer);
}

// Copies the current cache record and its string row into the log; a record logged already has its
// slot overwritten, so the log keeps its latest copy.
void TRecordsCache::LogOldRecord(int recordNo) {
  const char* record = RecordPointer(recordNo);
  if (!record) throw EMemManagerError(CantRead);
  const int p = PhysicalOf(recordNo);
  const auto it = FindLogEntry(p);
  const auto place = it - FLogEntries.begin();
  int slot;
  if (it != FLogEntries.end() && it->Physical == p) {
    slot = it->Slot;
  } else {
    // Slots are handed out in the order records are first logged, and a
    // record keeps its slot until the log is cleared.
    slot = FLogSlots + 1;
    // Everything that can fail (entry capacity, log blocks, log string rows) comes before the
    // entry is inserted and FLogSlots moves.
    ReserveFor(FLogEntries, FLogEntries.size() + 1);
    // A log slot is written whole before it is ever read.
    while (std::int64_t{LogCount()} * FRecordsPerBlock < slot) FLogBlocks.Add();
    if (FStrings) {
      if (!FLogStrings) FLogStrings = std::make_unique<TCacheStringStore>(FStringFieldCount);
      // Grows the log string store so that it has a row for the new slot.
      FLogStrings->AddRows(slot - FLogStrings->RowCount());
    }
    // Inserted at the lower_bound place to keep the order FindLogEntry relies on.
    FLogEntries.insert(FLogEntries.begin() + place, {p, slot});
    FLogSlots = slot;
  }
  std::memcpy(SlotAddress(FLogBlocks, slot), record, static_cast<std::size_t>(FRecordSize));
  if (FStrings) FLogStrings->CopyRow(slot - 1, *FStrings, p - 1);
}

// Frees the log memory and forgets every entry; slot numbers start again at 1.
void TRecordsCache::ClearLog() {
  FLogBlocks.Clear();
  FLogEntries.clear();
  FLogSlots = 0;
  if (FLogStrings) FLogStrings->Clear();
}

// With kept versions, loads the old version into the scratch buffer; without, returns the scratch
// buffer as SaveOldRecord left it.
char* TRecordsCache::OldRecordBuffer(int recordNo) {
  if (FKeepOldVersions) ReadOldRecord(recordNo, FScratchBuffer.get());
  return FScratchBuffer.get();
}

// Called before a change: logs the record, or copies it into the scratch buffer, which holds one
// record and so replaces any earlier saved one.
void TRecordsCache::SaveOldRecord(int recordNo) {
  if (FKeepOldVersions) {
    LogOldRecord(recordNo);
  } else {
    ReadRecord(recordNo, FScratchBuffer.get());
    FScratchPhysical = PhysicalOf(recordNo);
  }
}

void TRecordsCache::ReadOldVersion(int recordNo, char* buffer) const {
  if (FKeepOldVersions) {
    ReadOldRecord(recordNo, buffer);
    return;
  }
  const int p = PhysicalOf(recordNo);
  if (!p) throw EMemManagerError(CantRead);
  // The scratch buffer holds another record's saved version, or nothing:
  // a record never saved has only its current version.
  if (p != FScratchPhysical) {
    ReadRecord(recordNo, buffer);
    return;
  }
  // The whole buffer, prefix included, as ReadRecord filled it in SaveOldRecord.
  std::memcpy(buffer, FScratchBuffer.get(), static_cast<std::size_t>(FBufferSize));
}

// Counts allocated memory: whole slabs, vector capacities and string stores, not only what records
// use.
std::size_t TRecordsCache::MemoryBytes() const {
  std::size_t bytes = FBlocks.Bytes() + FLogBlocks.Bytes();
  bytes += static_cast<std::size_t>(FBufferSize);
  bytes += FRecordMap.capacity() * sizeof(int) + FLogEntries.capacity() * sizeof(TLogEntry);
  if (FStrings) bytes += FStrings->MemoryBytes();
  if (FLogStrings) bytes += FLogStrings->MemoryBytes();
  return bytes;
}

bool TRecordsCache::IsLogged(int recordNo) const {
  const int p = PhysicalOf(recordNo);
  if (!p) return false;
  const auto it = FindLogEntry(p);
  return it != FLogEntries.end() && it->Physical == p;
}

// Writes the old version over the current one without preparing; without kept versions that is the
// scratch buffer as it stands, so SaveOldRecord for this record comes first.
void TRecordsCache::RestoreRecord(int recordNo) { WriteRecord(recordNo, OldRecordBuffer(recordNo), false); }

// ---- Order --------------------------------------------------------------------------

void TRecordsCache::BuildMap() {
  // Builds the identity map 1 to FHighRecord; swaps, moves and inserts then rewrite the map and
  // never move record bytes.
  if (FMapped) return;
  FRecordMap.resize(static_cast<std::size_t>(FHighRecord));
  std::iota(FRecordMap.begin(), FRecordMap.end(), 1);
  FMapped = true;
}

// Indexes are 0-based logical positions.
void TRecordsCache::SwapRecords(int index1, int index2) {
  const int count = LogicalCount();
  if (index1 < 0 || index1 >= count || index2 < 0 || index2 >= count)
    throw EMemManagerError("Can't swap records.Incorrect RecordNo");
  BuildMap();
  std::swap(FRecordMap[static_cast<std::size_t>(index1)], FRecordMap[static_cast<std::size_t>(index2)]);
}

void TRecordsCache::MoveRecord(int from, int to) {
  const int count = LogicalCount();
  if (from < 0 || from >= count || to < 0 || to >= count)
    throw EMemManagerError("Can't move record.Incorrect RecordNo");
  if (from == to) return;
  BuildMap();
  // Example: map a, b, c, d; moving 1 to 3 gives a, c, d, b, and moving 3 to 1 gives a, d, b, c.
  const auto first = FRecordMap.begin();
  if (from < to) {
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else {
    std::rotate(first + to, first + from, first + from + 1);
  }
}

// index may equal LogicalCount to append; the new record takes the next physical number above
// FHighRecord.
void TRecordsCache::InsertRecord(int index) {
  if (index < 0 || index > LogicalCount()) throw EMemManagerError("Can't insert record.Incorrect RecordNo");
  BuildMap();
  const int p = FHighRecord + 1;
  ReserveFor(FRecordMap, FRecordMap.size() + 1);
  EnsureBlocksFor(p);
  // Only a cache with string columns has a string store to grow.
  GrowStringRows(p);
  // A physical number given back by DeleteRecord may come round again; its
  // string row went with it, its slot is cleared here.
  std::memset(SlotAddress(FBlocks, p), 0, static_cast<std::size_t>(FRecordSize));
  FRecordMap.insert(FRecordMap.begin() + index, p);
  FHighRecord = p;
}

// recordNo is 1-based and nothing happens without a map; a physical number below the highest stays
// out of use with its slot and string row, and only the highest one is given back.
void TRecordsCache::DeleteRecord(int recordNo) {
  if (!FMapped) return;
  const int p = PhysicalOf(recordNo);
  if (!p) throw EMemManagerError("Can't delete record.Incorrect RecordNo");
  FRecordMap.erase(FRecordMap.begin() + (recordNo - 1));
  // A logged version must not come back for another record that later gets
  // the same physical number.
  const auto it = FindLogEntry(p);
  if (it != FLogEntries.end() && it->Physical == p) FLogEntries.erase(it);
  // Example: with FHighRecord 9, deleting the record at physical 9 lowers it to 8 and drops the
  // last string row, so the next InsertRecord takes 9 again.
  if (p == FHighRecord) {
    --FHighRecord;
    if (FStrings) FStrings->RemoveLastRow();
  }
}

// ---- Invariants -------------------------------------------------------------------

void TRecordsCache::CheckInvariants() const {
  // Checks the rules the methods above keep, raising EMemManagerError at the first one broken.
  if (FRecordSize < 1 || FBlockSize < FRecordSize || FRecordsPerBlock != FBlockSize / FRecordSize)
    Broken("block geometry");
  if (FBufferSize < FRecordSize + RecordBufferOffset) Broken("record larger than the buffer");
  if (!FScratchBuffer) Broken("no scratch buffer");
  if (FHighRecord < 0) Broken("negative high record");
  if (std::int64_t{BlockCount()} * FRecordsPerBlock < FHighRecord) Broken("a record without its block");
  for (int b = 0; b < BlockCount(); ++b)
    if (!FBlocks[static_cast<std::size_t>(b)]) Broken("a missing block");

  if (FMapped) {
    if (static_cast<int>(FRecordMap.size()) > FHighRecord) Broken("map longer than the records");
    // Every mapped number lies in 1 to FHighRecord and appears once; numbers may be missing after
    // a delete.
    std::vector<bool> seen(static_cast<std::size_t>(FHighRecord) + 1);
    for (const int p : FRecordMap) {
      if (p < 1 || p > FHighRecord) Broken(Format("map entry %d out of range", p));
      if (seen[static_cast<std::size_t>(p)]) Broken(Format("physical number %d mapped twice", p));
      seen[static_cast<std::size_t>(p)] = true;
    }
  } else if (!FRecordMap.empty()) {
    Broken("map entries without a map");
  }

  if (static_cast<int>(FStringOffsets.size()) != FStringFieldCount ||
      static_cast<int>(FStringLengths.size()) != FStringFieldCount)
    Broken("string column arrays");
  if (static_cast<int>(FStringCounted.size()) != FStringFieldCount) Broken("string column arrays");
  if (!StringLayoutFits(FStringOffsets, StringExtents(FStringLengths, FStringCounted), FRecordSize, FBufferSize))
    Broken("string layout");
  // Each store has exactly one row per record or slot it serves, and no text longer than its
  // column.
  const auto checkStore = [&](const TCacheStringStore& store, int rows, const char* name) {
    store.CheckInvariants();
    if (store.RowCount() != rows)
      Broken(Format("%s has %d rows for %d records", name, store.RowCount(), rows));
    TTextViews texts(FStringFieldCount);
    for (int row = 0; row < rows; ++row) {
      store.GetRow(row, texts.Data());
      for (int c = 0; c < FStringFieldCount; ++c)
        if (static_cast<int>(texts[c].size()) > FStringLengths[static_cast<std::size_t>(c)])
          Broken(Format("%s row %d column %d longer than its column", name, row, c));
    }
  };
  if (FStringFieldCount == 0) {
    if (FStrings || FLogStrings) Broken("a string store without string columns");
  } else {
    if (!FStrings) Broken("string columns without a string store");
    // The main store is sized by FHighRecord, the log store by FLogSlots.
    checkStore(*FStrings, FHighRecord, "string store");
    if (FLogSlots > 0 && !FLogStrings) Broken("logged records without logged strings");
    if (FLogStrings) checkStore(*FLogStrings, FLogSlots, "log string store");
  }

  if (std::int64_t{LogCount()} * FRecordsPerBlock < FLogSlots) Broken("a log slot without its block");
  // Entries may be fewer than slots, since DeleteRecord drops an entry but not its slot.
  if (static_cast<int>(FLogEntries.size()) > FLogSlots) Broken("more log entries than slots");
  std::vector<bool> slots(static_cast<std::size_t>(FLogSlots) + 1);
  for (std::size_t i = 0; i < FLogEntries.size(); ++i) {
    const TLogEntry& e = FLogEntries[i];
    // Physical numbers strictly ascend, each a live record, with every slot in range and used
    // once.
    if (i > 0 && FLogEntries[i - 1].Physical >= e.Physical) Broken("log entries out of order");
    if (!IsValidRecord(e.Physical)) Broken(Format("log entry for physical number %d, no record", e.Physical));
    if (e.Slot < 1 || e.Slot > FLogSlots || slots[static_cast<std::size_t>(e.Slot)])
      Broken(Format("log slot %d out of range or shared", e.Slot));
    slots[static_cast<std::size_t>(e.Slot)] = true;
  }
}
