/*
 * Tests TRecordsCache through dataset-shaped buffers: Buffer and Row turn a TRow into the byte
 * layout the cache is set up for and back again. MakeCache and Filled build a cache with two text
 * columns. Read, ReadOld and Write go through ReadRecord, ReadOldRecord and WriteRecord, so each
 * test compares whole rows. Record numbers given to ReadRecord, WriteRecord, PrepareRecord,
 * DeleteRecord and the old-version calls count from 1. SwapRecords, MoveRecord, InsertRecord,
 * PhysicalNumber and the record index of SetString count logical positions from 0. Tests call
 * Check after changes, and the last test replays seeded random operations against a plain
 * vector-and-map model.
 */
#include "dbaccess/cache/records_cache.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbaccess/cache/cache_memory.h"
#include "dbaccess/util/string_collections.h"
#include "tests/support/raised.h"

namespace {

// A dataset buffer of four columns, offsets counted from the status byte:
// 0 status, 1-4 null flags, 5 ID, 9 CODE (int32), 13 NAME (12 bytes) and
// 25 CITY (10 bytes) in the string store, 35 one blob reference; the buffer
// ends with three bytes of calculated fields.
constexpr int Header = TRecordsCache::RecordBufferOffset;
// Offsets count from the status byte, that is from Header in a full buffer. NAME ends where CITY
// starts (13 + 12 = 25), and CITY ends where the blob reference starts (25 + 10 = 35), so a full
// column is followed directly by the next column's bytes.
constexpr int NameOffset = 13, NameLength = 12;
constexpr int CityOffset = 25, CityLength = 10;
constexpr int BlobOffset = 35;
// The record size handed to the cache: 13 bytes of status, null flags, ID and CODE, plus the
// 4-byte blob reference; the 22 bytes of the two text columns are not counted.
constexpr int RecordSize = 13 + 4;           // without the string columns
// 39 bytes of columns up to the end of the blob reference, plus the three calculated-field bytes
// that a read must leave untouched.
constexpr int BufferSize = Header + 39 + 3;  // with the calculated fields

// A plain view of one buffer. Defaulted equality lets whole rows be compared, and TRow{} is what a
// zeroed record with empty texts reads as.
struct TRow {
  int Id = 0;
  int Code = 0;
  std::string Name;
  std::string City;
  int Blob = 0;
  char Status = 0;
  bool operator==(const TRow&) const = default;
};

// Lets gtest print the rows of a failed comparison field by field.
std::ostream& operator<<(std::ostream& os, const TRow& r) {
  return os << "{" << int(r.Status) << "," << r.Id << "," << r.Code << ",'" << r.Name << "','" << r.City
            << "'," << r.Blob << "}";
}

// Packs a row into a zero-filled buffer. A text shorter than its column is followed by zeros, a
// text of exactly the column length has no terminator, and a longer text is cut at the column.
std::vector<char> Buffer(const TRow& r) {
  std::vector<char> b(BufferSize, 0);
  char* p = b.data() + Header;
  p[0] = r.Status;
  std::memcpy(p + 5, &r.Id, 4);
  std::memcpy(p + 9, &r.Code, 4);
  std::memcpy(p + NameOffset, r.Name.data(), std::min<std::size_t>(r.Name.size(), NameLength));
  std::memcpy(p + CityOffset, r.City.data(), std::min<std::size_t>(r.City.size(), CityLength));
  std::memcpy(p + BlobOffset, &r.Blob, 4);
  return b;
}

// strnlen bounds each text by its column, so a full NAME such as 'ABCDEFGHIJKL' yields all 12
// characters instead of running on into CITY.
TRow Row(const std::vector<char>& b) {
  const char* p = b.data() + Header;
  TRow r;
  r.Status = p[0];
  std::memcpy(&r.Id, p + 5, 4);
  std::memcpy(&r.Code, p + 9, 4);
  r.Name.assign(p + NameOffset, strnlen(p + NameOffset, NameLength));
  r.City.assign(p + CityOffset, strnlen(p + CityOffset, CityLength));
  std::memcpy(&r.Blob, p + BlobOffset, 4);
  return r;
}

// Sample(3) is {3, 30, 'Name3', 'City3', 21, 0}. Even Sample(150000) gives 10-character texts,
// which still fit CITY exactly.
TRow Sample(int i) { return {i, i * 10, "Name" + std::to_string(i), "City" + std::to_string(i), i * 7, 0}; }

// Turns a thrown invariant failure into a non-fatal failure carrying its message. The test keeps
// going, and RandomOperationsMatchAModel can stop at the step that broke the invariant.
void Check(const TRecordsCache& cache) {
  try {
    cache.CheckInvariants();
  } catch (const Exception& e) {
    ADD_FAILURE() << e.Message();
  }
}

// SetStringColumn numbers the columns 1 and 2, while SetString and StringAt address the same
// columns as 0 and 1. One block is added before any record is written.
std::unique_ptr<TRecordsCache> MakeCache(int chunks = 32) {
  auto cache = std::make_unique<TRecordsCache>(chunks, BufferSize, RecordSize, 2);
  cache->AddBlock();
  cache->SetStringColumn(1, NameOffset, NameLength);
  cache->SetStringColumn(2, CityOffset, CityLength);
  return cache;
}

// b starts zeroed, so any byte ReadRecord does not write reads as zero in Row.
TRow Read(const TRecordsCache& cache, int n) {
  std::vector<char> b(BufferSize);
  cache.ReadRecord(n, b.data());
  return Row(b);
}

TRow ReadOld(const TRecordsCache& cache, int n) {
  std::vector<char> b(BufferSize);
  cache.ReadOldRecord(n, b.data());
  return Row(b);
}

// Always passes true as the last argument. Filled writes 500 and 150000 records through this
// helper, far past the single block MakeCache adds; tests that pass false call WriteRecord
// directly.
void Write(TRecordsCache& cache, int n, const TRow& r) { cache.WriteRecord(n, Buffer(r).data(), true); }

// A cache of `count` sample records 1..count.
std::unique_ptr<TRecordsCache> Filled(int count, int chunks = 32) {
  // Records are written in order 1..count, so no record map exists yet and each physical number
  // equals its record number.
  auto cache = MakeCache(chunks);
  for (int i = 1; i <= count; ++i) Write(*cache, i, Sample(i));
  Check(*cache);
  return cache;
}

// Gives the physical number at each 0-based logical index. PhysicalNumber answers 0 past the last
// record, so count should not exceed the number of records.
std::vector<int> PhysicalOrder(const TRecordsCache& cache, int count) {
  std::vector<int> order;
  for (int i = 0; i < count; ++i) order.push_back(cache.PhysicalNumber(i));
  return order;
}

// ---- Creation -----------------------------------------------------------------------

struct TBlockCase {
  // Expected is the block size in bytes for a cache built with these chunks, buffer size and
  // record size, and with no string columns.
  int Chunks, Buffer, Record, Expected;
};

class BlockSize : public testing::TestWithParam<TBlockCase> {};

// RecordsPerBlock is the number of whole records that fit a block: 10246 / 17 gives 602, with 12
// bytes left over.
TEST_P(BlockSize, IsChunksTimesRecordOrTheNextBufferMultipleAbove10240) {
  const TBlockCase c = GetParam();
  TRecordsCache cache(c.Chunks, c.Buffer, c.Record, 0);
  EXPECT_EQ(cache.BlockSize(), c.Expected);
  EXPECT_EQ(cache.RecordsPerBlock(), c.Expected / c.Record);
  EXPECT_EQ(cache.BlockCount(), 0);
  Check(cache);
}

// 10240 / 47 is about 217.9, so 218 buffers of 47 make 10246, which beats 32 * 17 = 544. In the
// second case 1000 * 17 = 17000 is larger, so the chunks win. With a 40-byte buffer, 10240 is
// exactly 256 buffers, yet the expected size is 257 * 40 = 10280, strictly above it. Zero or
// negative chunks fall back to the buffer rule.
INSTANTIATE_TEST_SUITE_P(RecordsCache, BlockSize,
                         testing::Values(TBlockCase{32, 47, 17, 10246},    // 218 buffers
                                         TBlockCase{1000, 47, 17, 17000},  // chunks decide
                                         TBlockCase{32, 40, 30, 10280},    // 10240 is a multiple of 40
                                         TBlockCase{0, 47, 17, 10246},     // no chunks at all
                                         TBlockCase{-5, 47, 17, 10246}));

TEST(RecordsCache, SizesThatCannotHoldARecordAreRefused) {
  // Each construction is expected to throw before a cache exists, so the lambda returns only the
  // caught message.
  const auto error = [](int chunks, int buffer, int record, int strings) {
    return MessageOf<EMemManagerError>([&] { TRecordsCache cache(chunks, buffer, record, strings); });
  };
  EXPECT_EQ(error(32, 47, 0, 0), "Incompatible Sizes");
  EXPECT_EQ(error(32, 20, 17, 0), "Incompatible Sizes");  // record and header exceed the buffer
  EXPECT_EQ(error(32, 47, 17, -1), "Incompatible Sizes");
  EXPECT_EQ(error(INT_MAX, INT_MAX, 1 << 20, 0), "Incompatible Sizes");  // a block past 2 GB
}

TEST(RecordsCache, StringColumnsOutsideTheBufferAreRefusedAndOthersIgnored) {
  auto cache = MakeCache();
  // Only columns 1 up to the string count given to the constructor are addressed. 0 and 3 are
  // passed over without error, while an existing column placed outside the buffer, or at a
  // negative offset, throws.
  cache->SetStringColumn(0, 0, 100);  // no such column: ignored
  cache->SetStringColumn(3, 0, 100);
  // CITY at 25 with 40 bytes would end at 65, beyond the 42 bytes a buffer holds after the header.
  EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->SetStringColumn(2, CityOffset, 40); }),
            "Incompatible Sizes");
  EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->SetStringColumn(2, 20, CityLength); }),
            "Incompatible Sizes");
  EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->SetStringColumn(1, -1, NameLength); }),
            "Incompatible Sizes");
  Check(*cache);
  // The layout before the refused calls still holds.
  Write(*cache, 1, Sample(1));
  EXPECT_EQ(Read(*cache, 1), Sample(1));
}

