/*
 * Keeps a dataset's rows in memory as a vector of rows, each an id and a copy of the column part
 * of a record buffer, plus a shared vector of blob byte arrays that blob cells point into by
 * index. InternalOpen derives the column layout from the field defs. GetRecord then moves FCursor
 * over the row vector, copying rows into buffers and skipping those the OnFilterRecord handler
 * rejects. Posting and deleting write the column part back to the rows. Row ids give records a
 * stable identity for bookmarks, and an id-to-index map is rebuilt lazily whenever FIndexValid is
 * cleared. Filtering, searching and lookups switch to the dsFilter state and point FFilterBuffer
 * at a scratch buffer, so that field reads come from the row being tested.
 */
#include "framework/core/data/memory_dataset.h"

#include <algorithm>
#include <cstring>

#include "framework/core/storage/streams.h"
#include "framework/core/text/text.h"

// A record buffer: the row's id (int32), the bookmark flag, three spare
// bytes, then per column a null byte (1 = null) and the native value, then
// the calculated-field area. A row holds the same column part.

namespace {

// Columns start at this offset in a record buffer, while a row's Data holds no header, so a column
// at row offset n sits at kHeaderSize + n in a buffer.
constexpr int kHeaderSize = 8;
constexpr int kFlagOffset = 4;
// A bookmark is the row id followed by the active-record slot, both int32, as written by
// GetBookmarkData.
constexpr int kBookmarkSize = 8;

// Returns the bytes a column's value takes after its null byte, or -1 for a type it cannot store,
// which InternalOpen turns into an error. Text types get one byte more for a terminator, so a
// string of size 20 takes 21 bytes and its cell takes 22. Blob types take 8 bytes, an int64 index
// into FBlobs.
int NativeSize(TFieldType type, int size) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      return size + 1;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftDate:
    case ftTime:
      return 4;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return 8;
    case ftBoolean:
      return 2;
    case ftBCD:
      return static_cast<int>(sizeof(TBcd));
    case ftBytes:
      return size;
    case ftVarBytes:
      return size + 2;
    default:
      return IsBlobFieldType(type) ? 8 : -1;
  }
}

// Decides which cells get a forced terminator and which fields RowMatches compares as strings.
bool IsTextType(TFieldType type) {
  return type == ftString || type == ftFixedChar || type == ftWideString || type == ftMemo ||
         type == ftFmtMemo;
}

}  // namespace

// The blob stream of one field of one record buffer. Writes go through to
// the dataset at once, so nothing waits for the stream's end.
class TMemoryBlobStream : public TMemoryStream {
 public:
  // cell points at the column's null byte in a record buffer. In bmWrite mode the empty contents
  // are committed at once, so the field reads as null until written. Otherwise the stored blob is
  // loaded if the cell is not null and its index is in range. FBlob stays -1 even then, so the
  // first change gets a new FBlobs entry and repoints the cell, while the row's stored Data keeps
  // the old index until the record is posted.
  TMemoryBlobStream(TMemoryDataSet& dataSet, TField* field, std::byte* cell, bool writing)
      : FDataSet(dataSet), FField(field), FCell(cell) {
    if (writing) {
      FModified = true;
      Commit();
    } else if (std::to_integer<int>(FCell[0]) == 0) {
      std::int64_t blob = 0;
      std::memcpy(&blob, FCell + 1, sizeof blob);
      if (blob >= 0 && blob < static_cast<std::int64_t>(FDataSet.FBlobs.size()))
        SetBytes(FDataSet.FBlobs[static_cast<std::size_t>(blob)]);
    }
  }

  // Sends deFieldChange only when the stream changed something.
  ~TMemoryBlobStream() override {
    if (!FModified) return;
    // The value is stored already; only the controls are still to be told,
    // and a destructor cannot report their errors, so they are dropped.
    try {
      TDataEventInfo info;
      info.Field = FField;
      FDataSet.DataEvent(deFieldChange, info);
    } catch (...) {
    }
  }

