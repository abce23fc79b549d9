// A schema cache file that was damaged is never trusted. Seeded random
// damage (a byte changed, the file cut, a byte inserted) to a real cache
// file of twelve tables: the file is refused whole, the application
// connection reads every table afresh, what it then knows of each table
// equals a fresh read from the server, generated modify texts name every
// changed column, new records get the columns' defaults, and the file it
// writes at close is whole again. And a column that the cached information
// lacks (a file that lies, or a table changed since it was read) makes the
// layer read the table again instead of leaving the column out.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "dbaccess/connection/app_database.h"
#include "dbaccess/dataset/pfib_dataset.h"
#include "dbaccess/metadata/metadata_caches.h"
#include "dbaccess/metadata/table_info.h"
#include "dbaccess/metadata/table_info_collect.h"
#include "framework/core/text/text.h"
#include "tests/dbaccess/metadata_fixture.h"
#include "tests/support/crc32.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int TableCount = 12;

std::string TableName(int i) { return (i < 10 ? "T0" : "T") + std::to_string(i); }

// The file with its check sum made true for the content as it now is.
std::string Resealed(const std::string& file) {
  std::string content = file.substr(0, file.size() - 4);
  const std::uint32_t crc = Crc32(content);
  for (int shift = 0; shift < 32; shift += 8) content.push_back(static_cast<char>((crc >> shift) & 0xFF));
  return content;
}

// Everything an entry holds, as one text.
std::string Described(TpFIBTableInfo& info) {
  std::string text = info.DBName() + "|" + info.TableName() + "|" + std::to_string(info.FormatVersion()) + "|" +
                     std::to_string(info.RepositoryVersion()) + "|" + (info.WithRepository() ? "R" : "-") + "|" +
                     info.PrimaryKeyFields();
  for (int i = 0; i < info.FieldCount(); ++i) {
    const TpFIBFieldInfo& field = info.FieldInfos(i);
    text += "\n" + info.FieldName(i) + ": " + (field.IsComputed() ? "computed " : "") + "default [" +
            field.DefaultValue() + "]" + (field.DefaultValueIsLiteral() ? " literal" : "") +
            (field.DefaultValueEmptyString() ? " empty" : "") + (field.CanIncToWhereClause() ? " where" : "") +
            " domain " + field.DomainName() + (field.WithAdditionalInfo() ? " info" : "") + " [" +
            field.DisplayLabel() + "|" + field.EditFormat() + "|" + field.DisplayFormat() + "|" +
            field.OtherInfo().Text() + "|" + std::to_string(field.DisplayWidth()) + "]" +
            (field.Visible() ? " visible" : "") + (field.IsTriggered() ? " triggered" : "");
  }
  return text;
}

class SchemaCacheDamageTest : public MetadataTest {
 protected:
  void SetUp() override {
    MetadataTest::SetUp();
    // Defaults of each kind: a text, a number, a quoted word that is a
    // text and not the server's value, none; and a computed column.
    for (int i = 1; i <= TableCount; ++i) {
      ExecuteSQL("CREATE TABLE " + TableName(i) + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) DEFAULT 'name " +
                 std::to_string(i) + "', QTY INTEGER DEFAULT " + std::to_string(i) +
                 ", WORD VARCHAR(20) DEFAULT 'USER', NOTE VARCHAR(20), TWICE COMPUTED BY (QTY * 2))");
      ExecuteSQL("INSERT INTO " + TableName(i) + " (ID, NAME, QTY, WORD, NOTE) VALUES (1, 'a', 0, 'b', 'c')");
    }
  }

  std::string CacheFile() const { return (std::filesystem::path(Folder()) / "schema.mcf").string(); }

  TpFIBDatabase& CachingDatabase() {
    TpFIBDatabase& db = NewAppDatabase("DB");
    TCacheSchemaOptions& options = db.CacheSchemaOptions();
    options.SetLocalCacheFile(CacheFile());
    options.SetAutoLoadFromFile(true);
    options.SetValidateAfterLoad(true);
    options.SetAutoSaveToFile(true);
    return db;
  }

  // A write transaction on the caching database.
  TFIBTransaction& WriteTransaction(TpFIBDatabase& db) {
    TFIBTransaction& transaction = NewTransaction("TRW", &db);
    transaction.TRParams().SetText("write\nread_committed\nrec_version\nnowait");
    return transaction;
  }

  // Every table read afresh, as the server has it now.
  std::map<std::string, std::string> FreshReads(TFIBDatabase& db) {
    ListTableInfo().Clear();
    std::map<std::string, std::string> reads;
    for (int i = 1; i <= TableCount; ++i)
      reads[TableName(i)] = Described(*ListTableInfo().GetTableInfo(&db, TableName(i), false));
    return reads;
  }

  // A dataset on the table that prepares its fields from the metadata
  // (defaults included) and generates modify texts of changed columns.
  TpFIBDataSet& DataSetOn(TpFIBDatabase& db, TFIBTransaction& transaction, const std::string& table) {
    auto* data = new TpFIBDataSet(&Form());  // owned by the form
    data->SetDatabase(&db);
    data->SetTransaction(&transaction);
    data->SelectSQL().SetText("select ID, NAME, QTY, WORD, NOTE, TWICE from " + table);
    data->AutoUpdateOptions().SetAutoReWriteSqls(true);
    data->AutoUpdateOptions().SetCanChangeSQLs(true);
    data->AutoUpdateOptions().SetUpdateOnlyModifiedFields(true);
    data->AutoUpdateOptions().SetUpdateTableName(table);
    data->AutoUpdateOptions().SetKeyFields("ID");
    return *data;
  }

  // What the user sees and would save on the table.
  void CheckEditing(TpFIBDatabase& db, TFIBTransaction& transaction, int i) {
    const std::string table = TableName(i);
    SCOPED_TRACE(table);
    TpFIBDataSet& data = DataSetOn(db, transaction, table);
    data.Open();
    data.Insert();
    EXPECT_EQ(data.FieldByName("NAME")->AsString(), "name " + std::to_string(i));
    EXPECT_EQ(data.FieldByName("QTY")->AsInteger(), i);
    EXPECT_EQ(data.FieldByName("WORD")->AsString(), "USER");
    EXPECT_TRUE(data.FieldByName("NOTE")->IsNull());
    data.Cancel();
    data.Edit();
    for (const char* name : {"NAME", "WORD", "NOTE"}) data.FieldByName(name)->SetAsString("changed");
    data.FieldByName("QTY")->SetAsInteger(7);
    const std::string text = data.GenerateSQLText(table, "ID", skModify);
    EXPECT_EQ(text, "Update " + table +
                        " Set\r\n     NAME=?NEW_NAME,\r\n     QTY=?NEW_QTY,\r\n     WORD=?NEW_WORD,\r\n     "
                        "NOTE=?NEW_NOTE\r\nwhere " +
                        table + ".ID=?OLD_ID");
    data.Cancel();
    data.Close();
    data.Free();
  }
};

