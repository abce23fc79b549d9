/*
 * Keeps server error messages by database and key, each with a version, behind one lock, and saves
 * them to or loads them from a check-summed cache file. The databases form a sorted,
 * case-sensitive list whose objects are sorted key lists holding the messages. AddMessage keeps,
 * for each key, the text of its highest version, and tracks the highest version overall. Loading
 * fills a separate collection and swaps it in only when the whole file parsed, matched its sum and
 * left nothing over.
 */
#include "dbaccess/metadata/error_messages.h"

#include <algorithm>
#include <memory>

#include "dbaccess/metadata/cache_file_io.h"
#include "framework/core/storage/file_io.h"

namespace {

constexpr std::int32_t ErrorFileMark = 1;
constexpr std::string_view ErrorFileName = "FIB$Error_messages";
// The least a database takes in the file: its name's length and its count;
// a message: its version and two lengths.
constexpr std::size_t MinDatabaseBytes = 4 + 4;
constexpr std::size_t MinMessageBytes = 4 + 4 + 4;

// Sorted with dupIgnore, so Find searches by name, and adding a name already present adds nothing.
std::unique_ptr<TStringList> NewSortedList(bool ownsObjects) {
  auto list = std::make_unique<TStringList>(ownsObjects);
  list->SetSorted(true);
  list->SetDuplicates(dupIgnore);
  return list;
}

}  // namespace

TpErrorMessagesCollect::TpErrorMessagesCollect() : FDatabases(NewSortedList(true)) {
  // Database names are file paths, which differ by case here.
  FDatabases->SetCaseSensitive(true);
}

TStringList* TpErrorMessagesCollect::Keys(const std::string& database) const {
  int index = 0;
  if (!FDatabases->Find(database, index)) return nullptr;
  return static_cast<TStringList*>(FDatabases->Objects(index));
}

// Takes no lock itself: AddMessage calls it under FLock, and LoadFromBytes calls it on a local
// collection that no other thread can see.
TStringList& TpErrorMessagesCollect::KeysMade(const std::string& database) {
  if (TStringList* keys = Keys(database)) return *keys;
  std::unique_ptr<TStringList> keys = NewSortedList(true);
  // The reference is taken before the unique_ptr is moved into the list, since keys is empty
  // afterwards.
  TStringList& made = *keys;
  FDatabases->AddObject(database, std::unique_ptr<TObject>(std::move(keys)));
  return made;
}

void TpErrorMessagesCollect::AddMessage(const std::string& database, const std::string& key,
                                        std::int32_t version, const std::string& text) {
  std::lock_guard lock(FLock);
  TStringList& keys = KeysMade(database);
  int index = 0;
  if (keys.Find(key, index)) {
    auto* message = static_cast<TpErrorMessage*>(keys.Objects(index));
    // Only a strictly newer version replaces the text: adding version 3 and then version 2 keeps
    // version 3's text.
    if (version > message->Version()) message->Replace(text, version);
  } else {
    keys.AddObject(key, std::make_unique<TpErrorMessage>(text, version));
  }
  // Raised even when the text was kept; it drops only through Clear or a load.
  FMaxVersion = std::max(FMaxVersion, version);
}

TpErrorMessage* TpErrorMessagesCollect::FindMessage(const std::string& database, const std::string& key) const {
  std::lock_guard lock(FLock);
  const TStringList* keys = Keys(database);
  int index = 0;
  if (keys == nullptr || !keys->Find(key, index)) return nullptr;
  return static_cast<TpErrorMessage*>(keys->Objects(index));
}

void TpErrorMessagesCollect::Clear() {
  std::lock_guard lock(FLock);
  FDatabases->Clear();
  FMaxVersion = 0;
}

std::int32_t TpErrorMessagesCollect::MaxVersion() const {
  std::lock_guard lock(FLock);
  return FMaxVersion;
}

int TpErrorMessagesCollect::DatabaseCount() const {
  std::lock_guard lock(FLock);
  return FDatabases->Count();
}

int TpErrorMessagesCollect::MessageCount(const std::string& database) const {
  std::lock_guard lock(FLock);
  const TStringList* keys = Keys(database);
  return keys == nullptr ? 0 : keys->Count();
}