  // Each write stores the whole stream contents again, so there is nothing to flush later and the
  // cost grows with the blob's size.
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    const std::int64_t written = TMemoryStream::Write(buffer, count);
    FModified = true;
    Commit();
    return written;
  }

  void SetSize(std::int64_t size) override {
    TMemoryStream::SetSize(size);
    FModified = true;
    Commit();
  }

 private:
  // The first call appends an FBlobs entry and writes its index after the null byte. Every call
  // copies the full contents into that entry and marks the dataset modified.
  void Commit() {
    if (FBlob < 0) {
      FDataSet.FBlobs.emplace_back();
      FBlob = static_cast<std::int64_t>(FDataSet.FBlobs.size()) - 1;
      std::memcpy(FCell + 1, &FBlob, sizeof FBlob);
    }
    FDataSet.FBlobs[static_cast<std::size_t>(FBlob)] = Bytes();
    // An empty blob is a null one.
    FCell[0] = std::byte{Bytes().empty() ? std::uint8_t{1} : std::uint8_t{0}};
    FDataSet.SetModified(true);
  }

  TMemoryDataSet& FDataSet;
  TField* FField;
  std::byte* FCell;
  // -1 until the first Commit, then an index into FDataSet.FBlobs.
  std::int64_t FBlob = -1;
  bool FModified = false;
};

// Lets the base class reserve the 8 bytes that GetBookmarkData fills.
TMemoryDataSet::TMemoryDataSet(TComponent* owner) : TDataSet(owner) { SetBookmarkSize(kBookmarkSize); }

TMemoryDataSet::~TMemoryDataSet() { CloseOnDestroy(); }

// --- Layout and rows ------------------------------------------------------

int TMemoryDataSet::RowId(const std::byte* record) {
  // Reads the id from the first four bytes; memcpy makes no assumption about the buffer's
  // alignment.
  std::int32_t id = 0;
  std::memcpy(&id, record, sizeof id);
  return id;
}

// Rebuilds the map from every row when it has been invalidated, which costs one pass over FRows.
// Returns -1 for an id with no row, such as a deleted record's bookmark. Being const, it can only
// do this because FIndex and FIndexValid are mutable.
int TMemoryDataSet::IndexOfId(int id) const {
  if (!FIndexValid) {
    FIndex.clear();
    for (std::size_t i = 0; i < FRows.size(); ++i) FIndex[FRows[i].Id] = static_cast<int>(i);
    FIndexValid = true;
  }
  const auto it = FIndex.find(id);
  return it == FIndex.end() ? -1 : it->second;
}

// FieldNo is 1-based in FieldDefs order, the same order in which InternalOpen builds FColumns.
// Calculated fields, with FieldNo below 1, and out-of-range numbers give nullptr.
const TMemoryDataSet::Column* TMemoryDataSet::ColumnOf(const TField* field) const {
  const int number = field->FieldNo();
  if (number < 1 || number > static_cast<int>(FColumns.size())) return nullptr;
  return &FColumns[static_cast<std::size_t>(number - 1)];
}

// Field defs that already exist win. Otherwise defs are built from the persistent data fields
// only, leaving calculated ones out.
void TMemoryDataSet::InternalInitFieldDefs() {
  if (FieldDefs().Count() > 0) return;
  FieldDefs().BeginUpdate();
  for (TField* field : Fields())
    if (field->FieldKind() == fkData)
      FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
  FieldDefs().EndUpdate();
}