// ---- Damaged files ----------------------------------------------------------------------------

std::string Damaged(const std::string& file, std::mt19937& rng, std::string& how) {
  std::string damaged = file;
  const auto position = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size)(rng); };
  switch (rng() % 3) {
    case 0: {
      const std::size_t at = position(file.size() - 1);
      const auto change = static_cast<char>(1 + rng() % 255);
      damaged[at] = static_cast<char>(damaged[at] ^ change);
      how = "byte " + std::to_string(at) + " changed";
      break;
    }
    case 1: {
      const std::size_t at = position(file.size() - 1);
      damaged.resize(at);
      how = "cut at " + std::to_string(at);
      break;
    }
    default: {
      const std::size_t at = position(file.size());
      damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(rng() % 256));
      how = "byte inserted at " + std::to_string(at);
      break;
    }
  }
  return damaged;
}

TEST_F(SchemaCacheDamageTest, ADamagedFileIsRefusedWholeAndHealsAtTheNextSave) {
  TpFIBDatabase& db = CachingDatabase();
  TFIBTransaction& transaction = WriteTransaction(db);
  db.OpenConnection();
  const std::map<std::string, std::string> fresh = FreshReads(db);
  db.CloseConnection(false);
  const std::string whole = ReadFileText(CacheFile());
  ASSERT_FALSE(whole.empty());

  std::mt19937 rng(34);
  // Loading alone, many times: no damaged file is taken, not even in part.
  for (int round = 0; round < 3000; ++round) {
    std::string how;
    const std::string damaged = Damaged(whole, rng, how);
    TpFIBTableInfoCollect cache;
    EXPECT_FALSE(cache.LoadFromBytes(damaged)) << how;
    EXPECT_EQ(cache.Count(), 0) << how;
  }

  // Through the application connection: loaded, validated, used and saved.
  for (int round = 0; round < 40; ++round) {
    std::string how;
    WriteFileText(CacheFile(), Damaged(whole, rng, how));
    SCOPED_TRACE(how);
    RestartMetadataCaches();
    db.OpenConnection();
    // What the connection kept of the file is what the server says.
    for (int i = 0; i < ListTableInfo().Count(); ++i) {
      TpFIBTableInfo& info = ListTableInfo().Items(i);
      if (info.TableName() == AliasTableName) continue;
      EXPECT_EQ(Described(info), fresh.at(info.TableName()));
    }
    const int table = 1 + static_cast<int>(rng() % TableCount);
    CheckEditing(db, transaction, table);
    for (int i = 1; i <= TableCount; ++i)
      EXPECT_EQ(Described(*ListTableInfo().GetTableInfo(&db, TableName(i), false)), fresh.at(TableName(i)));
    db.CloseConnection(false);
    // Written anew at close: whole, and true.
    TpFIBTableInfoCollect saved;
    ASSERT_TRUE(saved.LoadFromBytes(ReadFileText(CacheFile())));
    for (int i = 1; i <= TableCount; ++i) {
      TpFIBTableInfo* info = saved.FindTableInfo(DatabasePath(), TableName(i));
      ASSERT_NE(info, nullptr) << TableName(i);
      EXPECT_EQ(Described(*info), fresh.at(TableName(i)));
    }
  }
}

