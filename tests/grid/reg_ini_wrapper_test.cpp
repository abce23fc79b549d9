/*
 * Tests TdxRegIniWrapper over a registry key and over a memory ini file. Values written through
 * one wrapper are read back through a fresh one, sections are listed and erased, and prefix
 * erasure, binary values and the exact text an ini save leaves on disk are checked per store.
 * Every test gets its storage from RegIniWrapperTest::Open, which drops the previous wrapper and
 * stores before building new ones. A second Open therefore sees only what the first store made
 * lasting, which for the ini file needs Save first. SetUp points an environment variable at a file
 * in the test's own temporary folder, and TearDown removes it.
 */
#include "grid/support/reg_ini_wrapper.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/base/exceptions.h"
#include "framework/core/storage/ini_files.h"
#include "framework/core/storage/registry.h"
#include "framework/core/component/strings.h"
#include "framework/core/text/text.h"
#include "tests/support/file_replacements.h"
#include "tests/support/listings.h"
#include "tests/support/temp_folder.h"

namespace {

// Which storage kind Open builds; the parameterised suites run each test once per value.
enum class Store { Registry, IniFile };

// A registry store and an ini file of the test's own. The registry wrapper
// works below the layout's root key, as the grids open it.
class RegIniWrapperTest : public ::testing::Test {
 protected:
  // The key the registry store opens in Open, and the start of every path the raw TRegistry checks
  // open below it.
  static constexpr const char* Root = "\\Software\\Tulvo\\HOME";

  // Set before any store is made in the test and removed after it; the value is a file inside this
  // test's own temporary folder.
  void SetUp() override { ::setenv("TULVO_REGISTRY", FFolder.File("registry").c_str(), 1); }
  void TearDown() override { ::unsetenv("TULVO_REGISTRY"); }

  // The same path for every Open in one test, so a second ini store reads what the first one
  // saved.
  std::string IniPath() const { return FFolder.File("layout.ini"); }

  // A fresh storage object of the kind, and a wrapper over it.
  TdxRegIniWrapper& Open(Store store) {
    // The wrapper is built over a store, so it is dropped before either store; afterwards only the
    // requested kind exists.
    FWrapper.reset();
    FRegistry.reset();
    FIniFile.reset();
    if (store == Store::Registry) {
      FRegistry = std::make_unique<TRegIniFile>();
      // True asks for the key to be created when missing; a failed open is reported, but the
      // wrapper is still built over the store.
      EXPECT_TRUE(FRegistry->OpenKey(Root, true));
      FWrapper = std::make_unique<TdxRegIniWrapper>(*FRegistry);
    } else {
      // Starts from the file at IniPath if there is one; changes stay in memory until Save.
      FIniFile = std::make_unique<TMemIniFile>(IniPath());
      FWrapper = std::make_unique<TdxRegIniWrapper>(*FIniFile);
    }
    return *FWrapper;
  }
  // Makes what was written lasting (the memory ini file writes on demand).
  void Save() {
    // Only the ini file has anything to write out here; for the registry store this does nothing.
    if (FIniFile) FIniFile->UpdateFile();
  }