void TMemoryDataSet::InternalOpen() {
  InternalInitFieldDefs();
  FColumns.clear();
  std::vector<std::pair<TFieldType, int>> layout;
  // Offsets are relative to the column area, and each column takes one null byte plus its native
  // size. An integer followed by a string of size 10 gives offsets 0 and 5 and an FDataSize of 17.
  int offset = 0;
  for (const auto& def : FieldDefs()) {
    const int size = NativeSize(def->DataType(), def->Size());
    if (size < 0) DatabaseError("Field '" + def->Name() + "' is of an unknown type");
    FColumns.push_back(Column{offset, size, def->DataType()});
    layout.emplace_back(def->DataType(), def->Size());
    offset += 1 + size;
  }
  // Rows kept from an earlier opening are only valid in their layout.
  if (layout != FLayout) {
    // Blob indices live in row data, so FBlobs goes with the rows. FNextId is not reset, so new
    // ids keep rising.
    FRows.clear();
    FBlobs.clear();
    FIndexValid = false;
    FLayout = layout;
  }
  FDataSize = offset;
  if (DefaultFields()) CreateFields();
  BindFields(true);
  // Calculated fields are addressed as record + FCalcStart + field Offset.
  FCalcStart = kHeaderSize + FDataSize;
  FRecordSize = FCalcStart + CalcFieldsSize();
  // FScratch serves filtering, counting and searching; FOldBuffer serves OldValueRecord.
  FScratch = AllocRecordBuffer();
  FOldBuffer = AllocRecordBuffer();
  // FCursor -1 means before the first row. FGotoSlot -1 means no bookmark slot is pending for
  // Resync.
  FCursor = -1;
  FGotoSlot = -1;
  FCursorOpen = true;
}

// Rows and blobs are kept, so reopening with the same layout shows the same data.
void TMemoryDataSet::InternalClose() {
  if (FScratch != nullptr) FreeRecordBuffer(FScratch);
  if (FOldBuffer != nullptr) FreeRecordBuffer(FOldBuffer);
  FFilterBuffer = nullptr;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FCursorOpen = false;
  FCursor = -1;
}

// Row ids are not reset. Calling First on an active dataset reloads the buffers, so none still
// shows a removed row.
void TMemoryDataSet::EmptyDataSet() {
  if (Active()) CheckBrowseMode();
  FRows.clear();
  FBlobs.clear();
  FIndexValid = false;
  if (Active()) First();
}

// The flag is set to bfCurrent, and GetCalcFields fills the calculated area after the columns are
// copied. index must be a valid row index.
void TMemoryDataSet::LoadRow(int index, TRecordBuffer buffer) {
  const Row& row = FRows[static_cast<std::size_t>(index)];
  const std::int32_t id = row.Id;
  std::memcpy(buffer, &id, sizeof id);
  buffer[kFlagOffset] = std::byte{static_cast<std::uint8_t>(bfCurrent)};
  std::memcpy(buffer + kHeaderSize, row.Data.data(), row.Data.size());
  GetCalcFields(buffer);
}

// Without the Filtered flag and a handler, every record passes. The handler's field reads reach
// buffer through RecordForState in the dsFilter state. The previous FFilterBuffer is restored on
// both normal and exceptional exit, so a nested call leaves the caller's buffer in place.
bool TMemoryDataSet::RecordAccepted(TRecordBuffer buffer) {
  if (!Filtered() || !OnFilterRecord) return true;
  TTempState state(*this, dsFilter);
  const TRecordBuffer saved = FFilterBuffer;
  FFilterBuffer = buffer;
  bool accept = true;
  try {
    DoFilterRecord(accept);
  } catch (...) {
    FFilterBuffer = saved;
    throw;
  }
  FFilterBuffer = saved;
  return accept;
}

// This overwrites FScratch.
bool TMemoryDataSet::RowVisible(int index) {
  if (!Filtered() || !OnFilterRecord) return true;
  LoadRow(index, FScratch);
  return RecordAccepted(FScratch);
}