// ---- Records without strings ------------------------------------------------------

TEST(RecordsCache, WithoutStringColumnsRecordsAreCopiedWholeAndNoStoreIsTouched) {
  // A 30-byte buffer and a 20-byte record with no string columns. The read copies exactly the 20
  // bytes after the header, so the header and the last five bytes keep their 'x'.
  TRecordsCache cache(32, 30, 20, 0);
  cache.AddBlock();
  std::vector<char> in(30), out(30, 'x');
  // The bytes 1..30 contain no zero, so a copy that stopped early at a zero would show up.
  for (int i = 0; i < 30; ++i) in[static_cast<std::size_t>(i)] = static_cast<char>(i + 1);
  cache.WriteRecord(1, in.data(), true);
  cache.ReadRecord(1, out.data());
  EXPECT_EQ(std::string(out.data(), Header), std::string(Header, 'x'));  // the dataset's bytes stay
  EXPECT_EQ(std::string(out.data() + Header, 20), std::string(in.data() + Header, 20));
  EXPECT_EQ(std::string(out.data() + 25, 5), std::string(5, 'x'));
  // Inserting a record, the case that once reached for a store that is not
  // there, makes a zeroed record.
  cache.InsertRecord(0);
  Check(cache);
  cache.ReadRecord(1, out.data());
  EXPECT_EQ(std::string(out.data() + Header, 20), std::string(20, '\0'));
  cache.ReadRecord(2, out.data());
  EXPECT_EQ(std::string(out.data() + Header, 20), std::string(in.data() + Header, 20));
  // Record 1 is the inserted record and holds the newest physical number, so deleting it takes
  // that number back and leaves one record.
  cache.DeleteRecord(1);
  Check(cache);
  EXPECT_EQ(cache.HighRecord(), 1);
  // With no string columns, the string store has no valid column index, so even column 0 is
  // refused.
  EXPECT_EQ(MessageOf<EStringCollectionError>([&] { cache.SetString(0, 0, "a"); }),
            "Can't write value to StrCollection. Bad X-Index (pFIBLists)");
}

// ---- Reading and writing ------------------------------------------------------------