// ---- The file ---------------------------------------------------------------------------------

std::string TpErrorMessagesCollect::SaveToBytes() const {
  // Layout: mark, file name, highest version and database count; then, for each database, its name
  // and key count; then, for each key, its version, the key and the text.
  std::lock_guard lock(FLock);
  TCacheFileWriter writer;
  writer.WriteInt32(ErrorFileMark);
  writer.WriteString(ErrorFileName);
  writer.WriteInt32(FMaxVersion);
  writer.WriteInt32(FDatabases->Count());
  for (int d = 0; d < FDatabases->Count(); ++d) {
    writer.WriteString(FDatabases->Strings(d));
    const auto& keys = *static_cast<const TStringList*>(FDatabases->Objects(d));
    writer.WriteInt32(keys.Count());
    for (int k = 0; k < keys.Count(); ++k) {
      const auto& message = *static_cast<const TpErrorMessage*>(keys.Objects(k));
      writer.WriteInt32(message.Version());
      writer.WriteString(keys.Strings(k));
      writer.WriteString(message.Text());
    }
  }
  // Readers of the bare layout stop before it; a file without it (written
  // before it was kept) is refused as damaged and written anew at the next
  // save.
  writer.WriteCheckSum();
  return writer.Bytes();
}

bool TpErrorMessagesCollect::LoadFromBytes(std::string_view bytes) {
  std::lock_guard lock(FLock);
  TCacheFileReader reader(bytes);
  try {
    // Probed with an unchecked reader first, so a file of another kind returns false and leaves
    // the current messages as they are.
    if (reader.ReadInt32() != ErrorFileMark || reader.ReadString() != ErrorFileName) return false;
  } catch (const ECacheFileFormat&) {
    return false;
  }
  // From here on, a failure leaves the collection empty, not as it was before.
  Clear();
  TpErrorMessagesCollect loaded;
  try {
    // A file of this layer whose content does not match its check sum
    // leaves no messages, as a cut one does.
    reader = TCacheFileReader::OfCheckedFile(bytes);
    // Skips the header already checked: 4 bytes for the mark, 4 for the name's length, then the
    // name's bytes.
    reader.ReadRaw(4 + 4 + ErrorFileName.size());
    loaded.FMaxVersion = reader.ReadInt32();
    const int databases = reader.ReadCount(MinDatabaseBytes);
    for (int d = 0; d < databases; ++d) {
      const std::string database = reader.ReadString();
      // Made even when the database has no messages, so a database saved with zero keys comes
      // back.
      loaded.KeysMade(database);
      const int messages = reader.ReadCount(MinMessageBytes);
      for (int m = 0; m < messages; ++m) {
        const std::int32_t version = reader.ReadInt32();
        const std::string key = reader.ReadString();
        // Goes through AddMessage, so a key stored twice keeps the text of its higher version.
        loaded.AddMessage(database, key, version, reader.ReadString());
      }
    }
    // Bytes left over before the sum mean a different layout, and the file is refused like a cut
    // one.
    if (!reader.AtEnd()) return false;
  } catch (const ECacheFileFormat&) {
    return false;
  }
  // Swapped, not copied; loaded takes the emptied old list and frees it when it goes out of scope.
  std::swap(FDatabases, loaded.FDatabases);
  FMaxVersion = loaded.FMaxVersion;
  return true;
}

void TpErrorMessagesCollect::SaveToFile(const std::string& fileName) const {
  std::lock_guard lock(FLock);
  // With nothing to keep, the file is removed rather than written with no databases.
  if (FDatabases->Count() == 0) {
    RemoveFileQuietly(fileName);
    return;
  }
  // The result is not checked; when the write fails, the old file stays as it was.
  WriteFileReplacing(fileName, SaveToBytes());
}

bool TpErrorMessagesCollect::LoadFromFile(const std::string& fileName) {
  std::string bytes;
  // A file that cannot be read returns false before anything is cleared.
  if (ReadWholeFile(fileName, bytes) != 0) return false;
  return LoadFromBytes(bytes);
}