// The position is clamped to 0..size. Only the column part is stored. Inserting in the middle
// shifts later rows: with 3 rows, an insert at 1 moves old rows 1 and 2 to 2 and 3, so the index
// must be rebuilt. The new id is written back so the buffer now names the stored row.
int TMemoryDataSet::InsertRow(int position, TRecordBuffer buffer) {
  position = std::clamp(position, 0, static_cast<int>(FRows.size()));
  Row row;
  row.Id = FNextId++;
  row.Data.assign(buffer + kHeaderSize, buffer + kHeaderSize + FDataSize);
  const bool atEnd = position == static_cast<int>(FRows.size());
  FRows.insert(FRows.begin() + position, std::move(row));
  // Appending keeps the positions of the others: the index only grows.
  if (atEnd && FIndexValid)
    FIndex[FRows.back().Id] = position;
  else
    FIndexValid = false;
  const std::int32_t id = FRows[static_cast<std::size_t>(position)].Id;
  std::memcpy(buffer, &id, sizeof id);
  return position;
}

// --- The cursor -----------------------------------------------------------

TGetResult TMemoryDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool) {
  // FCursor ranges from -1 (before the first row) to count (past the last). gmCurrent starts at
  // the cursor itself. Rejected rows are skipped in the direction of travel, forward for
  // gmCurrent. With 3 rows and FCursor 2, gmNext gives position 3, so grEOF with FCursor 3.
  const int count = static_cast<int>(FRows.size());
  int position = std::clamp(FCursor, -1, count);
  if (mode == gmNext) position = std::min(position + 1, count);
  if (mode == gmPrior) position = std::max(position - 1, -1);
  const int step = mode == gmPrior ? -1 : 1;
  for (;;) {
    if (position < 0) {
      FCursor = -1;
      return grBOF;
    }
    if (position >= count) {
      FCursor = count;
      return grEOF;
    }
    LoadRow(position, buffer);
    if (RecordAccepted(buffer)) {
      FCursor = position;
      return grOK;
    }
    position += step;
  }
}

// An id that is not found leaves the cursor where it was.
void TMemoryDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  const int index = IndexOfId(RowId(buffer));
  if (index >= 0) FCursor = index;
}

// The stored slot is kept for the next Resync, so the record reappears in the same display row. A
// negative slot becomes 0.
void TMemoryDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  if (bookmark.size() != kBookmarkSize) DatabaseError("Invalid bookmark");
  std::int32_t id = 0, slot = 0;
  std::memcpy(&id, bookmark.data(), sizeof id);
  std::memcpy(&slot, bookmark.data() + 4, sizeof slot);
  const int index = IndexOfId(id);
  if (index < 0) DatabaseError("Record not found");
  FCursor = index;
  FGotoSlot = std::max<int>(slot, 0);
}

// FGotoSlot is used once. It is cleared before calling the base class, so any nested Resync takes
// the normal path.
void TMemoryDataSet::Resync(TResyncMode mode) {
  if (FGotoSlot < 0) {
    TDataSet::Resync(mode);
    return;
  }
  // After going to a bookmark the record returns to the slot it had.
  const int slot = FGotoSlot;
  FGotoSlot = -1;
  SetActiveRecord(slot);
  TDataSet::Resync(TResyncMode{rmExact});
}

// Zeroes the id, the flag and the calculated area, then marks every column null.
void TMemoryDataSet::InternalInitRecord(TRecordBuffer buffer) {
  std::memset(buffer, 0, static_cast<std::size_t>(FRecordSize));
  for (const Column& column : FColumns) buffer[kHeaderSize + column.Offset] = std::byte{1};
}

// The slot is the active record's position at the moment of the call.
void TMemoryDataSet::GetBookmarkData(TRecordBuffer buffer, std::byte* data) const {
  const std::int32_t id = RowId(buffer);
  const std::int32_t slot = ActiveRecord();
  std::memcpy(data, &id, sizeof id);
  std::memcpy(data + 4, &slot, sizeof slot);
}

// Only the id is placed in the buffer; the slot half is not kept there.
void TMemoryDataSet::SetBookmarkData(TRecordBuffer buffer, const std::byte* data) {
  std::memcpy(buffer, data, 4);
}

