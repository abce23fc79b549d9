/*
 * TdxRegIniWrapper sends each settings call either to a registry, when FRegistry is set, or
 * otherwise to an ini file, so callers read and write text, integers and booleans the same way
 * with either store. Binary values exist only in the registry: with an ini file their reads give 0
 * and their writes and deletes do nothing. Erasing sections by prefix works only on an ini file,
 * and erases them in one grouped write when the file is a TIniFile.
 */
#include "grid/support/reg_ini_wrapper.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/base/exceptions.h"
#include "framework/core/storage/ini_files.h"
#include "framework/core/storage/registry.h"
#include "framework/core/component/strings.h"

std::string TdxRegIniWrapper::ReadTextValue(std::string_view section, std::string_view ident,
                                            std::string_view defaultValue) {
  // FRegistry wins when set; otherwise FIniFile is used unchecked, so one of the two must be set
  // before any text, integer or boolean call.
  if (FRegistry) return FRegistry->ReadTextValue(section, ident, defaultValue);
  return FIniFile->ReadString(section, ident, defaultValue);
}

void TdxRegIniWrapper::WriteTextValue(std::string_view section, std::string_view ident,
                                      std::string_view value) {
  if (FRegistry)
    FRegistry->WriteTextValue(section, ident, value);
  else
    FIniFile->WriteString(section, ident, value);
}

int TdxRegIniWrapper::ReadIntegerValue(std::string_view section, std::string_view ident, int defaultValue) {
  if (FRegistry) return FRegistry->ReadInteger(section, ident, defaultValue);
  return FIniFile->ReadInteger(section, ident, defaultValue);
}

void TdxRegIniWrapper::WriteIntegerValue(std::string_view section, std::string_view ident, int value) {
  if (FRegistry)
    FRegistry->WriteInteger(section, ident, value);
  else
    FIniFile->WriteInteger(section, ident, value);
}

bool TdxRegIniWrapper::ReadBooleanValue(std::string_view section, std::string_view ident, bool defaultValue) {
  if (FRegistry) return FRegistry->ReadBool(section, ident, defaultValue);
  return FIniFile->ReadBool(section, ident, defaultValue);
}

void TdxRegIniWrapper::WriteBooleanValue(std::string_view section, std::string_view ident, bool value) {
  if (FRegistry)
    FRegistry->WriteBool(section, ident, value);
  else
    FIniFile->WriteBool(section, ident, value);
}

void TdxRegIniWrapper::ReadSections(TStrings& list) {
  if (FRegistry)
    FRegistry->ListSectionNames(list);
  else
    FIniFile->ReadSections(list);
}

void TdxRegIniWrapper::EraseSection(std::string_view section) {
  if (FRegistry)
    FRegistry->RemoveSection(section);
  else
    FIniFile->EraseSection(section);
}

void TdxRegIniWrapper::EraseSectionsWithPrefix(std::string_view prefix) {
  // With a registry this call does nothing, so registry sections are never erased by prefix.
  if (!FIniFile) return;
  // Lists the ini file's section names beginning with prefix, keeping their order; it is a lambda
  // so the same listing can be repeated once the group holds the file.
  const auto matching = [this, prefix] {
    TStringList sections;
    FIniFile->ReadSections(sections);
    std::vector<std::string> names;
    for (int i = 0; i < sections.Count(); ++i) {
      std::string name = sections.Strings(i);
      if (std::string_view(name).starts_with(prefix)) names.push_back(std::move(name));
    }
    return names;
  };
  std::vector<std::string> names = matching();
  // With no match, no group is opened and the file is not touched.
  if (names.empty()) return;
  // A TIniFile rewrites the file at every change; erasing many sections one
  // write each would rewrite it once per section, so they go in one group
  // (which reads the file afresh under its lock: the names are listed
  // again). A memory ini file writes only when asked: no group, whose
  // commit would write it.
  std::optional<TIniFileUpdateScope> group;
  if (dynamic_cast<TIniFile*>(FIniFile)) {
    group.emplace(*FIniFile);
    names = matching();
  }
  for (const std::string& name : names) FIniFile->EraseSection(name);
  // The grouped erasures reach the file here, in one write after every matching section was
  // erased.
  if (group) group->Commit();
}

// Returns 0 when there is no registry, no such key or no such value. With a null buffer or a size
// of 0 or less it returns GetDataSize instead, so a caller can ask for the size first and then
// read with a buffer of that size.
int TdxRegIniWrapper::ReadBinaryValue(std::string_view key, std::string_view name, void* buffer, int size) {
  if (!FRegistry) return 0;
  TRegistryKeyScope restore(*FRegistry);
  // False keeps a missing key from being created by a read.
  if (!FRegistry->OpenKey(key, false)) return 0;
  if (!FRegistry->ValueExists(name)) return 0;
  if (size <= 0 || !buffer) return FRegistry->GetDataSize(name);
  return FRegistry->ReadBinaryData(name, buffer, size);
}

void TdxRegIniWrapper::WriteBinaryValue(std::string_view key, std::string_view name, const void* buffer,
                                        int size) {
  if (!FRegistry) return;
  // Fewer bytes than claimed would be read past the caller's buffer.
  if (size > 0 && !buffer) throw EInvalidPointer("Invalid pointer operation");
  TRegistryKeyScope restore(*FRegistry);
  // True creates a missing key; failing that, the error names the key.
  if (!FRegistry->OpenKey(key, true)) throw ERegistryException("Failed to create key " + std::string(key));
  FRegistry->WriteBinaryData(name, buffer, size);
}

void TdxRegIniWrapper::DeleteBinaryValue(std::string_view key, std::string_view name) {
  if (!FRegistry) return;
  TRegistryKeyScope restore(*FRegistry);
  // A missing key or value is not an error: there is nothing to delete.
  if (!FRegistry->OpenKey(key, false) || !FRegistry->ValueExists(name)) return;
  FRegistry->DeleteValue(name);
}