TEST_F(SchemaCacheDamageTest, AWholeFileKeepsEveryDetailOfAFreshRead) {
  TpFIBDatabase& db = CachingDatabase();
  TFIBTransaction& transaction = WriteTransaction(db);
  db.OpenConnection();
  const std::map<std::string, std::string> fresh = FreshReads(db);
  db.CloseConnection(false);
  RestartMetadataCaches();
  db.OpenConnection();
  ASSERT_EQ(ListTableInfo().Count(), TableCount);
  for (int i = 1; i <= TableCount; ++i) {
    EXPECT_EQ(Described(*ListTableInfo().GetTableInfo(&db, TableName(i), false)), fresh.at(TableName(i)));
    CheckEditing(db, transaction, i);
  }
  db.CloseConnection(false);
}

// ---- Information that lacks a column ----------------------------------------------------------

class LackingColumn;

struct TLackingColumn {
  const char* Name;
  // Leaves the cache with an entry for T03 that has no column QTY, the
  // connection open.
  void (*Arrange)(LackingColumn& test, TpFIBDatabase& db);
};

std::ostream& operator<<(std::ostream& os, const TLackingColumn& c) { return os << c.Name; }

class LackingColumn : public SchemaCacheDamageTest, public ::testing::WithParamInterface<TLackingColumn> {
 public:
  using SchemaCacheDamageTest::CacheFile;
  using SchemaCacheDamageTest::ExecuteSQL;
};

TEST_P(LackingColumn, IsReadAgainAndSaved) {
  TpFIBDatabase& db = CachingDatabase();
  db.CacheSchemaOptions().SetAutoSaveToFile(false);
  TFIBTransaction& transaction = WriteTransaction(db);
  GetParam().Arrange(*this, db);
  ASSERT_EQ(ListTableInfo().GetTableInfo(&db, "T03", false)->FieldInfo("QTY"), nullptr);

  TpFIBDataSet& data = DataSetOn(db, transaction, "T03");
  data.Open();
  data.Edit();
  data.FieldByName("QTY")->SetAsInteger(7);
  data.FieldByName("NOTE")->SetAsString("changed");
  data.Post();
  transaction.Commit();
  EXPECT_EQ(QueryRows("select QTY, NOTE from T03"), (std::vector<std::vector<std::string>>{{"7", "changed"}}));
  EXPECT_NE(ListTableInfo().GetTableInfo(&db, "T03", false)->FieldInfo("QTY"), nullptr);
  data.Close();
  db.CloseConnection(false);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LackingColumn,
    ::testing::Values(
        // A file whose check sum holds but whose column name is not the
        // table's (an older writer's mistake, or one made on purpose).
        TLackingColumn{"AFileThatLies",
                       [](LackingColumn& test, TpFIBDatabase& db) {
                         const std::string path = test.CacheFile();
                         db.OpenConnection();
                         ListTableInfo().GetTableInfo(&db, "T03", false);
                         db.CloseConnection(false);
                         ListTableInfo().SaveToFile(path);
                         std::string file = ReadFileText(path);
                         const std::size_t at = file.find("QTY");
                         ASSERT_NE(at, std::string::npos);
                         file[at + 2] = 'Z';
                         WriteFileText(path, Resealed(file));
                         RestartMetadataCaches();
                         db.OpenConnection();
                       }},
        // A file written before the table gained the column, taken as it
        // is by the program's own handler.
        TLackingColumn{"AnOlderFileTheHandlerAccepts",
                       [](LackingColumn& test, TpFIBDatabase& db) {
                         test.ExecuteSQL("ALTER TABLE T03 DROP TWICE");
                         test.ExecuteSQL("ALTER TABLE T03 DROP QTY");
                         db.OpenConnection();
                         ListTableInfo().GetTableInfo(&db, "T03", false);
                         db.CloseConnection(false);
                         ListTableInfo().SaveToFile(test.CacheFile());
                         test.ExecuteSQL("ALTER TABLE T03 ADD QTY INTEGER DEFAULT 3");
                         test.ExecuteSQL("ALTER TABLE T03 ADD TWICE COMPUTED BY (QTY * 2)");
                         RestartMetadataCaches();
                         db.OnAcceptCacheSchema = [](const std::string&, bool& accept) { accept = true; };
                         db.OpenConnection();
                       }},
        // The table gained the column after its information was read.
        TLackingColumn{"ATableChangedSinceItWasRead",
                       [](LackingColumn& test, TpFIBDatabase& db) {
                         test.ExecuteSQL("ALTER TABLE T03 DROP TWICE");
                         test.ExecuteSQL("ALTER TABLE T03 DROP QTY");
                         db.OpenConnection();
                         ListTableInfo().GetTableInfo(&db, "T03", false);
                         test.ExecuteSQL("ALTER TABLE T03 ADD QTY INTEGER DEFAULT 3");
                         test.ExecuteSQL("ALTER TABLE T03 ADD TWICE COMPUTED BY (QTY * 2)");
                       }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