TBookmarkFlag TMemoryDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
  return static_cast<TBookmarkFlag>(std::to_integer<int>(buffer[kFlagOffset]));
}

void TMemoryDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  buffer[kFlagOffset] = std::byte{static_cast<std::uint8_t>(value)};
}

// Only the id is checked, and a closed dataset has no valid bookmarks.
bool TMemoryDataSet::BookmarkValid(const TBookmark& bookmark) const {
  if (bookmark.size() != kBookmarkSize || !FCursorOpen) return false;
  std::int32_t id = 0;
  std::memcpy(&id, bookmark.data(), sizeof id);
  return IndexOfId(id) >= 0;
}

// Orders by row id, which follows creation order, not row position, so a record inserted in the
// middle compares after older rows below it. An empty bookmark sorts after a non-empty one. A
// short bookmark reads fewer bytes into a zeroed id.
int TMemoryDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  std::int32_t ida = 0, idb = 0;
  std::memcpy(&ida, a.data(), std::min<std::size_t>(a.size(), 4));
  std::memcpy(&idb, b.data(), std::min<std::size_t>(b.size(), 4));
  return ida < idb ? -1 : (ida > idb ? 1 : 0);
}

// --- Field data -----------------------------------------------------------

TRecordBuffer TMemoryDataSet::RecordForState() {
  // Picks the buffer that field reads and writes use for the current state. dsOldValue gives the
  // stored row. The browse and edit states give nullptr when the dataset is empty.
  switch (State()) {
    case dsCalcFields:
    case dsInternalCalc:
      return CalcBuffer();
    case dsFilter:
      return FFilterBuffer;
    case dsOldValue:
      return OldValueRecord();
    case dsBrowse:
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsCurValue:
      return IsEmpty() ? nullptr : ActiveBuffer();
    default:
      return nullptr;
  }
}

// Copies the active buffer for its header and calculated area, then overlays the stored column
// part. Gives nullptr for records not yet stored (flag not bfCurrent) or rows not found.
// FOldBuffer is reused on each call.
TRecordBuffer TMemoryDataSet::OldValueRecord() {
  if (IsEmpty()) return nullptr;
  TRecordBuffer active = ActiveBuffer();
  if (GetBookmarkFlag(active) != bfCurrent) return nullptr;
  const int index = IndexOfId(RowId(active));
  if (index < 0) return nullptr;
  std::memcpy(FOldBuffer, active, static_cast<std::size_t>(FRecordSize));
  const Row& row = FRows[static_cast<std::size_t>(index)];
  std::memcpy(FOldBuffer + kHeaderSize, row.Data.data(), row.Data.size());
  return FOldBuffer;
}

// Calculated cells use the opposite flag from columns: 1 means a value is present. FInvalidReads
// counts reads made on an open, empty dataset.
bool TMemoryDataSet::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = RecordForState();
  if (record == nullptr) {
    if (IsEmpty() && State() != dsInactive) ++FInvalidReads;
    return false;
  }
  if (field->FieldNo() < 0) {
    const std::byte* cell = record + FCalcStart + field->Offset();
    if (std::to_integer<int>(cell[0]) == 0) return false;
    if (buffer != nullptr) std::memcpy(buffer, cell + 1, static_cast<std::size_t>(field->DataSize()));
    return true;
  }
  const Column* column = ColumnOf(field);
  if (column == nullptr) return false;
  const std::byte* cell = record + kHeaderSize + column->Offset;
  if (std::to_integer<int>(cell[0]) != 0) return false;
  // A blob field only reports that it is not null; its contents come through CreateBlobStream.
  if (buffer == nullptr || IsBlobFieldType(column->Type)) return true;
  const int wanted = field->DataSize();
  // Copies the smaller of the two widths and zero-pads the rest. A string column of size 10 read
  // by a field with DataSize 6 copies 6 bytes and then sets byte 5 to 0.
  const int copied = std::min(wanted, column->Size);
  auto* out = static_cast<std::byte*>(buffer);
  std::memcpy(out, cell + 1, static_cast<std::size_t>(copied));
  if (copied < wanted) std::memset(out + copied, 0, static_cast<std::size_t>(wanted - copied));
  // A text cut to a shorter field still ends with its terminator.
  if (IsTextType(column->Type) && wanted > 0) out[wanted - 1] = std::byte{0};
  return true;
}