TEST(RecordsCache, RecordsReadBackAsWrittenAndLeaveTheBufferEdgesAlone) {
  // The expected block count is 500 divided by the records per block, rounded up, because Write
  // adds blocks as records pass each block's end.
  auto cache = Filled(500);
  EXPECT_EQ(cache->HighRecord(), 500);
  EXPECT_EQ(cache->BlockCount(), (500 + cache->RecordsPerBlock() - 1) / cache->RecordsPerBlock());
  for (int i = 1; i <= 500; ++i) ASSERT_EQ(Read(*cache, i), Sample(i)) << i;
  // Prefilled with 'x' to show which bytes ReadRecord writes: the header and the calculated fields
  // keep theirs, while a text column is written across its full width, padding included.
  std::vector<char> b(BufferSize, 'x');
  cache->ReadRecord(3, b.data());
  EXPECT_EQ(std::string(b.data(), Header), "xxxxx");
  EXPECT_EQ(std::string(b.data() + Header + 39, 3), "xxx");  // calculated fields
  // Shorter texts are followed by zero bytes, never by an earlier record's.
  EXPECT_EQ(std::string(b.data() + Header + NameOffset, NameLength), "Name3" + std::string(7, '\0'));
}

TEST(RecordsCache, ATextThatFillsItsColumnIsStoredAndReadByItsLength) {
  auto cache = MakeCache();
  // NAME gets all 12 characters and CITY all 10, so neither column has a terminating zero inside
  // it.
  TRow full{1, 2, "ABCDEFGHIJKL", "0123456789", -1, 0};  // both columns exactly full
  std::vector<char> in = Buffer(full);
  cache->WriteRecord(1, in.data(), true);
  Check(*cache);
  EXPECT_EQ(Read(*cache, 1), full);
  // Reading writes nothing behind a full column: the next bytes survive.
  std::vector<char> out(BufferSize, 'x');
  cache->ReadRecord(1, out.data());
  // The two columns are adjacent, so their 22 bytes read back as one unbroken run.
  EXPECT_EQ(std::string(out.data() + Header + NameOffset, NameLength + CityLength), "ABCDEFGHIJKL0123456789");
  EXPECT_EQ(std::string(out.data() + Header + 39, 3), "xxx");

  // A character buffer exactly as long as the column: nothing is read beyond
  // it (the sanitizer would catch it) and the text keeps all its characters.
  const auto exact = std::make_unique<char[]>(NameLength);
  std::memcpy(exact.get(), "MNOPQRSTUVWX", NameLength);
  // Length -1 takes as many characters as the column holds: all 12 for NAME, and for CITY only the
  // first 10, 'MNOPQRSTUV'.
  cache->SetStringBuffer(0, 0, false, -1, exact.get());
  cache->SetStringBuffer(1, 0, true, -1, exact.get());
  EXPECT_EQ(Read(*cache, 1).Name, "MNOPQRSTUVWX");
  EXPECT_EQ(Read(*cache, 1).City, "MNOPQRSTUV");
  Check(*cache);
}

// A counted column holds bytes: a zero byte or a blank at the end is part of
// the value, and the two bytes after the column carry its length.
TEST(RecordsCache, ACountedColumnKeepsEveryByteAndItsLength) {
  // Ten bytes of value at 13..23 leave the two-byte count at 23..25, just before CITY at 25. At
  // the full 12, the count would land at 25..27, inside CITY, which is why the next call throws.
  constexpr int BytesLength = NameLength - 2;
  auto cache = std::make_unique<TRecordsCache>(32, BufferSize, RecordSize, 2);
  cache->AddBlock();
  cache->SetStringColumn(1, NameOffset, BytesLength, true);
  cache->SetStringColumn(2, CityOffset, CityLength);
  // The count behind the column must fit before the next one.
  EXPECT_THROW(cache->SetStringColumn(1, NameOffset, NameLength, true), EMemManagerError);
  // Builds a buffer whose counted column holds the given bytes, with their number in the count
  // field after the column and 'City' in CITY.
  const auto written = [](std::string_view bytes) {
    std::vector<char> b(BufferSize, 0);
    std::memcpy(b.data() + Header + NameOffset, bytes.data(), bytes.size());
    const auto count = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(b.data() + Header + NameOffset + BytesLength, &count, 2);
    std::memcpy(b.data() + Header + CityOffset, "City", 4);
    return b;
  };
  // Prefills with 'x' and takes the value's length from the count field, so a zero or blank inside
  // or at the end is kept as part of the value.
  const auto read = [&](int n) {
    std::vector<char> b(BufferSize, 'x');
    cache->ReadRecord(n, b.data());
    std::uint16_t count = 0;
    std::memcpy(&count, b.data() + Header + NameOffset + BytesLength, 2);
    return std::string(b.data() + Header + NameOffset, count) + "|" +
           std::string(b.data() + Header + CityOffset, strnlen(b.data() + Header + CityOffset, CityLength));
  };
  // A lone zero, zeros inside and at the end, trailing blank and control bytes, a full 10 bytes
  // with high values and a zero, and the empty value. Each goes to its own record, 1 to 5.
  const std::string values[] = {std::string("\0", 1), std::string("A\0B\0\0", 5), "ab \x01  ",
                                std::string("\x80\xFF\0\x01\x02\x03\x04\x05\x06\x07", 10), ""};
  int n = 0;
  for (const std::string& value : values) {
    cache->WriteRecord(++n, written(value).data(), true);
    EXPECT_EQ(read(n), value + "|City") << n;
  }
  // Texts set directly are kept as they are, neither cut at a zero nor
  // trimmed; only the column bounds them.
  cache->SetString(0, 0, std::string("ab\0  ", 5));
  EXPECT_EQ(read(1), std::string("ab\0  ", 5) + "|City");
  // 13 characters are cut to the column's 10, and the count read back is 10.
  cache->SetString(0, 0, "0123456789ABC");
  EXPECT_EQ(read(1), "0123456789|City");
  const std::string chars("x\0y \x01     ", BytesLength);
  // On a counted column, trim true with length -1 keeps all 10 bytes as they are, zero and blanks
  // included, unlike the uncounted cases in SetStringBufferText.
  cache->SetStringBuffer(0, 0, true, -1, chars.data());
  EXPECT_EQ(read(1), chars + "|City");
  cache->SetStringBuffer(0, 0, true, 4, chars.data());
  EXPECT_EQ(read(1), chars.substr(0, 4) + "|City");
  Check(*cache);
}

