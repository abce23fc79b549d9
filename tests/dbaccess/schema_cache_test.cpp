// The schema cache on the embedded engine: written to its file and read
// back whole, checked against the database it was read from (by a handler,
// one entry at a time, or against the server's listings), and kept by the
// application connection across a close and the next connect.

#include "dbaccess/metadata/table_info_collect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "dbaccess/connection/app_database.h"
#include "dbaccess/metadata/error_messages.h"
#include "dbaccess/metadata/metadata_caches.h"
#include "framework/core/storage/file_io.h"
#include "tests/dbaccess/metadata_fixture.h"
#include "tests/support/listings.h"
#include "tests/support/raised.h"
#include "tests/support/temp_folder.h"

namespace {

// Fixture over MetadataTest that names the cache file inside the test's folder, lists the cache's
// entries by table name, and makes numbered one-column tables; every test here works on the shared
// list reached through ListTableInfo().
class SchemaCacheTest : public MetadataTest {
 protected:
  // The first test expects the folder to hold only this file and test.fdb after a save, so a save
  // must leave no other file beside it.
  std::string CacheFile() const { return (std::filesystem::path(Folder()) / "schema.mcf").string(); }

  // The table names of the cache's entries, in its order.
  static Names Entries() {
    Names names;
    // The expectations in this file show the cache kept in ascending byte order of names, whatever
    // order entries were added in: PEOPLE comes before P_NAMES because 'E' sorts below '_'.
    for (int i = 0; i < ListTableInfo().Count(); ++i) names.push_back(ListTableInfo().Items(i).TableName());
    return names;
  }

  // Tables T01..Tnn with one column each.
  void CreateTables(int count) {
    for (int i = 1; i <= count; ++i) ExecuteSQL("CREATE TABLE " + TableName(i) + " (ID INTEGER)");
  }
  // Pads numbers below ten so names sort in number order: 5 gives "T05" and 12 gives "T12", which
  // keeps T09 before T10 in expected lists.
  static std::string TableName(int i) { return (i < 10 ? "T0" : "T") + std::to_string(i); }
};

TEST_F(SchemaCacheTest, WhatIsSavedLoadsBackTheSame) {
  CreatePeople();
  CreateFieldsInfo();
  // The repository row gives NAME a label, a width and a hint, and gives the table version 4; all
  // of these are checked again after the reload.
  ExecuteSQL(
      "INSERT INTO FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, DISPLAY_LABEL, VISIBLE, DISPLAY_WIDTH, FIB$VERSION, "
      "HINT) VALUES ('PEOPLE', 'NAME', 'Name', 1, 12, 4, 'a hint')");
  TFIBDatabase& db = OpenDatabase("DB");
  // Asking for the key here stores "ID2;ID1" in the entry before the save. In the next test the
  // key is never asked for, so it is saved as deferred.
  ListTableInfo().GetTableInfo(&db, "PEOPLE", true)->PrimaryKeyFields();
  ListTableInfo().GetTableInfo(&db, "V_PEOPLE", false);
  ListTableInfo().GetTableInfo(&db, "P_NAMES", false);
  // Taken before the file save so the file's text can be compared with these bytes exactly.
  const std::string saved = ListTableInfo().SaveToBytes();
  ListTableInfo().SaveToFile(CacheFile());
  EXPECT_EQ(ReadFileText(CacheFile()), saved);
  // Written beside it and renamed: nothing else is left in the folder.
  EXPECT_EQ(FilesIn(Folder()), (Names{"schema.mcf", "test.fdb"}));

  // Clearing first means every value checked below must come from the file, not from entries left
  // in memory.
  ListTableInfo().Clear();
  ASSERT_TRUE(ListTableInfo().LoadFromFile(CacheFile()));
  // Saving the reloaded cache gives the same bytes, so loading loses nothing that saving wrote.
  EXPECT_EQ(ListTableInfo().SaveToBytes(), saved);
  EXPECT_EQ(Entries(), (Names{"PEOPLE", "P_NAMES", "V_PEOPLE"}));
  // Looked up by database path and name with no connection, which is how entries read from a file
  // are found.
  TpFIBTableInfo* people = ListTableInfo().FindTableInfo(DatabasePath(), "PEOPLE");
  ASSERT_NE(people, nullptr);
  EXPECT_TRUE(people->WithRepository());
  EXPECT_EQ(people->RepositoryVersion(), 4);
  EXPECT_EQ(people->StoredPrimaryKeyFields(), "ID2;ID1");
  const TpFIBFieldInfo& name = *people->FieldInfo("NAME");
  EXPECT_EQ(name.DefaultValue(), "O'Brien");
  EXPECT_EQ(name.DisplayLabel(), "Name");
  EXPECT_EQ(name.DisplayWidth(), 12);
  EXPECT_EQ(Lines(name.OtherInfo()), (Names{"HINT=a hint"}));
  EXPECT_EQ(people->FieldInfo("FLAG")->DomainName(), "D_BOOLEAN");
  EXPECT_FALSE(people->FieldInfo("NOTES")->CanIncToWhereClause());
  EXPECT_TRUE(people->FieldInfo("FULL_NAME")->IsComputed());
  // The flag keeps an empty-string default apart from no default through the round trip.
  EXPECT_TRUE(people->FieldInfo("EMPTY_TEXT")->DefaultValueEmptyString());

  // An empty cache leaves no file behind.
  ListTableInfo().Clear();
  ListTableInfo().SaveToFile(CacheFile());
  // With nothing to write, no file is created, and loading then reports false for the missing
  // file.
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));
  EXPECT_FALSE(ListTableInfo().LoadFromFile(CacheFile()));
}