// Calculated fields are also writable in the calc states. Data fields need edit, insert or
// new-value state and must not be read-only.
void TMemoryDataSet::CheckWritable(const TField* field) {
  const TDataSetState state = State();
  if (field->FieldNo() < 0) {
    if (state != dsCalcFields && state != dsInternalCalc && state != dsEdit && state != dsInsert &&
        state != dsNewValue)
      DatabaseError("Dataset not in edit or insert mode");
    return;
  }
  if (state != dsEdit && state != dsInsert && state != dsNewValue)
    DatabaseError("Dataset not in edit or insert mode");
  if (field->ReadOnly()) DatabaseError("Field '" + field->DisplayName() + "' cannot be modified");
}

// The field's Validate runs before any cell is touched.
void TMemoryDataSet::SetFieldData(TField* field, const void* buffer) {
  CheckWritable(field);
  TRecordBuffer record = RecordForState();
  if (record == nullptr) DatabaseError("No current record");
  field->Validate(buffer);
  if (field->FieldNo() < 0) {
    std::byte* cell = record + FCalcStart + field->Offset();
    const auto size = static_cast<std::size_t>(field->DataSize());
    cell[0] = std::byte{buffer != nullptr ? std::uint8_t{1} : std::uint8_t{0}};
    if (buffer != nullptr)
      std::memcpy(cell + 1, buffer, size);
    else
      std::memset(cell + 1, 0, size);
  } else {
    const Column* column = ColumnOf(field);
    if (column == nullptr) DatabaseError("Field '" + field->DisplayName() + "' is not bound");
    std::byte* cell = record + kHeaderSize + column->Offset;
    // Clearing the whole value first means a shorter value leaves no bytes from the old one.
    std::memset(cell + 1, 0, static_cast<std::size_t>(column->Size));
    // Writing a blob field this way makes it null; its contents are set only through
    // CreateBlobStream.
    if (buffer == nullptr || IsBlobFieldType(column->Type)) {
      cell[0] = std::byte{1};
    } else {
      cell[0] = std::byte{0};
      const int copied = std::min(field->DataSize(), column->Size);
      std::memcpy(cell + 1, buffer, static_cast<std::size_t>(copied));
      // The value occupies cell[1..Size], so this forces a terminator when a text value fills the
      // whole width.
      if (IsTextType(column->Type)) cell[column->Size] = std::byte{0};
    }
  }
  const TDataSetState state = State();
  // No change event is sent while calculating, filtering or setting new values.
  if (state != dsCalcFields && state != dsInternalCalc && state != dsFilter && state != dsNewValue) {
    TDataEventInfo info;
    info.Field = field;
    DataEvent(deFieldChange, info);
  }
}

// bmRead skips the writability check. With no current record a read gets an empty stream, while a
// write is an error. Only bmWrite empties the blob; other writing modes start from the stored
// contents.
std::unique_ptr<TStream> TMemoryDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  const Column* column = ColumnOf(field);
  if (column == nullptr || !IsBlobFieldType(column->Type))
    DatabaseError("Field '" + field->DisplayName() + "' is not a blob field");
  const bool writing = mode != bmRead;
  if (writing) CheckWritable(field);
  TRecordBuffer record = RecordForState();
  if (record == nullptr) {
    if (writing) DatabaseError("No current record");
    if (IsEmpty()) ++FInvalidReads;
    return std::make_unique<TMemoryStream>();
  }
  return std::make_unique<TMemoryBlobStream>(*this, field, record + kHeaderSize + column->Offset,
                                             mode == bmWrite);
}