TEST(RecordsCache, AFailedWriteLeavesNoRecordBehind) {
  // With no block added, the write of record 1 with false as the last argument is refused.
  TRecordsCache cache(32, BufferSize, RecordSize, 2);  // no block yet
  const auto in = Buffer(Sample(1));
  EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache.WriteRecord(1, in.data(), false); }),
            "Can't write to Buffer.Incorrect RecordNo");
  EXPECT_EQ(cache.HighRecord(), 0);
  // After the refusal HighRecord is still 0, so record 1 is not valid, cannot be read and has no
  // pointer.
  EXPECT_FALSE(cache.IsValidRecord(1));
  std::vector<char> out(BufferSize);
  EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache.ReadRecord(1, out.data()); }),
            "Can't read Buffer.Incorrect RecordNo");
  EXPECT_EQ(cache.RecordPointer(1), nullptr);
  Check(cache);
}

TEST(RecordsCache, ReadingBeyondTheRecordsIsRefused) {
  auto cache = Filled(3);
  std::vector<char> out(BufferSize);
  // With 3 records, record 4 and even the last slot of the allocated block lie beyond HighRecord
  // and are refused, just like -1 and 0.
  for (int n : {-1, 0, 4, cache->RecordsPerBlock()})
    EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->ReadRecord(n, out.data()); }),
              "Can't read Buffer.Incorrect RecordNo")
        << n;
}

TEST(RecordsCache, AWriteInsideAnAllocatedBlockRaisesTheHighRecord) {
  auto cache = Filled(2);
  // Record 6 lies in the block MakeCache added, so this write with false succeeds and HighRecord
  // jumps from 2 to 6, which makes records 3 to 5 valid as well.
  cache->WriteRecord(6, Buffer(Sample(6)).data(), false);
  Check(*cache);
  EXPECT_EQ(cache->HighRecord(), 6);
  EXPECT_EQ(Read(*cache, 6), Sample(6));
  EXPECT_EQ(Read(*cache, 4), TRow{});  // zero-filled, empty texts
}

// The memory of a closed cache is kept for the next one: what the next one
// finds there must be zeros and empty texts, never the old records.
TEST(RecordsCache, MemoryOfAFreedCacheComesBackAsZeroedRecords) {
  // After reset, KeptCacheMemory is above 0. The new cache's PrepareRecord(count) then allocates
  // blocks over the same range of records.
  constexpr int count = 150000;  // past the first full-sized allocations
  auto used = Filled(count);
  for (int n : {1, 1100, 17000, count / 2, count}) EXPECT_EQ(Read(*used, n), Sample(n)) << n;
  used.reset();
  EXPECT_GT(KeptCacheMemory(), 0u);
  auto cache = MakeCache();
  // Preparing the last record allocates every block up to it, so each sampled record, first,
  // middle and last, must read as TRow{}.
  cache->PrepareRecord(count);
  for (int n : {1, 2, count / 3, count / 2, count - 1, count}) EXPECT_EQ(Read(*cache, n), TRow{}) << n;
  Write(*cache, count / 2, Sample(7));
  EXPECT_EQ(Read(*cache, count / 2), Sample(7));
  Check(*cache);
  cache.reset();
  // ReleaseCacheMemory gives up what was kept once no cache holds it.
  ReleaseCacheMemory();
  EXPECT_EQ(KeptCacheMemory(), 0u);
}

TEST(RecordsCache, ANullSourceZeroesTheRecordAndKeepsItsTexts) {
  auto cache = Filled(2);
  // A null source zeroes ID, CODE, status and the blob reference, while NAME and CITY keep 'Name2'
  // and 'City2' in the string store.
  cache->WriteRecord(2, nullptr, false);
  Check(*cache);
  EXPECT_EQ(Read(*cache, 2), (TRow{0, 0, "Name2", "City2", 0, 0}));
}

TEST(RecordsCache, PreparedRecordsAreFilledInPlace) {
  auto cache = MakeCache();
  // Two full blocks plus five records, so filling them needs three blocks.
  const int count = cache->RecordsPerBlock() * 2 + 5;
  for (int r = 0; r < count; ++r) {
    // PrepareRecord returns the record's fixed part starting at the status byte, so ID goes at
    // offset 5. The text is set separately, by 0-based index r, for record r + 1.
    char* record = cache->PrepareRecord(r + 1);
    std::memcpy(record + 5, &r, 4);
    cache->SetString(0, r, "N" + std::to_string(r));
  }
  Check(*cache);
  EXPECT_EQ(cache->BlockCount(), 3);
  EXPECT_EQ(Read(*cache, count).Id, count - 1);
  EXPECT_EQ(Read(*cache, count).Name, "N" + std::to_string(count - 1));
  // Preparing a record that already exists hands back the same storage RecordPointer gives, not
  // new space.
  EXPECT_EQ(cache->RecordPointer(count), cache->PrepareRecord(count));
  // A record prepared far ahead gets every block up to its own.
  const int far = cache->RecordsPerBlock() * 5 + 1;
  // Record 5 * perBlock + 1 is the first record of the sixth block, so blocks four to six are
  // added at once and the record reads as zeros.
  ASSERT_NE(cache->PrepareRecord(far), nullptr);
  Check(*cache);
  EXPECT_EQ(cache->BlockCount(), 6);
  EXPECT_EQ(Read(*cache, far), TRow{});
}

TEST(RecordsCache, AUnidirectionalRingReusesItsSlots) {
  // The 50 steps cycle through record numbers 1..4. Each step prepares a slot again and replaces
  // both of its texts with ones of different lengths.
  auto cache = MakeCache(4);
  for (int r = 0; r < 50; ++r) {
    const int slot = r % 4;
    cache->PrepareRecord(slot + 1);
    cache->SetString(0, slot, std::string(static_cast<std::size_t>(r % 13), 'a' + static_cast<char>(r % 26)));
    cache->SetString(1, slot, "row" + std::to_string(r));
    Check(*cache);
  }
  // Reusing slots never raises HighRecord past 4. Slot 1 (record 2) was last written at r = 49,
  // which gives CITY 'row49' and NAME 49 % 13 = 10 copies of 'a' + 49 % 26 = 'x'.
  EXPECT_EQ(cache->HighRecord(), 4);
  EXPECT_EQ(Read(*cache, 2).City, "row49");
  EXPECT_EQ(Read(*cache, 2).Name, std::string(10, 'x'));
}

// ---- Record number 0 ------------------------------------------------------------------