TEST_F(SchemaCacheTest, AnEntryReadFromTheFileReadsItsKeyWhenAskedForOnAConnection) {
  CreatePeople();
  TFIBDatabase& db = OpenDatabase("DB");
  ListTableInfo().GetTableInfo(&db, "PEOPLE", false);  // its key not read yet
  ListTableInfo().SaveToFile(CacheFile());
  ASSERT_TRUE(ListTableInfo().LoadFromFile(CacheFile()));
  TpFIBTableInfo* info = ListTableInfo().GetTableInfo(&db, "PEOPLE", false);
  // The entry handed back is the one read from the file, still holding the deferred marker rather
  // than a key.
  EXPECT_EQ(info->StoredPrimaryKeyFields(), DeferredPrimaryKey);
  // Asking for the key on a connection reads it from the database at that point.
  EXPECT_EQ(info->PrimaryKeyFields(), "ID2;ID1");
}

// ---- Validation ---------------------------------------------------------------------------------

TEST_F(SchemaCacheTest, AnAcceptHandlerDecidesForEveryEntry) {
  CreatePeople();
  TFIBDatabase& db = OpenDatabase("DB");
  for (const char* table : {"PEOPLE", "V_PEOPLE", "P_NAMES"}) ListTableInfo().GetTableInfo(&db, table, false);
  Names asked;
  // The handler gets each entry's name and a flag it sets to keep (true) or drop (false) that
  // entry.
  ListTableInfo().ValidateSchemaCache(&db, [&](const std::string& name, bool& accept) {
    asked.push_back(name);
    accept = name == "PEOPLE";
  });
  // The cache holds PEOPLE, P_NAMES, V_PEOPLE in that order, and the handler is called from the
  // last index down.
  EXPECT_EQ(asked, (Names{"V_PEOPLE", "P_NAMES", "PEOPLE"}));  // last first
  EXPECT_EQ(Entries(), (Names{"PEOPLE"}));
  // A handler that leaves Accept alone drops everything.
  ListTableInfo().ValidateSchemaCache(&db, [](const std::string&, bool&) {});
  EXPECT_EQ(ListTableInfo().Count(), 0);
}