  // Declared before the stores and the wrapper, so it is destroyed after them, since members go in
  // reverse order; the wrapper likewise goes before its store.
  TTempFolder FFolder;
  std::unique_ptr<TRegIniFile> FRegistry;
  std::unique_ptr<TMemIniFile> FIniFile;
  std::unique_ptr<TdxRegIniWrapper> FWrapper;
};

// Runs each TEST_P of this suite once per store kind, named Registry and IniFile.
class BothStoresTest : public RegIniWrapperTest, public ::testing::WithParamInterface<Store> {};

INSTANTIATE_TEST_SUITE_P(Stores, BothStoresTest, ::testing::Values(Store::Registry, Store::IniFile),
                         [](const auto& info) {
                           return info.param == Store::Registry ? "Registry" : "IniFile";
                         });

// Writes through one wrapper, saves, then reads through a fresh wrapper over a fresh store, so the
// values must come from the store and not from the wrapper.
TEST_P(BothStoresTest, ValuesRoundTripThroughTheStore) {
  TdxRegIniWrapper& out = Open(GetParam());
  // Non-ASCII text containing a comma, which must come back unchanged.
  const std::string caption = RU("Фамилия, имя");
  out.WriteTextValue("Column0", "Caption", caption);
  // A negative integer, which must keep its sign.
  out.WriteIntegerValue("Column0", "Width", -125);
  out.WriteBooleanValue("Column0", "Visible", false);
  out.WriteBooleanValue("Column1", "Visible", true);
  Save();

  TdxRegIniWrapper& in = Open(GetParam());
  EXPECT_EQ(in.ReadTextValue("Column0", "Caption", "?"), caption);
  EXPECT_EQ(in.ReadIntegerValue("Column0", "Width", 0), -125);
  EXPECT_FALSE(in.ReadBooleanValue("Column0", "Visible", true));
  EXPECT_TRUE(in.ReadBooleanValue("Column1", "Visible", false));
  // Missing sections and values give the defaults.
  EXPECT_EQ(in.ReadTextValue("Column0", "Missing", "dflt"), "dflt");
  // A section never written gives the defaults for integer and boolean reads alike.
  EXPECT_EQ(in.ReadIntegerValue("Column9", "Width", 77), 77);
  EXPECT_TRUE(in.ReadBooleanValue("Column9", "Visible", true));
}

// Writing a value creates its section; erasing a section takes its values with it.
TEST_P(BothStoresTest, SectionsAreListedAndErasedWithTheirValues) {
  TdxRegIniWrapper& store = Open(GetParam());
  store.WriteIntegerValue("Band0", "Width", 1);
  store.WriteIntegerValue("Band1", "Width", 2);
  store.WriteIntegerValue("Column0", "Width", 3);
  TStringList sections;
  store.ReadSections(sections);
  EXPECT_EQ(Lines(sections), (std::vector<std::string>{"Band0", "Band1", "Column0"}));

  store.EraseSection("Band1");
  // The same list is passed again and must end with two lines, so ReadSections replaces its
  // contents rather than appending to them.
  store.ReadSections(sections);
  EXPECT_EQ(Lines(sections), (std::vector<std::string>{"Band0", "Column0"}));
  // The erased section's value now reads as the default.
  EXPECT_EQ(store.ReadIntegerValue("Band1", "Width", -1), -1);
}

// One case: the text stored raw, the default passed to ReadBooleanValue, and the result expected.
struct StoredBoolean {
  const char* Text;
  bool Default;
  bool Expected;
};

// Gives gtest a readable form of the case in failure output.
void PrintTo(const StoredBoolean& b, std::ostream* os) { *os << '"' << b.Text << "\" default " << b.Default; }

class StoredBooleanTest : public RegIniWrapperTest,
                          public ::testing::WithParamInterface<std::tuple<Store, StoredBoolean>> {};

// By the cases, any integer text other than 0 reads true (7 and -1 included), 0 reads false, and
// text that is no number, or is empty, gives whichever default is passed.
TEST_P(StoredBooleanTest, BooleanIsTheIntegerReadingAndNonNumbersGiveTheDefault) {
  const auto& [store, value] = GetParam();
  TdxRegIniWrapper& wrapper = Open(store);
  wrapper.WriteTextValue("Options", "Flag", value.Text);
  EXPECT_EQ(wrapper.ReadBooleanValue("Options", "Flag", value.Default), value.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StoredBooleanTest,
    ::testing::Combine(::testing::Values(Store::Registry, Store::IniFile),
                       ::testing::Values(StoredBoolean{"0", true, false}, StoredBoolean{"1", false, true},
                                         StoredBoolean{"7", false, true}, StoredBoolean{"-1", false, true},
                                         StoredBoolean{"yes", true, true}, StoredBoolean{"yes", false, false},
                                         StoredBoolean{"", true, true})),
    [](const auto& info) {
      // Names are the store kind and the case index, since the stored texts cannot all serve as
      // test names.
      return std::string(std::get<0>(info.param) == Store::Registry ? "Registry" : "IniFile") + "_" +
             std::to_string(info.index);
    });

// In the registry each section is a subkey below Root and each value a string: integers in
// decimal, true as "1". A raw TRegistry, opened without create, checks this.
TEST_F(RegIniWrapperTest, RegistryKeepsEveryValueAsAStringInASubkeyPerSection) {
  TdxRegIniWrapper& store = Open(Store::Registry);
  store.WriteIntegerValue("Column0", "Width", 64);
  store.WriteBooleanValue("Column0", "Sorted", true);

  TRegistry check;
  ASSERT_TRUE(check.OpenKey(std::string(Root) + "\\Column0", false));
  EXPECT_EQ(check.GetDataType("Width"), rdString);
  EXPECT_EQ(check.ReadString("Width"), "64");
  EXPECT_EQ(check.ReadString("Sorted"), "1");
}

// The integer read falls back to the default when the stored text does not parse as a number.
TEST_F(RegIniWrapperTest, IntegerThatIsNotANumberReadsAsTheDefault) {
  TdxRegIniWrapper& store = Open(Store::Registry);
  store.WriteTextValue("Column0", "Width", "wide");
  EXPECT_EQ(store.ReadIntegerValue("Column0", "Width", 42), 42);
}

// The prefix match is exact and case-sensitive: Grid itself, grid.Column2 and Gri all stay, and
// only the two Grid.ColumnN sections go.
TEST_F(RegIniWrapperTest, EraseSectionsWithPrefixErasesMatchingIniSectionsCaseSensitively) {
  TdxRegIniWrapper& store = Open(Store::IniFile);
  for (const char* section : {"Grid", "Grid.Column0", "Grid.Column1", "grid.Column2", "Gri", "Other"})
    store.WriteIntegerValue(section, "Width", 1);
  store.EraseSectionsWithPrefix("Grid.");
  TStringList sections;
  store.ReadSections(sections);
  EXPECT_EQ(Lines(sections), (std::vector<std::string>{"Grid", "grid.Column2", "Gri", "Other"}));
}

// A save erasing old sections and writing new ones leaves the file as it
// always has: the preamble and comments where they were, sections in file
// order (a name met twice merged into its first place, whatever its case),
// an erased section written again at the end, blank lines only after
// sections, "\n" line ends.
struct TIniSaveCase {
  const char* Name;
  // The text written to disk before the store opens it.
  std::string File;
  std::vector<std::string> Prefixes;  // erased in turn
  std::vector<std::array<const char*, 3>> Writes;  // section, name, value
  // The exact file text expected after the commit.
  std::string Saved;
};

// Names the case by its Name in gtest output.
void PrintTo(const TIniSaveCase& c, std::ostream* os) { *os << c.Name; }

class IniSaveOutputTest : public RegIniWrapperTest, public ::testing::WithParamInterface<TIniSaveCase> {};

// In the first case [\F_G10\Columns\Name] stays, because it does not start with the prefix \F_G\.
// [\F_G\Columns\Gone] is erased and never written again, and [\F_G\Columns\Name], erased then
// written, moves to the end. "X = 1 " is saved as X=1, and the blank line before [\F_G] is
// dropped. In the fourth case only R and the written sections remain, in the order they were
// written.
const TIniSaveCase IniSaveCases[] = {
    {"CommentsPreambleAndOtherControlsStay",
     "; layouts\nversion=2\n\n[\\F_G]\nA=1\n; a note\n[\\F_G\\Columns\\Name]\nWidth=60\n"
     "[\\F_G10\\Columns\\Name]\nWidth=7\n[\\F_G\\Columns\\Gone]\nWidth=9\n[Other]\nX = 1 \n",
     {"\\F_G\\"},
     {{"\\F_G", "A", "2"}, {"\\F_G\\Columns\\Name", "Width", "61"}},
     "; layouts\nversion=2\n[\\F_G]\nA=2\n; a note\n\n[\\F_G10\\Columns\\Name]\nWidth=7\n\n[Other]\nX=1\n\n"
     "[\\F_G\\Columns\\Name]\nWidth=61\n\n"},
    {"NamesMetTwiceAndInOtherCaseMerge",
     "[\\F_G\\B0]\nID=0\n[x]\nv=1\n[\\f_g\\b0]\nVisible=1\n[X]\nw=2\n",
     {"\\F_G\\"},
     {{"x", "V", "3"}, {"\\F_G\\B0", "ID", "0"}},
     "[x]\nV=3\nw=2\n\n[\\F_G\\B0]\nID=0\n\n"},
    {"CrLfLineEndsAndBlanksAroundNames",
     "[ \\F_G\\C ]\r\n Width = 5 \r\n\r\n[Kept]\r\nK=v\r\n",
     {"\\F_G\\"},
     {},
     "[Kept]\nK=v\n\n"},
    {"MostSectionsErasedThenWrittenAgain",
     "[P\\1]\na=1\n[P\\2]\na=2\n[Q]\nq=1\n[P\\3]\na=3\n[P\\4]\na=4\n[R]\nr=1\n[P\\5]\na=5\n",
     {"P\\", "Q"},
     {{"P\\3", "a", "30"}, {"S", "s", "1"}, {"P\\1", "a", "10"}, {"R", "r", "2"}},
     "[R]\nr=2\n\n[P\\3]\na=30\n\n[S]\ns=1\n\n[P\\1]\na=10\n\n"},
    {"EverySectionErased", "top\n[A]\na=1\n[AB]\nb=2\n", {"A"}, {}, "top\n"},
    {"NothingMatches", "[A]\na=1\n", {"B"}, {{"A", "b", "2"}}, "[A]\na=1\nb=2\n\n"},
};

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Files, IniSaveOutputTest, ::testing::ValuesIn(IniSaveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The erasures and writes run inside one update scope. With no Save called, the file is only read
// after Commit, then compared byte for byte.
TEST_P(IniSaveOutputTest, ASaveWritesTheFileAsItAlwaysHas) {
  const TIniSaveCase& c = GetParam();
  WriteFileText(IniPath(), c.File);
  TdxRegIniWrapper& store = Open(Store::IniFile);
  {
    // Scoped over the memory ini file the wrapper uses; the committed scope is what leaves the new
    // text on disk here.
    TIniFileUpdateScope update(*FIniFile);
    for (const std::string& prefix : c.Prefixes) store.EraseSectionsWithPrefix(prefix);
    for (const auto& [section, name, value] : c.Writes) store.WriteTextValue(section, name, value);
    update.Commit();
  }
  EXPECT_EQ(ReadFileText(IniPath()), c.Saved);
}

// Erasing sections one by one (a save clearing a control's old columns,
// tens of thousands of them in a long-lived file) costs work in proportion
// to the file, not to the file times the sections erased; the sections
// left, and those written after, are the right ones.
TEST_F(RegIniWrapperTest, ErasingManySectionsCostsWorkInProportionToTheFile) {
  // Two sizes under the same per-section bound, so work growing with the file times the erasures
  // would break the bound at the larger one.
  for (const int old : {1000, 4000}) {
    SCOPED_TRACE(std::to_string(old) + " old sections");
    // [\F_G] plus old column sections, with an [OtherN] section after every hundredth column (i =
    // 0, 100, 200, ...).
    std::string text = "[\\F_G]\nA=1\n";
    for (int i = 0; i < old; ++i) {
      text += "[\\F_G\\Columns\\C" + std::to_string(i) + "]\nWidth=1\n";
      if (i % 100 == 0) text += "[Other" + std::to_string(i) + "]\nV=1\n";
    }
    WriteFileText(IniPath(), text);
    TdxRegIniWrapper& store = Open(Store::IniFile);
    // Every section in the starting file: the columns, old/100 Other sections and [\F_G]; for old
    // = 1000 that is 1000 + 10 + 1 = 1011.
    const int total = old + old / 100 + 1;
    // Everything of \F_G goes, every even column is written back, then every fourth is erased
    // again, leaving columns 2, 6, 10, ... — old/4 of them.
    store.EraseSection("\\F_G");
    store.EraseSectionsWithPrefix("\\F_G\\");
    for (int i = 0; i < old; i += 2) store.WriteIntegerValue("\\F_G\\Columns\\C" + std::to_string(i), "Width", 2);
    for (int i = 0; i < old; i += 4) store.EraseSection("\\F_G\\Columns\\C" + std::to_string(i));
    // The bound is four units of IndexRenumbered per section of the starting file: 4 x 1011 = 4044
    // for old = 1000.
    EXPECT_LE(FIniFile->IndexRenumbered(), static_cast<std::size_t>(4 * total));
    TStringList sections;
    store.ReadSections(sections);
    // The Other sections were never erased and come first, then the surviving columns in the order
    // written: for old = 1000, 10 + 250 = 260 sections.
    ASSERT_EQ(sections.Count(), old / 100 + old / 4);
    EXPECT_EQ(sections.Strings(0), "Other0");
    // The first surviving column is C2, since C0 was written back and then erased as a multiple of
    // four.
    EXPECT_EQ(sections.Strings(old / 100), "\\F_G\\Columns\\C2");
    // C6 was written back with width 2 and is not a multiple of four, so it keeps that width.
    EXPECT_EQ(store.ReadIntegerValue("\\F_G\\Columns\\C6", "Width", 0), 2);
    EXPECT_FALSE(FIniFile->SectionExists("\\F_G\\Columns\\C4"));
  }
}

// A TIniFile writes the file at every change: erasing by prefix is one
// write of it, and none when nothing matches.
TEST_F(RegIniWrapperTest, EraseSectionsWithPrefixWritesATIniFileOnce) {
  // Thirty Grid.ColumnN sections alternating with thirty OtherN sections.
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += "[Grid.Column" + std::to_string(i) + "]\nWidth=1\n[Other" + std::to_string(i) + "]\nV=1\n";
  WriteFileText(IniPath(), text);
  // A TIniFile wrapped directly, built after the file is written, so it starts from those sixty
  // sections.
  TIniFile ini(IniPath());
  TdxRegIniWrapper store(ini);
  // Counts replacements of files in the folder from here on; the later check expects 0 after this
  // one found 1, so Of counts from its previous call.
  TFileReplacements writes(FFolder.Path());
  store.EraseSectionsWithPrefix("Grid.");
  EXPECT_EQ(writes.Of("layout.ini"), 1);
  TStringList sections;
  // A separate memory ini file reads what reached the disk, not what the wrapper's store holds.
  TMemIniFile(IniPath()).ReadSections(sections);
  EXPECT_EQ(sections.Count(), 30);
  EXPECT_EQ(sections.Strings(29), "Other29");
  // Nothing is left to match, so there must be no write.
  store.EraseSectionsWithPrefix("Grid.");
  EXPECT_EQ(writes.Of("layout.ini"), 0);
}

// Prefix erasure has no effect on the registry store; the value written stays readable.
TEST_F(RegIniWrapperTest, EraseSectionsWithPrefixLeavesTheRegistryAsItIs) {
  TdxRegIniWrapper& store = Open(Store::Registry);
  store.WriteIntegerValue("Grid.Column0", "Width", 1);
  store.EraseSectionsWithPrefix("Grid.");
  EXPECT_EQ(store.ReadIntegerValue("Grid.Column0", "Width", 0), 1);
}

// Binary values go in a subkey per section like the others, and after each call the store's
// current key is back at Root.
TEST_F(RegIniWrapperTest, BinaryValuesRoundTripInTheRegistryBelowTheCurrentKey) {
  TdxRegIniWrapper& store = Open(Store::Registry);
  // Zero bytes inside the data, so the stored size, not a terminator, must bound it.
  const std::array<unsigned char, 6> data{1, 0, 0xFF, 7, 0, 42};
  store.WriteBinaryValue("Filter", "Criteria", data.data(), static_cast<int>(data.size()));
  EXPECT_EQ(FRegistry->CurrentPath(), "Software\\Tulvo\\HOME") << "the current key is restored";

  TdxRegIniWrapper& in = Open(Store::Registry);
  EXPECT_EQ(in.ReadBinaryValue("Filter", "Criteria", nullptr, 0), 6) << "size 0 asks for the stored size";
  std::array<unsigned char, 8> buffer{};
  // A buffer larger than the data gets the 6 stored bytes, and the call returns 6, not the
  // buffer's size.
  EXPECT_EQ(in.ReadBinaryValue("Filter", "Criteria", buffer.data(), static_cast<int>(buffer.size())), 6);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
  std::array<unsigned char, 3> small{};
  // A smaller buffer is filled to its size only: 3 bytes, the third being 0xFF.
  EXPECT_EQ(in.ReadBinaryValue("Filter", "Criteria", small.data(), 3), 3);
  EXPECT_EQ(small[2], 0xFF);
  EXPECT_EQ(FRegistry->CurrentPath(), "Software\\Tulvo\\HOME");

  TRegistry check;
  ASSERT_TRUE(check.OpenKey(std::string(Root) + "\\Filter", false));
  EXPECT_EQ(check.GetDataType("Criteria"), rdBinary);
}

// A missing key or a missing value returns 0, leaves the buffer untouched and creates no key.
TEST_F(RegIniWrapperTest, MissingBinaryKeyOrValueReadsAsNothingAndCreatesNothing) {
  TdxRegIniWrapper& store = Open(Store::Registry);
  std::array<unsigned char, 4> buffer{9, 9, 9, 9};
  EXPECT_EQ(store.ReadBinaryValue("Nowhere", "Criteria", buffer.data(), 4), 0);
  EXPECT_FALSE(FRegistry->KeyExists("Nowhere"));
  // Makes Filter exist without Criteria, for the missing-value case.
  store.WriteTextValue("Filter", "Other", "x");
  EXPECT_EQ(store.ReadBinaryValue("Filter", "Criteria", buffer.data(), 4), 0);
  EXPECT_EQ(store.ReadBinaryValue("Filter", "Criteria", nullptr, 0), 0);
  EXPECT_EQ(buffer[0], 9);
}

// Text stored where bytes are read makes the read throw ERegistryException, and the current key is
// restored even so.
TEST_F(RegIniWrapperTest, CurrentKeyIsRestoredWhenReadingABinaryValueFails) {
  TdxRegIniWrapper& store = Open(Store::Registry);
  store.WriteTextValue("Filter", "Criteria", "text, not bytes");
  std::array<unsigned char, 4> buffer{};
  EXPECT_THROW(store.ReadBinaryValue("Filter", "Criteria", buffer.data(), 4), ERegistryException);
  EXPECT_EQ(FRegistry->CurrentPath(), "Software\\Tulvo\\HOME");
}

// A null buffer with a nonzero size throws EInvalidPointer before any key is created.
TEST_F(RegIniWrapperTest, WritingBinaryFromNoBufferIsRefused) {
  TdxRegIniWrapper& store = Open(Store::Registry);
  EXPECT_THROW(store.WriteBinaryValue("Filter", "Criteria", nullptr, 4), EInvalidPointer);
  EXPECT_FALSE(FRegistry->KeyExists("Filter"));
}

// On an ini store binary writes leave nothing and reads return 0; after Save only the text value
// is in the file.
TEST_F(RegIniWrapperTest, BinaryValuesOnAnIniFileReadAsNothingAndAreNotWritten) {
  TdxRegIniWrapper& store = Open(Store::IniFile);
  store.WriteTextValue("Grid", "Caption", "x");
  const std::array<unsigned char, 3> data{1, 2, 3};
  store.WriteBinaryValue("Filter", "Criteria", data.data(), 3);
  std::array<unsigned char, 3> buffer{};
  EXPECT_EQ(store.ReadBinaryValue("Filter", "Criteria", buffer.data(), 3), 0);
  EXPECT_EQ(store.ReadBinaryValue("Filter", "Criteria", nullptr, 0), 0);
  Save();
  EXPECT_EQ(ReadFileText(IniPath()), "[Grid]\nCaption=x\n\n");
}

}  // namespace