TEST(RecordsCache, PhysicalNumberZeroIsNeverARecord) {
  auto cache = Filled(5);
  std::vector<char> out(BufferSize);
  // The second round runs after SwapRecords(0, 1) has been called twice, which creates the record
  // map and leaves the order as it was.
  for (int round = 0; round < 2; ++round) {  // without and with a record map
    EXPECT_FALSE(cache->IsValidRecord(0));
    EXPECT_FALSE(cache->IsValidRecord(-3));
    EXPECT_FALSE(cache->IsValidRecord(6));
    EXPECT_TRUE(cache->IsValidRecord(1));
    EXPECT_EQ(cache->LogicalIndex(0), -1);
    // PhysicalNumber answers 0 for an index outside 0..4, and LogicalIndex answers -1 for physical
    // 0.
    EXPECT_EQ(cache->PhysicalNumber(-1), 0);
    EXPECT_EQ(cache->PhysicalNumber(5), 0);
    EXPECT_EQ(cache->RecordPointer(0), nullptr);
    EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->PrepareRecord(0); }),
              "Can't write to Buffer.Incorrect RecordNo");
    EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->WriteRecord(0, out.data(), false); }),
              "Can't write to Buffer.Incorrect RecordNo");
    EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->ReadRecord(0, out.data()); }),
              "Can't read Buffer.Incorrect RecordNo");
    // Swapping index 0 with 1 is allowed, and swapping again undoes it, so record 1 reads
    // Sample(1) at the end.
    cache->SwapRecords(0, 1);
    cache->SwapRecords(0, 1);
    Check(*cache);
  }
  EXPECT_EQ(Read(*cache, 1), Sample(1));
}

// ---- Texts ------------------------------------------------------------------------------

struct TTextCase {
  std::string Text;
  std::string Stored;
};

class SetStringText : public testing::TestWithParam<TTextCase> {};

// The cases expect SetString to cut the text to the column's 12 characters first and then trim
// only when the last remaining character is a blank. 'ABCDEFGH    XYZ' is cut to 'ABCDEFGH' plus
// four blanks and trimmed to 'ABCDEFGH', while 'Ivanov' followed by a tab stays as it is.
TEST_P(SetStringText, IsTrimmedAndCutToItsColumn) {
  auto cache = Filled(1);
  cache->SetString(0, 0, GetParam().Text);
  Check(*cache);
  EXPECT_EQ(Read(*cache, 1).Name, GetParam().Stored);
  EXPECT_EQ(Read(*cache, 1).City, "City1");
  // Read in place, as a record read would give it.
  EXPECT_EQ(cache->StringAt(0, 1), GetParam().Stored);
}

// After SwapRecords(0, 2), record 1 is physical 3 and record 3 is physical 1. Record numbers 0 and
// 4 and column 2 do not exist, and they read as empty texts.
TEST(RecordsCache, TextsReadInPlaceFollowTheRecordMap) {
  auto cache = Filled(3);
  cache->SwapRecords(0, 2);
  EXPECT_EQ(cache->StringAt(0, 1), "Name3");
  EXPECT_EQ(cache->StringAt(1, 3), "City1");
  EXPECT_EQ(cache->StringAt(0, 4), "");
  EXPECT_EQ(cache->StringAt(0, 0), "");
  EXPECT_EQ(cache->StringAt(2, 1), "");
}