TEST_F(SchemaCacheTest, FewEntriesAreCheckedOneByOne) {
  CreatePeople();
  CreateFieldsInfo();
  ExecuteSQL("INSERT INTO FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, FIB$VERSION) VALUES ('V_PEOPLE', 'ID1', 1)");
  const std::string otherPath = CreateDatabase("other.fdb");
  TFIBDatabase& db = OpenDatabase("DB");
  TFIBDatabase& other = OpenDatabase("Other", otherPath);
  for (const char* table : {"PEOPLE", "V_PEOPLE", "P_NAMES"}) ListTableInfo().GetTableInfo(&db, table, true);
  ListTableInfo().GetTableInfo(&other, "RDB$DATABASE", false);
  // With an empty handler each entry is checked against the database itself; nothing has changed
  // yet, so all four stay.
  ListTableInfo().ValidateSchemaCache(&db, {});
  EXPECT_EQ(Entries(), (Names{"PEOPLE", "P_NAMES", "RDB$DATABASE", "V_PEOPLE"}));

  // A table whose format changed, and a view whose repository rows did.
  ExecuteSQL("ALTER TABLE PEOPLE ALTER COLUMN EMPTY_TEXT TYPE VARCHAR(20)");
  // Moving V_PEOPLE's repository version from 1 to 2 makes its cached entry stale, although the
  // view itself is unchanged.
  ExecuteSQL("UPDATE FIB$FIELDS_INFO SET FIB$VERSION = 2 WHERE TABLE_NAME = 'V_PEOPLE'");
  ListTableInfo().ValidateSchemaCache(&db, {});
  // The other database's entry is not this database's to judge.
  EXPECT_EQ(Entries(), (Names{"P_NAMES", "RDB$DATABASE"}));
}

TEST_F(SchemaCacheTest, ManyEntriesAreCheckedAgainstTheServersListings) {
  CreateTables(12);
  const std::string otherPath = CreateDatabase("other.fdb");
  TFIBDatabase& db = OpenDatabase("DB");
  TFIBDatabase& other = OpenDatabase("Other", otherPath);
  for (int i = 1; i <= 12; ++i) ListTableInfo().GetTableInfo(&db, TableName(i), false);
  // The table is made through the other connection's own transaction, so it exists only in
  // other.fdb.
  TFIBTransaction& tr = NewTransaction("TR", &other);
  tr.StartTransaction();
  Execute(other, tr, "CREATE TABLE ONLY_THERE (ID INTEGER)");
  tr.Commit();
  ListTableInfo().GetTableInfo(&other, "ONLY_THERE", false);

  // T05 gets a new column and T07 is gone; both entries must be dropped while this database's
  // other ten stay.
  ExecuteSQL("ALTER TABLE T05 ADD NAME VARCHAR(10)");
  ExecuteSQL("DROP TABLE T07");
  ListTableInfo().ValidateSchemaCache(&db, {});
  // ONLY_THERE comes first because 'O' sorts before 'T'. After it come T01 to T12 without T05 and
  // T07, eleven entries in all.
  Names expected{"ONLY_THERE"};
  for (int i = 1; i <= 12; ++i)
    if (i != 5 && i != 7) expected.push_back(TableName(i));
  EXPECT_EQ(Entries(), expected);
}

TEST_F(SchemaCacheTest, WithARepositoryManyEntriesMustMatchItsVersionsToo) {
  CreateTables(11);
  CreateFieldsInfo();
  ExecuteSQL("INSERT INTO FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, FIB$VERSION) VALUES ('T01', 'ID', 5)");
  ExecuteSQL("INSERT INTO FIB$FIELDS_INFO (TABLE_NAME, FIELD_NAME, FIB$VERSION) VALUES ('T02', 'ID', 6)");
  TFIBDatabase& db = OpenDatabase("DB");
  // Read with the repository, so each entry carries the version it saw: 5 for T01, 6 for T02, and
  // none for the rest.
  for (int i = 1; i <= 11; ++i) ListTableInfo().GetTableInfo(&db, TableName(i), true);
  // T02's version moves from 6 to 8, so its entry no longer matches; T01 still matches at 5.
  ExecuteSQL("UPDATE FIB$FIELDS_INFO SET FIB$VERSION = 8 WHERE TABLE_NAME = 'T02'");
  ListTableInfo().ValidateSchemaCache(&db, {});
  // A table without repository rows has no version there to match.
  EXPECT_EQ(Entries(), (Names{"T01"}));
}

// ---- The application connection ---------------------------------------------------------------

