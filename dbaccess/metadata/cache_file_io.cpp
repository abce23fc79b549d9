/*
 * Encodes and decodes the cache files' little-endian integers, single bytes and length-prefixed
 * strings, and the CRC-32 that ends each file. A writer appends to one growing string, and
 * WriteCheckSum must be its last call. A reader walks a string_view it does not own, so the viewed
 * bytes must outlive it; its position only moves forward, and every read goes through ReadRaw's
 * bounds test. OfCheckedFile checks the trailing sum before it hands back a reader of the content
 * alone.
 */
#include "dbaccess/metadata/cache_file_io.h"

#include <unistd.h>

#include <array>

#include "framework/core/storage/file_io.h"

namespace {

constexpr std::size_t CheckSumBytes = 4;

// Built at compile time: entry n is the CRC of the single byte n, so the sum loop handles a whole
// byte with one lookup instead of eight shift steps.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> CrcTable = MakeCrcTable();

}  // namespace

std::uint32_t CacheFileCheckSum(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  // The crc starts at all ones and is inverted at the end, so an empty input sums to 0.
  for (const char c : bytes) crc = CrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void TCacheFileWriter::WriteInt32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  // Lowest byte first whatever the host's order: 0x01020304 is written as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) FBytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

void TCacheFileWriter::WriteByte(std::uint8_t value) { FBytes.push_back(static_cast<char>(value)); }

void TCacheFileWriter::WriteString(std::string_view text) {
  WriteInt32(static_cast<std::int32_t>(text.size()));
  FBytes.append(text);
}

// The sum goes out through WriteInt32, so it is stored little-endian like every other integer and
// ReadInt32 gives back the same bits.
void TCacheFileWriter::WriteCheckSum() { WriteInt32(static_cast<std::int32_t>(CacheFileCheckSum(FBytes))); }

TCacheFileReader TCacheFileReader::OfCheckedFile(std::string_view file) {
  if (file.size() < CheckSumBytes) throw ECacheFileFormat("The cache file ends too early");
  const std::string_view content = file.substr(0, file.size() - CheckSumBytes);
  // The last four bytes get a reader of their own, so a mismatched file is refused before any
  // reader of the content exists.
  TCacheFileReader sum(file.substr(content.size()));
  if (static_cast<std::uint32_t>(sum.ReadInt32()) != CacheFileCheckSum(content))
    throw ECacheFileFormat("The cache file does not match its check sum");
  return TCacheFileReader(content);
}

std::string_view TCacheFileReader::ReadRaw(std::size_t count) {
  // Comparing count with the bytes left avoids adding to the position, so a huge count cannot wrap
  // around and slip past the test.
  if (count > Left()) throw ECacheFileFormat("The cache file ends too early");
  const std::string_view bytes = FBytes.substr(FPosition, count);
  FPosition += count;
  return bytes;
}

std::int32_t TCacheFileReader::ReadInt32() {
  const std::string_view bytes = ReadRaw(4);
  std::uint32_t bits = 0;
  // Built up from the highest byte down, the reverse of WriteInt32's order.
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(bits);
}

std::uint8_t TCacheFileReader::ReadByte() { return static_cast<std::uint8_t>(ReadRaw(1)[0]); }

std::string TCacheFileReader::ReadString() {
  const std::int32_t length = ReadInt32();
  if (length < 0) throw ECacheFileFormat("The cache file holds a negative length");
  return std::string(ReadRaw(static_cast<std::size_t>(length)));
}

int TCacheFileReader::ReadCount(std::size_t minItemBytes) {
  const std::int32_t count = ReadInt32();
  if (count < 0) throw ECacheFileFormat("The cache file holds a negative count");
  // Dividing the bytes left, rather than multiplying the count, cannot overflow: with minItemBytes
  // 12 and 30 bytes left, at most 2 items pass.
  if (minItemBytes > 0 && static_cast<std::size_t>(count) > Left() / minItemBytes)
    throw ECacheFileFormat("The cache file holds more items than bytes");
  return count;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
  return ReplaceFileContents(path, bytes) == 0;
}

void RemoveFileQuietly(const std::string& path) { ::unlink(path.c_str()); }

std::string ChangeFileExtension(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot counts only after the last slash: "dir/file.txt" with ".bak" gives "dir/file.bak", while
  // "a.b/c" gives "a.b/c.bak".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}