INSTANTIATE_TEST_SUITE_P(RecordsCache, SetStringText,
                         testing::Values(TTextCase{"", ""}, TTextCase{"Ivanov", "Ivanov"},
                                         TTextCase{"Ivanov   ", "Ivanov"},   // a blank at the end
                                         TTextCase{"Ivanov \t ", "Ivanov"},  // control codes go too
                                         TTextCase{"Ivanov\t", "Ivanov\t"},  // no blank last: as is
                                         TTextCase{"  Ivanov", "  Ivanov"},
                                         TTextCase{"ABCDEFGHIJKL", "ABCDEFGHIJKL"},  // exactly full
                                         TTextCase{"ABCDEFGHIJK ", "ABCDEFGHIJK"},
                                         TTextCase{"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},  // longer: cut
                                         TTextCase{"ABCDEFGH    XYZ", "ABCDEFGH"},       // cut inside blanks
                                         TTextCase{"            XYZ", ""}));

struct TBufferCase {
  const char* Name;
  std::string Chars;  // padded to the column with the given bytes
  bool Trim;
  int Length;
  std::string Stored;
};

class SetStringBufferText : public testing::TestWithParam<TBufferCase> {};

// The characters are padded with zeros to NameLength, so the column never reads past the string.
// Length -1 means up to the column, or, without Trim, up to the first zero, as UpToZero expects.
TEST_P(SetStringBufferText, TakesTheAskedCharacters) {
  const TBufferCase c = GetParam();
  auto cache = Filled(1);
  std::string chars = c.Chars;
  chars.resize(NameLength, '\0');
  const std::string before = chars;
  cache->SetStringBuffer(0, 0, c.Trim, c.Length, chars.data());
  Check(*cache);
  EXPECT_EQ(Read(*cache, 1).Name, c.Stored);
  EXPECT_EQ(chars, before);  // the caller's characters are not written to
}

// TrimBlanks takes 5 characters, 'ab' and three blanks, and trims them to 'ab'.
// TrimLongerThanColumn and CountedCutToColumn ask for more than 12 and get 12. Counted keeps its
// trailing blanks because Trim is false.
INSTANTIATE_TEST_SUITE_P(
    RecordsCache, SetStringBufferText,
    testing::Values(TBufferCase{"TrimColumn", "abc", true, -1, "abc"},
                    TBufferCase{"TrimBlanks", std::string("ab   xyz", 8), true, 5, "ab"},
                    TBufferCase{"TrimAll", "     ", true, 5, ""},
                    TBufferCase{"TrimLongerThanColumn", "ABCDEFGHIJKL", true, 40, "ABCDEFGHIJKL"},
                    TBufferCase{"UpToZero", std::string("abc\0def", 7), false, -1, "abc"},
                    TBufferCase{"Counted", "ab cd  ", false, 7, "ab cd  "},
                    TBufferCase{"CountedCutToColumn", "ABCDEFGHIJKL", false, 30, "ABCDEFGHIJKL"},
                    TBufferCase{"NothingCounted", "abc", false, 0, ""}),
    [](const testing::TestParamInfo<TBufferCase>& info) { return std::string(info.param.Name); });

TEST(RecordsCache, ANullCharacterBufferStoresAnEmptyText) {
  auto cache = Filled(1);
  // A null pointer with length -1 is accepted and clears CITY instead of keeping 'City1'.
  cache->SetStringBuffer(1, 0, false, -1, nullptr);
  EXPECT_EQ(Read(*cache, 1).City, "");
}

TEST(RecordsCache, TextsForMissingColumnsOrRecordsAreRefusedByTheStore) {
  auto cache = Filled(2);
  // X is the 0-based column, so 2 and -1 lie outside the two columns. Y is the 0-based record
  // index, so 2 is one past the two records.
  EXPECT_EQ(MessageOf<EStringCollectionError>([&] { cache->SetString(2, 0, "x"); }),
            "Can't write value to StrCollection. Bad X-Index (pFIBLists)");
  EXPECT_EQ(MessageOf<EStringCollectionError>([&] { cache->SetString(-1, 0, "x"); }),
            "Can't write value to StrCollection. Bad X-Index (pFIBLists)");
  EXPECT_EQ(MessageOf<EStringCollectionError>([&] { cache->SetString(0, 2, "x"); }),
            "Can't write value to StrCollection. Bad Y-Index (pFIBLists)");
  const std::string city(CityLength, 'c');
  EXPECT_EQ(MessageOf<EStringCollectionError>([&] { cache->SetStringBuffer(1, -1, true, -1, city.data()); }),
            "Can't write value to StrCollection. Bad Y-Index (pFIBLists)");
  Check(*cache);
}

// ---- Old versions -----------------------------------------------------------------------

TEST(RecordsCache, ARecordNeverLoggedReadsAsItsCurrentVersion) {
  // Keeping old versions is switched on, but nothing is logged, so the old read falls back to the
  // current row and the log stays empty.
  auto cache = Filled(3);
  cache->SetKeepOldVersions(true);
  EXPECT_EQ(ReadOld(*cache, 2), Sample(2));
  EXPECT_EQ(cache->LogCount(), 0);
}

TEST(RecordsCache, LoggedVersionsSurviveChangesUntilRestored) {
  auto cache = Filled(5);
  cache->SetKeepOldVersions(true);
  // With kept versions on, SaveOldRecord puts each saved record in the log: two entries, held in
  // one log block.
  cache->SaveOldRecord(4);
  cache->SaveOldRecord(2);
  Check(*cache);
  EXPECT_EQ(cache->LogCount(), 1);
  EXPECT_EQ(cache->LogEntryCount(), 2);
  Write(*cache, 4, {40, 41, "changed", "elsewhere", 42, 1});
  // Changes the NAME of record 2 (index 1) through the string store, not through a record write.
  cache->SetString(0, 1, "edited");
  Check(*cache);
  // Both logged versions still read as they were before the changes, texts included.
  EXPECT_EQ(ReadOld(*cache, 4), Sample(4));
  EXPECT_EQ(ReadOld(*cache, 2), Sample(2));
  EXPECT_EQ(Row(std::vector<char>(cache->OldRecordBuffer(4), cache->OldRecordBuffer(4) + BufferSize)),
            Sample(4));
  // Restoring copies record 4's logged version back and leaves record 2 as edited.
  cache->RestoreRecord(4);
  Check(*cache);
  EXPECT_EQ(Read(*cache, 4), Sample(4));
  EXPECT_EQ(Read(*cache, 2).Name, "edited");
  // Logging again replaces the logged version and keeps the slot.
  cache->LogOldRecord(2);
  EXPECT_EQ(cache->LogEntryCount(), 2);
  EXPECT_EQ(ReadOld(*cache, 2).Name, "edited");
  // Clearing drops every entry, so afterwards the old read of record 2 is its current row again.
  cache->ClearLog();
  Check(*cache);
  EXPECT_EQ(cache->LogCount(), 0);
  EXPECT_EQ(cache->LogEntryCount(), 0);
  Write(*cache, 2, Sample(20));
  EXPECT_EQ(ReadOld(*cache, 2), Sample(20));
  cache->LogOldRecord(3);  // the log starts again after clearing
  Check(*cache);
  EXPECT_EQ(ReadOld(*cache, 3), Sample(3));
}

TEST(RecordsCache, TheLogGrowsByBlocks) {
  auto cache = MakeCache();
  cache->SetKeepOldVersions(true);
  // One block's worth of records plus three, which the test expects to need a second log block.
  // Logging in descending order means the entries do not arrive in record order.
  const int count = cache->RecordsPerBlock() + 3;
  for (int i = count; i >= 1; --i) Write(*cache, i, Sample(i));
  for (int i = count; i >= 1; --i) cache->LogOldRecord(i);  // logged in descending order
  Check(*cache);
  EXPECT_EQ(cache->LogCount(), 2);
  for (int i = 1; i <= count; ++i) Write(*cache, i, Sample(i + 1000));
  for (int i = 1; i <= count; ++i) ASSERT_EQ(ReadOld(*cache, i), Sample(i)) << i;
}

TEST(RecordsCache, WithoutKeptVersionsTheScratchBufferHoldsTheSavedRecord) {
  // Without kept versions nothing enters the log. The saved record is held in the scratch buffer
  // that OldRecordBuffer exposes and RestoreRecord copies back.
  auto cache = Filled(3);
  cache->SaveOldRecord(3);
  Write(*cache, 3, Sample(30));
  const char* old = cache->OldRecordBuffer(3);
  EXPECT_EQ(Row(std::vector<char>(old, old + BufferSize)), Sample(3));
  EXPECT_EQ(cache->LogCount(), 0);
  cache->RestoreRecord(3);
  EXPECT_EQ(Read(*cache, 3), Sample(3));
  Check(*cache);
}

TEST(RecordsCache, OldVersionsFollowTheirRecordThroughReordering) {
  // The logged version belongs to physical record 1, so after index 0 moves to 3 it goes with it
  // to record 4. Record 1, now physical 2, has no log entry and reads its current row.
  auto cache = Filled(4);
  cache->SetKeepOldVersions(true);
  cache->LogOldRecord(1);
  Write(*cache, 1, Sample(100));
  cache->MoveRecord(0, 3);
  Check(*cache);
  EXPECT_EQ(Read(*cache, 4), Sample(100));
  EXPECT_EQ(ReadOld(*cache, 4), Sample(1));
  EXPECT_EQ(ReadOld(*cache, 1), Sample(2));
}

// ---- The record map ---------------------------------------------------------------------

TEST(RecordsCache, SwappingCreatesTheMapAndExchangesTwoEntries) {
  // Filled writes records in order, so no map exists until the first reordering.
  auto cache = Filled(5);
  EXPECT_FALSE(cache->HasRecordMap());
  cache->SwapRecords(1, 3);
  Check(*cache);
  EXPECT_TRUE(cache->HasRecordMap());
  // Swapping indices 1 and 3 exchanges physical 2 and 4. LogicalIndex finds physical 3 at its own
  // index 2 and physical 4 at index 1.
  EXPECT_EQ(PhysicalOrder(*cache, 5), (std::vector<int>{1, 4, 3, 2, 5}));
  EXPECT_EQ(cache->LogicalIndex(3), 2);  // unmoved: found at its own place
  EXPECT_EQ(cache->LogicalIndex(4), 1);
  EXPECT_EQ(Read(*cache, 2), Sample(4));
  EXPECT_EQ(Read(*cache, 4), Sample(2));
}

struct TMoveCase {
  int From, To;
  std::vector<int> Order;
};

class MoveRecord : public testing::TestWithParam<TMoveCase> {};

// Order lists the physical number expected at each logical index. Filled wrote Sample(n) to
// physical n, so record i + 1 must read Sample(Order[i]).
TEST_P(MoveRecord, PutsTheEntryAtItsTargetAndShiftsTheOthers) {
  auto cache = Filled(5);
  cache->MoveRecord(GetParam().From, GetParam().To);
  Check(*cache);
  EXPECT_EQ(PhysicalOrder(*cache, 5), GetParam().Order);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Read(*cache, i + 1), Sample(GetParam().Order[static_cast<std::size_t>(i)]));
}