class AppSchemaCacheTest : public SchemaCacheTest {
 protected:
  // Builds an application connection that loads the cache file at connect and writes it at close.
  // Validation after load is left at its setting, which the tests below show is on unless turned
  // off.
  TpFIBDatabase& NewCachingDatabase(const std::string& name) {
    TpFIBDatabase& db = NewAppDatabase(name);
    TCacheSchemaOptions& options = db.CacheSchemaOptions();
    options.SetLocalCacheFile(CacheFile());
    options.SetAutoLoadFromFile(true);
    options.SetAutoSaveToFile(true);
    return db;
  }
  // The error messages are written beside the cache under this name, as the tests show after a
  // close.
  std::string ErrorFile() const { return (std::filesystem::path(Folder()) / "schema.err").string(); }
};

TEST_F(AppSchemaCacheTest, TheCacheIsSavedAtCloseAndReadAtTheNextConnect) {
  CreatePeople();
  TpFIBDatabase& db = NewCachingDatabase("DB");
  db.OpenConnection();
  // Connecting when no file exists creates none.
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));
  ListTableInfo().GetTableInfo(&db, "PEOPLE", false);
  ListTableInfo().GetTableInfo(&db, "V_PEOPLE", false);
  ListErrorMessages().AddMessage(DatabasePath(), "PK_PEOPLE", 3, "The person is there already");
  const std::string saved = ListTableInfo().SaveToBytes();
  db.CloseConnection(false);
  // The close wrote the cache as it stood, and wrote the messages to the second file.
  EXPECT_EQ(ReadFileText(CacheFile()), saved);
  EXPECT_TRUE(std::filesystem::exists(ErrorFile()));

  // The next run of the program.
  RestartMetadataCaches();
  // PEOPLE changes while its entry sits in the file, so only a handler that accepts it can keep
  // it.
  ExecuteSQL("ALTER TABLE PEOPLE ADD EXTRA INTEGER");
  Names asked;
  db.OnAcceptCacheSchema = [&](const std::string& name, bool& accept) {
    asked.push_back(name);
    accept = true;
  };
  db.OpenConnection();
  // The handler is asked about both entries, from the last down. Its answer stands even for the
  // changed PEOPLE.
  EXPECT_EQ(asked, (Names{"V_PEOPLE", "PEOPLE"}));
  EXPECT_EQ(Entries(), (Names{"PEOPLE", "V_PEOPLE"}));
  // The messages come back from their own file at the same connect.
  ASSERT_NE(ListErrorMessages().FindMessage(DatabasePath(), "PK_PEOPLE"), nullptr);
  EXPECT_EQ(ListErrorMessages().FindMessage(DatabasePath(), "PK_PEOPLE")->Text(), "The person is there already");

  // Without a handler the changed table is found out and the file written
  // again without it.
  db.CloseConnection(false);
  RestartMetadataCaches();
  db.OnAcceptCacheSchema = nullptr;
  // Without a handler PEOPLE is checked against the database, found changed and dropped.
  db.OpenConnection();
  EXPECT_EQ(Entries(), (Names{"V_PEOPLE"}));
  // The file already matches the cache right after connect, so the drop was written at connect,
  // not at the next close.
  EXPECT_EQ(ReadFileText(CacheFile()), ListTableInfo().SaveToBytes());
}

