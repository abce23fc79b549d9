/*
 * Keeps the metadata of one table's columns: display attributes taken from repository rows,
 * defaults turned from their source clause into values, lookup of a column by name, and the
 * entry's layout in the schema cache file. An entry owns its field infos as the objects of
 * FFields, each added through AddField. The file holds an entry's body (WriteTo/ReadFrom) apart
 * from its literal-default flags and its columns digest. These pieces must be read back in the
 * order they were written, and the flags only after ReadFrom has rebuilt the field list, since
 * they are matched to the fields by position.
 */
#include "dbaccess/metadata/table_info.h"

#include <algorithm>

#include "dbaccess/connection/app_database.h"
#include "dbaccess/metadata/cache_file_io.h"
#include "dbaccess/metadata/metadata_reads.h"
#include "dbaccess/util/helpers.h"
#include "framework/core/text/sysutils.h"
#include "framework/core/text/text.h"

// ---- TpFIBFieldInfo -------------------------------------------------------------------------

TpFIBFieldInfo::TpFIBFieldInfo() : FOtherInfo(std::make_unique<TStringList>()) {}

TpFIBFieldInfo::~TpFIBFieldInfo() = default;

// The flag is set even for a row with no attribute values. Names are matched in upper case, but
// unknown ones keep their own spelling in OtherInfo. A number that does not parse counts as 0, so
// TRIGGERED or VISIBLE reads true only for exactly 1.
void TpFIBFieldInfo::ReadRepositoryRow(const TRepositoryRow& row) {
  FWithAdditionalInfo = true;
  // Read again (a later reload), the row replaces what an earlier one said.
  FOtherInfo->Clear();
  for (const TRepositoryValue& value : row.Values) {
    const std::string name = AnsiUpperCase(value.Name);
    if (name == "TABLE_NAME" || name == "FIELD_NAME" || name == "FIB$VERSION") continue;
    if (name == "DISPLAY_LABEL")
      FDisplayLabel = value.Text;
    else if (name == "DISPLAY_WIDTH")
      FDisplayWidth = StrToIntDef(Trim(value.Text), 0);
    else if (name == "DISPLAY_FORMAT")
      FDisplayFormat = value.Text;
    else if (name == "EDIT_FORMAT")
      FEditFormat = value.Text;
    else if (name == "TRIGGERED")
      FIsTriggered = StrToIntDef(Trim(value.Text), 0) == 1;
    else if (name == "VISIBLE")
      FVisible = StrToIntDef(Trim(value.Text), 0) == 1;
    else
      FOtherInfo->Add(value.Name + "=" + value.Text);
  }
}

// Skips the seven characters of the keyword after trimming: "DEFAULT 'NOW'" gives true, "DEFAULT
// NOW" false, and a source of seven characters or fewer false.
bool DefaultSourceIsLiteral(std::string_view source) {
  const std::string text = Trim(source);
  const std::string value = Trim(std::string_view(text).substr(std::min<std::size_t>(7, text.size())));
  return !value.empty() && (value.front() == '\'' || value.front() == '"');
}

// An empty or blank source returns before the last step, so emptyString stays false there.
// "DEFAULT ''" leaves an empty value with emptyString true, and "DEFAULT 0" gives "0".
std::string DefaultValueFromSource(std::string_view source, bool& emptyString) {
  emptyString = false;
  std::string text = Trim(source);
  if (text.empty()) return text;
  // The source is the clause as written: the keyword DEFAULT and a blank.
  text = Trim(std::string_view(text).substr(std::min<std::size_t>(7, text.size())));
  if (!text.empty() && (text.front() == '\'' || text.front() == '"')) {
    const char quote = text.front();
    // Drops the first and last characters whatever the last one is. A lone quote gives an empty
    // value.
    const std::string inner = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    // Inside the literal its quote is written twice.
    text = ReplaceAll(inner, std::string(2, quote), std::string(1, quote));
  }
  emptyString = text.empty();
  return text;
}

// ---- TpFIBTableInfo ---------------------------------------------------------------------------

TpFIBTableInfo::TpFIBTableInfo(std::recursive_mutex& lock) : FLock(lock) {}

TpFIBTableInfo::~TpFIBTableInfo() = default;

// The cast relies on AddField putting a TpFIBFieldInfo under each name. The index is not checked
// here.
TpFIBFieldInfo& TpFIBTableInfo::FieldInfos(int index) const {
  return *static_cast<TpFIBFieldInfo*>(FFields.Objects(index));
}

TpFIBFieldInfo* TpFIBTableInfo::FieldInfo(std::string_view name) const {
  const int index = FFields.IndexOf(Trim(ReplaceAll(name, "\"", "")));
  return index < 0 ? nullptr : &FieldInfos(index);
}

TpFIBTransaction& TpFIBTableInfo::Transaction() {
  if (!FTransaction) FTransaction = NewMetadataTransaction();
  return *FTransaction;
}

std::string TpFIBTableInfo::StoredPrimaryKeyFields() const {
  // The lock is the collection's, shared by all its entries.
  std::lock_guard lock(FLock);
  return FPrimaryKeyFields;
}

void TpFIBTableInfo::AdoptDatabase(TFIBDatabase* database) {
  // Only a transaction with no database yet is pointed at this one. Calling Transaction() creates
  // it on first use.
  if (FTransaction && FTransaction->DefaultDatabase() != nullptr) return;
  PointTransactionAt(Transaction(), database);
}