// For {0, 2}, physical 1 leaves index 0, physical 2 and 3 move up one place, and physical 1 lands
// at index 2, giving {2, 3, 1, 4, 5}. {2, 2} changes nothing.
INSTANTIATE_TEST_SUITE_P(RecordsCache, MoveRecord,
                         testing::Values(TMoveCase{0, 2, {2, 3, 1, 4, 5}}, TMoveCase{4, 0, {5, 1, 2, 3, 4}},
                                         TMoveCase{3, 1, {1, 4, 2, 3, 5}}, TMoveCase{0, 4, {2, 3, 4, 5, 1}},
                                         TMoveCase{2, 2, {1, 2, 3, 4, 5}}));

TEST(RecordsCache, ReorderingOutsideTheRecordsIsRefusedAndChangesNothing) {
  auto cache = Filled(3);
  // With three records, swap and move accept indices 0..2. InsertRecord also accepts 3, the append
  // position, so only 4 is refused there.
  EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->SwapRecords(0, 3); }),
            "Can't swap records.Incorrect RecordNo");
  EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->MoveRecord(-1, 0); }),
            "Can't move record.Incorrect RecordNo");
  EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->InsertRecord(4); }),
            "Can't insert record.Incorrect RecordNo");
  // None of the refused calls created the record map.
  EXPECT_FALSE(cache->HasRecordMap());
  cache->SwapRecords(0, 2);
  // DeleteRecord takes a 1-based number, so 4 is one past the three records.
  EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->DeleteRecord(4); }),
            "Can't delete record.Incorrect RecordNo");
  Check(*cache);
  EXPECT_EQ(PhysicalOrder(*cache, 3), (std::vector<int>{3, 2, 1}));
}

TEST(RecordsCache, AnInsertedRecordTakesTheNextPhysicalNumberAndStartsEmpty) {
  auto cache = Filled(4);
  // Inserting at index 1 gives the new record physical 5, one above HighRecord, and moves physical
  // 2..4 one place further down the logical order.
  cache->InsertRecord(1);
  Check(*cache);
  EXPECT_EQ(cache->HighRecord(), 5);
  EXPECT_EQ(PhysicalOrder(*cache, 5), (std::vector<int>{1, 5, 2, 3, 4}));
  EXPECT_EQ(Read(*cache, 2), TRow{});
  EXPECT_EQ(Read(*cache, 3), Sample(2));
  Write(*cache, 2, Sample(50));
  EXPECT_EQ(Read(*cache, 2), Sample(50));
  EXPECT_TRUE(cache->IsValidRecord(5));
  EXPECT_EQ(cache->LogicalIndex(5), 1);
  EXPECT_EQ(cache->LogicalIndex(2), 2);  // found by searching
}

TEST(RecordsCache, TakingBackAnInsertedRecordForgetsItsTextsAndOldVersion) {
  auto cache = Filled(4);
  cache->SetKeepOldVersions(true);
  // Inserts physical 5 at index 2, that is record 3, then writes, logs and deletes that same
  // record.
  cache->InsertRecord(2);
  Write(*cache, 3, Sample(99));
  cache->LogOldRecord(3);
  // Deleting the newest physical record hands its number back: HighRecord returns to 4 and the map
  // reads 1..4 again.
  cache->DeleteRecord(3);
  Check(*cache);
  EXPECT_EQ(cache->HighRecord(), 4);
  EXPECT_FALSE(cache->IsValidRecord(5));
  EXPECT_EQ(PhysicalOrder(*cache, 4), (std::vector<int>{1, 2, 3, 4}));
  // The physical number comes round again, with nothing of the earlier one.
  cache->InsertRecord(4);
  Check(*cache);
  EXPECT_EQ(cache->PhysicalNumber(4), 5);
  EXPECT_EQ(Read(*cache, 5), TRow{});
  EXPECT_EQ(ReadOld(*cache, 5), TRow{});
}

TEST(RecordsCache, InsertingAtABlockBoundaryAllocatesTheBlock) {
  // Filled(0) only makes the cache, so the loop fills the first block exactly to its last record.
  auto cache = Filled(0);
  const int perBlock = cache->RecordsPerBlock();
  for (int i = 1; i <= perBlock; ++i) Write(*cache, i, Sample(i));
  EXPECT_EQ(cache->BlockCount(), 1);
  // The new record needs physical perBlock + 1, the first of a second block. It goes in at index
  // 0, which pushes Sample(perBlock) to record perBlock + 1.
  cache->InsertRecord(0);
  Check(*cache);
  EXPECT_EQ(cache->BlockCount(), 2);
  EXPECT_EQ(Read(*cache, 1), TRow{});
  EXPECT_EQ(Read(*cache, perBlock + 1), Sample(perBlock));
}