// A damaged file of the tables is refused; the messages beside it are read
// all the same, and both files are whole after the next close.
TEST_F(AppSchemaCacheTest, ADamagedTablesFileLeavesTheMessagesAndIsWrittenAnew) {
  CreatePeople();
  TpFIBDatabase& db = NewCachingDatabase("DB");
  db.OpenConnection();
  ListTableInfo().GetTableInfo(&db, "PEOPLE", false);
  ListErrorMessages().AddMessage(DatabasePath(), "PK_PEOPLE", 3, "The person is there already");
  db.CloseConnection(false);
  const std::string whole = ReadFileText(CacheFile());
  std::string damaged = whole;
  // Changing one letter in place keeps the file's length the same. The load still refuses the
  // whole file, not just PEOPLE's entry.
  damaged[damaged.find("EMPTY_TEXT")] = 'e';
  WriteFileText(CacheFile(), damaged);

  RestartMetadataCaches();
  db.OpenConnection();
  EXPECT_EQ(ListTableInfo().Count(), 0);
  ASSERT_NE(ListErrorMessages().FindMessage(DatabasePath(), "PK_PEOPLE"), nullptr);
  // Reading PEOPLE again gives the same entry as before, so the close writes a file equal to the
  // undamaged one.
  ListTableInfo().GetTableInfo(&db, "PEOPLE", false);
  db.CloseConnection(false);
  EXPECT_EQ(ReadFileText(CacheFile()), whole);
  TpErrorMessagesCollect messages;
  // A separate collection reads the written messages file; a count of one shows the message read
  // at connect was not written twice.
  ASSERT_TRUE(messages.LoadFromFile(ErrorFile()));
  EXPECT_EQ(messages.MessageCount(DatabasePath()), 1);
}

TEST_F(AppSchemaCacheTest, WithoutValidationTheFileIsTakenAsItIs) {
  CreatePeople();
  TpFIBDatabase& db = NewCachingDatabase("DB");
  // Turned off before connecting, so the loaded entries are kept without being checked.
  db.CacheSchemaOptions().SetValidateAfterLoad(false);
  db.OpenConnection();
  ListTableInfo().GetTableInfo(&db, "PEOPLE", false);
  db.CloseConnection(false);
  RestartMetadataCaches();
  ExecuteSQL("ALTER TABLE PEOPLE ADD EXTRA INTEGER");
  db.OpenConnection();
  ASSERT_EQ(Entries(), (Names{"PEOPLE"}));
  // The kept entry is the one from before EXTRA was added, so it has no such column.
  EXPECT_EQ(ListTableInfo().Items(0).FieldInfo("EXTRA"), nullptr);
}

// Every change to a table that a save depends on, made behind the back of a
// sound cache file: a changed default leaves the table's format version as
// it was, and a new record that leaves the column alone would get the old
// one. Each must be noticed at connect and the table read again; the
// unchanged table stays. Ten entries or fewer are checked one by one, more
// by listings: the changes are made in groups of each size.
struct TSchemaChange {
  // Name of the table whose cached entry must go stale.
  const char* Table;
  // Statements run in order before the first connect, domains before the tables that use them.
  std::vector<const char*> Before;
  // Statement run while the connection is closed, between a sound save and the next connect.
  const char* Change;
  // The column V's default once read again ("-" for none to check).
  const char* NewDefault;
};