// Copies the whole buffer, including the calculated area.
bool TMemoryDataSet::GetCurrentRecord(TRecordBuffer buffer) {
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  std::memcpy(buffer, ActiveBuffer(), static_cast<std::size_t>(FRecordSize));
  return true;
}

// Only the insert state is told apart; edits report unmodified.
TUpdateStatus TMemoryDataSet::UpdateStatus() const { return State() == dsInsert ? usInserted : usUnmodified; }

// --- Changes --------------------------------------------------------------

void TMemoryDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
  const int count = static_cast<int>(FRows.size());
  FCursor = InsertRow(append ? count : std::clamp(FCursor, 0, count), buffer);
}

// An edit overwrites the stored column part in place, so ids and the index stay valid.
void TMemoryDataSet::InternalPost() {
  TRecordBuffer buffer = ActiveBuffer();
  if (State() == dsEdit) {
    const int index = IndexOfId(RowId(buffer));
    if (index < 0) DatabaseError("Record not found");
    Row& row = FRows[static_cast<std::size_t>(index)];
    std::memcpy(row.Data.data(), buffer + kHeaderSize, static_cast<std::size_t>(FDataSize));
    FCursor = index;
    return;
  }
  // A new record goes before the record it was inserted at, or at the end
  // when appended, or first into an empty dataset.
  const int count = static_cast<int>(FRows.size());
  int position = count;
  // In the default case the buffer's id is looked up. When a row has that id, the new row takes
  // its index and pushes that row down; otherwise it is appended.
  switch (GetBookmarkFlag(buffer)) {
    case bfBOF:
      position = 0;
      break;
    case bfEOF:
      position = count;
      break;
    default: {
      const int index = IndexOfId(RowId(buffer));
      position = index < 0 ? count : index;
      break;
    }
  }
  FCursor = InsertRow(position, buffer);
}

// The deleted row's blob entries stay in FBlobs. When the last row is deleted, FCursor equals the
// new count, which GetRecord reads as EOF.
void TMemoryDataSet::InternalDelete() {
  const int index = IndexOfId(RowId(ActiveBuffer()));
  if (index < 0) DatabaseError("Record not found");
  FRows.erase(FRows.begin() + index);
  FIndexValid = false;
  // The cursor now stands on the record that followed.
  FCursor = index;
}

// --- Positions, filtering, searching --------------------------------------

int TMemoryDataSet::GetRecordCount() const {
  if (!FCursorOpen) return 0;
  auto* self = const_cast<TMemoryDataSet*>(this);
  if (!Filtered() || !OnFilterRecord) return static_cast<int>(FRows.size());
  int count = 0;
  for (int i = 0; i < static_cast<int>(FRows.size()); ++i)
    if (self->RowVisible(i)) ++count;
  return count;
}

// Gives the 1-based position among visible rows, or 0 when not on a stored record. With rows 1 and
// 3 of 0..4 hidden, row 4 is number 3.
int TMemoryDataSet::GetRecNo() const {
  if (!FCursorOpen || IsEmpty()) return 0;
  TRecordBuffer active = ActiveBuffer();
  if (GetBookmarkFlag(active) != bfCurrent) return 0;
  const int index = IndexOfId(RowId(active));
  if (index < 0) return 0;
  if (!Filtered() || !OnFilterRecord) return index + 1;
  auto* self = const_cast<TMemoryDataSet*>(this);
  int number = 0;
  for (int i = 0; i <= index; ++i)
    if (self->RowVisible(i)) ++number;
  return number;
}

// The value is clamped to the visible count, so 10 with 4 visible rows goes to 4. The scan then
// finds the row index of the nth visible row.
void TMemoryDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  const int count = GetRecordCount();
  if (count == 0) return;
  value = std::clamp(value, 1, count);
  if (value == GetRecNo()) return;
  int index = -1;
  for (int i = 0, seen = 0; i < static_cast<int>(FRows.size()); ++i) {
    if (!RowVisible(i)) continue;
    if (++seen == value) {
      index = i;
      break;
    }
  }
  DoBeforeScroll();
  FCursor = index;
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
}