TEST(RecordsCache, PreparingBehindTheMapAppendsFreshPhysicalNumbers) {
  auto cache = Filled(3);
  // Once the map exists, writing records 4 and 5 appends fresh physical numbers after the swapped
  // ones. Skipping ahead to 7 is refused and leaves HighRecord at 5.
  cache->SwapRecords(0, 2);
  Write(*cache, 4, Sample(4));
  Write(*cache, 5, Sample(5));
  Check(*cache);
  EXPECT_EQ(PhysicalOrder(*cache, 5), (std::vector<int>{3, 2, 1, 4, 5}));
  EXPECT_EQ(Read(*cache, 5), Sample(5));
  EXPECT_EQ(MessageOf<EMemManagerError>([&] { cache->WriteRecord(7, Buffer(Sample(7)).data(), false); }),
            "Can't write to Buffer.Incorrect RecordNo");
  EXPECT_EQ(cache->HighRecord(), 5);
}

TEST(RecordsCache, AnOrphanedSlotIsNoLongerARecord) {
  auto cache = Filled(3);
  cache->SwapRecords(0, 1);  // physical 2 now first
  cache->DeleteRecord(1);    // not the newest: its slot is left behind
  Check(*cache);
  // HighRecord stays 3 because only the newest physical number is taken back. Physical 2 leaves
  // the logical order, so record 2 is now physical 3.
  EXPECT_EQ(cache->HighRecord(), 3);
  EXPECT_FALSE(cache->IsValidRecord(2));
  EXPECT_EQ(cache->LogicalIndex(2), -1);
  EXPECT_EQ(PhysicalOrder(*cache, 2), (std::vector<int>{1, 3}));
  EXPECT_EQ(Read(*cache, 2), Sample(3));
  // Physical 2 is not reused: the inserted record gets 4, above HighRecord.
  cache->InsertRecord(2);
  Check(*cache);
  EXPECT_EQ(cache->PhysicalNumber(2), 4);
}

// ---- Against a model --------------------------------------------------------------------

// Random operations as a dataset makes them, checked against a plain model
// of logical records and of logged versions (by physical number).
TEST(RecordsCache, RandomOperationsMatchAModel) {
  // The seed is fixed, so a failure repeats at the same step.
  std::mt19937 rng(12345);
  auto cache = MakeCache(8);
  cache->SetKeepOldVersions(true);
  std::vector<TRow> rows;      // logical order
  std::map<int, TRow> logged;  // physical number -> old version
  // Random texts of 0..max capital letters. They contain no blanks, so SetString never trims them,
  // and they are never longer than the column, so nothing is cut and the model can hold them as
  // they are.
  const auto text = [&](std::size_t max) {
    std::string s(rng() % (max + 1), ' ');
    for (char& ch : s) ch = static_cast<char>('A' + rng() % 26);
    return s;
  };
  for (int step = 0; step < 3000; ++step) {
    const int count = static_cast<int>(rows.size());
    // Below three records only appends happen. Otherwise the operation is drawn from nine, and op
    // 8 clears the log on only one draw in twenty.
    const unsigned op = count < 3 ? 0 : rng() % 9;
    // i and j are drawn independently, so swaps and moves with i == j also occur.
    const int i = count ? static_cast<int>(rng() % static_cast<unsigned>(count)) : 0;
    const int j = count ? static_cast<int>(rng() % static_cast<unsigned>(count)) : 0;
    if (op == 0) {
      TRow r{step, -step, text(NameLength), text(CityLength), step * 3, 0};
      // Appending writes record count + 1, so HighRecord grows by one just as the model does.
      Write(*cache, count + 1, r);
      rows.push_back(r);
    } else if (op == 1) {
      TRow r{step, step, text(NameLength), text(CityLength), 1, 1};
      Write(*cache, i + 1, r);
      rows[static_cast<std::size_t>(i)] = r;
    } else if (op == 2) {
      const std::string t = text(NameLength);
      cache->SetString(0, i, t);
      rows[static_cast<std::size_t>(i)].Name = t;
    } else if (op == 3) {
      cache->SwapRecords(i, j);
      std::swap(rows[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(j)]);
    } else if (op == 4) {
      cache->MoveRecord(i, j);
      TRow r = rows[static_cast<std::size_t>(i)];
      rows.erase(rows.begin() + i);
      rows.insert(rows.begin() + j, r);
    } else if (op == 5) {
      cache->InsertRecord(i);
      rows.insert(rows.begin() + i, TRow{});
      // InsertRecord can take a physical number that an earlier take-back handed back, and the
      // cache starts it unlogged, so the model drops any entry for that number too.
      logged.erase(cache->PhysicalNumber(i));  // a number given back earlier starts unlogged
      if (rng() % 2) {
        // Deleting the record just inserted, which holds the newest physical number, takes that
        // number back.
        cache->DeleteRecord(i + 1);
        rows.erase(rows.begin() + i);
      }
    } else if (op == 6) {
      cache->LogOldRecord(i + 1);
      // The model keys logged versions by physical number, so they follow reordering the same way
      // the cache's versions do.
      logged[cache->PhysicalNumber(i)] = rows[static_cast<std::size_t>(i)];
    } else if (op == 7) {
      cache->RestoreRecord(i + 1);
      const auto it = logged.find(cache->PhysicalNumber(i));
      // Restoring a record that was never logged leaves it unchanged in the model, and the cache
      // must agree.
      if (it != logged.end()) rows[static_cast<std::size_t>(i)] = it->second;
    } else if (rng() % 20 == 0) {
      cache->ClearLog();
      logged.clear();
    }
    Check(*cache);
    // Check only adds failures, so this stops at the first step that broke an invariant and names
    // the step and the operation.
    if (testing::Test::HasFailure()) FAIL() << "after step " << step << ", operation " << op;
    // Rows and old versions are compared in full on every hundredth step and on each of the last
    // nine steps.
    if (step % 100 == 0 || step > 2990) {
      for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
        ASSERT_EQ(Read(*cache, k + 1), rows[static_cast<std::size_t>(k)])
            << "step " << step << " record " << k;
        // A record with no model entry must read its current row as its old version.
        const auto it = logged.find(cache->PhysicalNumber(k));
        ASSERT_EQ(ReadOld(*cache, k + 1),
                  it == logged.end() ? rows[static_cast<std::size_t>(k)] : it->second);
      }
    }
  }
}

}  // namespace