void TpFIBTableInfo::ClearFields() { FFields.Clear(); }

TpFIBFieldInfo& TpFIBTableInfo::AddField(const std::string& name) {
  auto info = std::make_unique<TpFIBFieldInfo>();
  TpFIBFieldInfo& added = *info;
  FFields.AddObject(name, std::unique_ptr<TObject>(std::move(info)));
  return added;
}

// ---- The cache file ---------------------------------------------------------------------------

namespace {

// The least a field info takes in the file: its name's length, six flags,
// the width and five more lengths, and the attribute list's length.
constexpr std::size_t MinFieldBytes = 4 + 6 + 4 + 5 * 4 + 4;

}  // namespace

// ReadFrom reads these fields in exactly this order; a change to one must be made in both. An
// empty OtherInfo is written as an empty string.
void TpFIBTableInfo::WriteTo(TCacheFileWriter& writer) const {
  writer.WriteString(FDBName);
  writer.WriteString(FTableName);
  writer.WriteFlag(FWithRepository);
  writer.WriteInt32(FFormatVersion);
  writer.WriteInt32(FRepositoryVersion);
  writer.WriteString(FPrimaryKeyFields);
  writer.WriteInt32(FFields.Count());
  for (int i = 0; i < FFields.Count(); ++i) {
    const TpFIBFieldInfo& info = FieldInfos(i);
    writer.WriteString(FFields.Strings(i));
    writer.WriteFlag(info.IsComputed());
    writer.WriteFlag(info.CanIncToWhereClause());
    writer.WriteFlag(info.DefaultValueEmptyString());
    writer.WriteFlag(info.WithAdditionalInfo());
    writer.WriteFlag(info.Visible());
    writer.WriteFlag(info.IsTriggered());
    writer.WriteInt32(info.DisplayWidth());
    writer.WriteString(info.DefaultValue());
    writer.WriteString(info.DomainName());
    writer.WriteString(info.DisplayLabel());
    writer.WriteString(info.EditFormat());
    writer.WriteString(info.DisplayFormat());
    writer.WriteString(info.OtherInfo().Count() > 0 ? info.OtherInfo().Text() : std::string());
  }
}

void TpFIBTableInfo::WriteLiteralDefaults(TCacheFileWriter& writer) const {
  for (int i = 0; i < FFields.Count(); ++i) writer.WriteFlag(FieldInfos(i).DefaultValueIsLiteral());
}

// Walks the fields ReadFrom has just rebuilt, one flag each, so it has to run after ReadFrom for
// the same entry.
void TpFIBTableInfo::ReadLiteralDefaults(TCacheFileReader& reader) {
  for (int i = 0; i < FFields.Count(); ++i) FieldInfos(i).SetDefaultValueIsLiteral(reader.ReadFlag());
}

void TpFIBTableInfo::WriteColumnsDigest(TCacheFileWriter& writer) const {
  // The low half goes first: 0x0000000100000002 is written as 2, then 1.
  writer.WriteInt32(static_cast<std::int32_t>(FColumnsDigest & 0xFFFFFFFFU));
  writer.WriteInt32(static_cast<std::int32_t>(FColumnsDigest >> 32));
}

void TpFIBTableInfo::ReadColumnsDigest(TCacheFileReader& reader) {
  // The halves are made unsigned before they are widened, so a negative low word cannot spread
  // ones into the high half.
  const auto low = static_cast<std::uint32_t>(reader.ReadInt32());
  const auto high = static_cast<std::uint32_t>(reader.ReadInt32());
  FColumnsDigest = (static_cast<std::uint64_t>(high) << 32) | low;
}

void TpFIBTableInfo::ReadFrom(TCacheFileReader& reader, std::int32_t version) {
  FDBName = reader.ReadString();
  FTableName = reader.ReadString();
  // A file older than version 4 has no flag, and FWithRepository keeps its current value.
  if (version >= 4) FWithRepository = reader.ReadFlag();
  FFormatVersion = reader.ReadInt32();
  FRepositoryVersion = reader.ReadInt32();
  FPrimaryKeyFields = reader.ReadString();
  // Marks the entry so that a column missing from it later makes the collection read the table
  // again from the server.
  FReadFromFile = true;
  ClearFields();
  // ReadCount is given the least number of bytes one field takes in the file.
  const int count = reader.ReadCount(MinFieldBytes);
  for (int i = 0; i < count; ++i) {
    TpFIBFieldInfo& info = AddField(reader.ReadString());
    info.SetIsComputed(reader.ReadFlag());
    info.SetCanIncToWhereClause(reader.ReadFlag());
    info.SetDefaultValueEmptyString(reader.ReadFlag());
    info.SetWithAdditionalInfo(reader.ReadFlag());
    info.SetVisible(reader.ReadFlag());
    info.SetIsTriggered(reader.ReadFlag());
    info.SetDisplayWidth(reader.ReadInt32());
    info.SetDefaultValue(reader.ReadString());
    info.SetDomainName(reader.ReadString());
    info.SetDisplayLabel(reader.ReadString());
    info.SetEditFormat(reader.ReadString());
    info.SetDisplayFormat(reader.ReadString());
    info.OtherInfo().SetText(reader.ReadString());
  }
}