// Record numbers are cheap only without a filter handler, since GetRecNo must otherwise scan.
bool TMemoryDataSet::IsSequenced() const { return !Filtered() || !OnFilterRecord; }

// Calling First reloads the buffers under the new filter setting.
void TMemoryDataSet::SetFiltered(bool value) {
  if (value == Filtered()) return;
  if (Active()) CheckBrowseMode();
  TDataSet::SetFiltered(value);
  if (Active()) First();
}

// Field values are read through the current state, so the caller must have set dsFilter and
// FFilterBuffer. keys is either one value or an array indexed from its low bound, one per field. A
// null matches only a null. A partial key matches a prefix, so "Sm" matches "Smith". Conversion
// errors on non-text fields count as no match.
bool TMemoryDataSet::RowMatches(const std::vector<TField*>& fields, const Variant& keys,
                                TLocateOptions options) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    TField* field = fields[i];
    const Variant key = keys.IsArray() ? keys[VarArrayLowBound(keys) + static_cast<int>(i)] : keys;
    const Variant value = field->Value();
    if (key.IsNull() || value.IsNull()) {
      if (key.IsNull() && value.IsNull()) continue;
      return false;
    }
    if (IsTextType(field->DataType())) {
      std::string text = field->AsString();
      std::string wanted = key.AsString();
      if (options.Contains(loCaseInsensitive)) {
        text = AnsiUpperCase(text);
        wanted = AnsiUpperCase(wanted);
      }
      const bool match =
          options.Contains(loPartialKey) ? text.compare(0, wanted.size(), wanted) == 0 : text == wanted;
      if (!match) return false;
      continue;
    }
    try {
      if (VarCompareValue(value, key) != vrEqual) return false;
    } catch (const EVariantError&) {
      return false;
    } catch (const EConvertError&) {
      return false;
    }
  }
  return true;
}

// Returns the index of the first row that passes the filter and matches, or -1 when none does or
// no fields are named. Each row is loaded into FScratch and matched under a temporary dsFilter
// state.
int TMemoryDataSet::FindRow(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckActive();
  const std::vector<TField*> fields = GetFieldList(keyFields);
  if (fields.empty()) return -1;
  for (int i = 0; i < static_cast<int>(FRows.size()); ++i) {
    LoadRow(i, FScratch);
    if (!RecordAccepted(FScratch)) continue;
    TTempState state(*this, dsFilter);
    const TRecordBuffer saved = FFilterBuffer;
    FFilterBuffer = FScratch;
    bool match = false;
    try {
      match = RowMatches(fields, keyValues, options);
    } catch (...) {
      FFilterBuffer = saved;
      throw;
    }
    FFilterBuffer = saved;
    if (match) return i;
  }
  return -1;
}

bool TMemoryDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  DoBeforeScroll();
  const int index = FindRow(keyFields, keyValues, options);
  if (index < 0) return false;
  FCursor = index;
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

// The cursor does not move. The found row is reloaded into FScratch and the result fields are read
// from it under dsFilter. The default options ask for an exact, case-sensitive match. A Null
// variant is returned when no row matches.
Variant TMemoryDataSet::Lookup(const std::string& keyFields, const Variant& keyValues,
                               const std::string& resultFields) {
  CheckActive();
  const int index = FindRow(keyFields, keyValues, TLocateOptions{});
  if (index < 0) return Variant::Null();
  LoadRow(index, FScratch);
  TTempState state(*this, dsFilter);
  const TRecordBuffer saved = FFilterBuffer;
  FFilterBuffer = FScratch;
  Variant result;
  try {
    result = FieldValues(resultFields);
  } catch (...) {
    FFilterBuffer = saved;
    throw;
  }
  FFilterBuffer = saved;
  return result;
}