// Built once on first call; each parameter pair takes a slice of its twelve changes.
const std::vector<TSchemaChange>& SchemaChanges() {
  static const std::vector<TSchemaChange> changes{
      {"COL_SET_DEFAULT", {"CREATE TABLE COL_SET_DEFAULT (ID INTEGER, V INTEGER DEFAULT 1)"},
       "ALTER TABLE COL_SET_DEFAULT ALTER COLUMN V SET DEFAULT 2", "2"},
      {"COL_DROP_DEFAULT", {"CREATE TABLE COL_DROP_DEFAULT (ID INTEGER, V VARCHAR(5) DEFAULT 'x')"},
       "ALTER TABLE COL_DROP_DEFAULT ALTER COLUMN V DROP DEFAULT", ""},
      {"COL_NEW_DEFAULT", {"CREATE TABLE COL_NEW_DEFAULT (ID INTEGER, V INTEGER)"},
       "ALTER TABLE COL_NEW_DEFAULT ALTER COLUMN V SET DEFAULT 7", "7"},
      {"DOM_SET_DEFAULT",
       {"CREATE DOMAIN D_SET AS INTEGER DEFAULT 1", "CREATE TABLE DOM_SET_DEFAULT (ID INTEGER, V D_SET)"},
       "ALTER DOMAIN D_SET SET DEFAULT 3", "3"},
      {"DOM_DROP_DEFAULT",
       {"CREATE DOMAIN D_DROP AS INTEGER DEFAULT 1", "CREATE TABLE DOM_DROP_DEFAULT (ID INTEGER, V D_DROP)"},
       "ALTER DOMAIN D_DROP DROP DEFAULT", ""},
      {"COMPUTED", {"CREATE TABLE COMPUTED (ID INTEGER, V COMPUTED BY (ID + 1))"},
       "ALTER TABLE COMPUTED ALTER COLUMN V COMPUTED BY (ID + 2)", "-"},
      {"DOMAIN_CHANGED",
       {"CREATE DOMAIN D_OLD AS INTEGER DEFAULT 1", "CREATE DOMAIN D_NEW AS INTEGER DEFAULT 1",
        "CREATE TABLE DOMAIN_CHANGED (ID INTEGER, V D_OLD)"},
       "ALTER TABLE DOMAIN_CHANGED ALTER COLUMN V TYPE D_NEW", "1"},
      {"COL_ADDED", {"CREATE TABLE COL_ADDED (ID INTEGER, V INTEGER)"}, "ALTER TABLE COL_ADDED ADD W INTEGER",
       "-"},
      {"COL_DROPPED", {"CREATE TABLE COL_DROPPED (ID INTEGER, V INTEGER, W INTEGER)"},
       "ALTER TABLE COL_DROPPED DROP W", "-"},
      {"COL_RETYPED", {"CREATE TABLE COL_RETYPED (ID INTEGER, V INTEGER)"},
       "ALTER TABLE COL_RETYPED ALTER COLUMN V TYPE BIGINT", "-"},
      {"COL_NOT_NULL", {"CREATE TABLE COL_NOT_NULL (ID INTEGER, V INTEGER)"},
       "ALTER TABLE COL_NOT_NULL ALTER COLUMN V SET NOT NULL", "-"},
      {"DOM_NOT_NULL", {"CREATE DOMAIN D_NN AS INTEGER", "CREATE TABLE DOM_NOT_NULL (ID INTEGER, V D_NN)"},
       "ALTER DOMAIN D_NN SET NOT NULL", "-"},
  };
  return changes;
}

// The changes [first, end) of the list.
class StaleSchemaCacheTest : public AppSchemaCacheTest,
                             public ::testing::WithParamInterface<std::pair<std::size_t, std::size_t>> {};

TEST_P(StaleSchemaCacheTest, EveryChangeASaveDependsOnIsNoticedAtConnect) {
  const std::span<const TSchemaChange> changes =
      std::span(SchemaChanges()).subspan(GetParam().first, GetParam().second - GetParam().first);
  for (const TSchemaChange& change : changes)
    for (const char* sql : change.Before) ExecuteSQL(sql);
  // A table that no change touches, to show validation drops nothing it should keep.
  ExecuteSQL("CREATE TABLE UNCHANGED (ID INTEGER, V INTEGER DEFAULT 5)");
  TpFIBDatabase& db = NewCachingDatabase("DB");
  db.OpenConnection();
  for (const TSchemaChange& change : changes) ListTableInfo().GetTableInfo(&db, change.Table, false);
  ListTableInfo().GetTableInfo(&db, "UNCHANGED", false);
  db.CloseConnection(false);

  // The file is sound: read back unchanged, it keeps every entry.
  RestartMetadataCaches();
  db.OpenConnection();
  // One entry per change plus UNCHANGED, e.g. 13 for the whole list.
  ASSERT_EQ(ListTableInfo().Count(), static_cast<int>(changes.size()) + 1);
  db.CloseConnection(false);

  RestartMetadataCaches();
  // Every change is made while the connection is closed, so the file still holds the entries as
  // they were saved before it.
  for (const TSchemaChange& change : changes) ExecuteSQL(change.Change);
  db.OpenConnection();
  // Every changed table's entry is dropped at connect; only UNCHANGED is left.
  EXPECT_EQ(Entries(), Names{"UNCHANGED"});
  for (const TSchemaChange& change : changes) {
    // "-" marks changes whose default is not checked; an empty string means the column must come
    // back with no default.
    if (std::string(change.NewDefault) == "-") continue;
    // The entry is gone, so this reads the table again from the database and the new default
    // shows, e.g. "2" for COL_SET_DEFAULT.
    const TpFIBFieldInfo* v = ListTableInfo().GetFieldInfo(&db, change.Table, false, "V");
    ASSERT_NE(v, nullptr) << change.Table;
    EXPECT_EQ(v->DefaultValue(), change.NewDefault) << change.Table;
  }
  // UNCHANGED's entry stayed, and its default is still the 5 it was created with.
  EXPECT_EQ(ListTableInfo().GetFieldInfo(&db, "UNCHANGED", false, "V")->DefaultValue(), "5");
}

INSTANTIATE_TEST_SUITE_P(Entries, StaleSchemaCacheTest,
                         ::testing::Values(std::pair<std::size_t, std::size_t>{0, 6},
                                           std::pair<std::size_t, std::size_t>{6, 12},
                                           std::pair<std::size_t, std::size_t>{0, 12}),
                         [](const auto& info) {
                           // Names each instance by slice size: the two slices of six become
                           // OneByOneFrom0 and OneByOneFrom6, and the slice of twelve becomes
                           // ByListings.
                           return info.param.second - info.param.first < 10
                                      ? "OneByOneFrom" + std::to_string(info.param.first)
                                      : std::string("ByListings");
                         });

TEST_F(AppSchemaCacheTest, WithoutAutomaticLoadAndSaveNoFileIsTouched) {
  CreatePeople();
  TpFIBDatabase& db = NewCachingDatabase("DB");
  // Loading stays on; only the save at close is turned off.
  db.CacheSchemaOptions().SetAutoSaveToFile(false);
  db.OpenConnection();
  ListTableInfo().GetTableInfo(&db, "PEOPLE", false);
  db.CloseConnection(false);
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));

  // This text is not a cache; with loading off it must be neither read nor overwritten.
  WriteFileText(CacheFile(), "not a cache");
  db.CacheSchemaOptions().SetAutoLoadFromFile(false);
  db.OpenConnection();
  // No restart came in between, so PEOPLE is still the entry kept in memory from before the close.
  EXPECT_EQ(Entries(), (Names{"PEOPLE"}));
  EXPECT_EQ(ReadFileText(CacheFile()), "not a cache");
}

TEST_F(AppSchemaCacheTest, ACacheTheServerCannotCheckIsDroppedAndTheConnectionStands) {
  // Eleven tables is more than the one-by-one limit, so validation goes through the listings.
  CreateTables(11);
  // A repository from before versions were kept: the listing of its
  // versions fails.
  CreateFieldsInfo(false);
  TpFIBDatabase& db = NewCachingDatabase("DB");
  db.OpenConnection();
  for (int i = 1; i <= 11; ++i) ListTableInfo().GetTableInfo(&db, TableName(i), false);
  db.CloseConnection(false);
  ASSERT_TRUE(std::filesystem::exists(CacheFile()));

  RestartMetadataCaches();
  // The failed check empties the cache and deletes the file instead of failing the connect.
  EXPECT_NO_THROW(db.OpenConnection());
  EXPECT_TRUE(db.Connected());
  EXPECT_EQ(ListTableInfo().Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));

  // A handler's own error is the program's to hear.
  ListTableInfo().GetTableInfo(&db, "T01", false);
  db.CloseConnection(false);
  RestartMetadataCaches();
  db.OnAcceptCacheSchema = [](const std::string&, bool&) { throw Exception("refused"); };
  // Unlike the failed listing, an exception thrown by the handler leaves OpenConnection with the
  // handler's own message.
  EXPECT_EQ(MessageOf([&] { db.OpenConnection(); }), "refused");
}

TEST_F(AppSchemaCacheTest, AConnectionFreedAfterTheLayersShutdownWritesNothing) {
  TpFIBDatabase& db = NewCachingDatabase("DB");
  db.OpenConnection();
  ListTableInfo().GetTableInfo(&db, "RDB$DATABASE", false);
  // The caches are shut down while the connection is still open and the cache still holds an
  // entry.
  ShutdownMetadataCaches();
  EXPECT_NO_THROW(db.Free());
  // Freeing the connection then raises nothing and writes no file, although saving at close is on.
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));
}

}  // namespace
