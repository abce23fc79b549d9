/*
 * Tests the item collection through a band item that reports a caption change as an update of
 * itself and a width change as an update of the whole collection. A collection subclass logs every
 * Update and Notify call, so the tests can compare the order of events. Fill and Captions build
 * and read collections as one-letter captions, so item order can be checked as a string. The tests
 * cover IDs, index bounds, insert and move, update brackets, add, delete and clear notices,
 * Assign, owners, and moving items between collections.
 */
#include "framework/core/component/collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/component/component.h"
#include "tests/support/raised.h"

namespace {

using Log = std::vector<std::string>;

class TBand : public TCollectionItem {
 public:
  // Copies only the caption from another band; any other source goes to the inherited Assign,
  // which raises EConvertError for a component.
  void Assign(const TPersistent* source) override {
    if (const auto* band = dynamic_cast<const TBand*>(source)) {
      SetCaption(band->FCaption);
      return;
    }
    TCollectionItem::Assign(source);
  }
  void SetCaption(const std::string& caption) {
    FCaption = caption;
    // Passing false logs "update <caption>" and passing true logs "update *" (see
    // ItemChangeReportsItemOrAll).
    Changed(false);
  }
  void SetWidth(int width) {
    FWidth = width;
    Changed(true);
  }
  std::string FCaption;
  int FWidth = 0;
  // Seen by the destructor: the item's index while it is being deleted.
  std::vector<int>* FIndexAtDeath = nullptr;
  ~TBand() override {
    // Index() still answers here, so the test can see where each item stood when it was freed.
    if (FIndexAtDeath) FIndexAtDeath->push_back(Index());
  }

 protected:
  // Falls back to "band"; SetDisplayName leaves the caption alone, so DisplayName keeps returning
  // the caption.
  std::string GetDisplayName() const override { return FCaption.empty() ? "band" : FCaption; }
};

// Records every Update and Notify, naming items by caption.
class TBands : public TCollectionOf<TBand> {
 public:
  using TCollectionOf<TBand>::TCollectionOf;
  Log log;

 protected:
  void Update(TCollectionItem* item) override {
    // A null item stands for an update of the whole collection and is logged as "*".
    log.push_back("update " + (item ? static_cast<TBand*>(item)->FCaption : std::string("*")));
  }
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    // The caption is read when the notice arrives, so an item just added through Add() logs an
    // empty caption.
    static const char* const names[] = {"added", "extracting", "deleting"};
    log.push_back(std::string(names[action]) + " " + static_cast<TBand*>(item)->FCaption);
  }
};

std::string Captions(const TCollectionOf<TBand>& bands) {
  std::string result;
  for (int i = 0; i < bands.Count(); ++i) result += bands.Items(i)->FCaption;
  return result;
}

void Fill(TCollectionOf<TBand>& bands, const std::string& captions) {
  for (char c : captions) bands.Add()->FCaption = std::string(1, c);
}

// IDs 0, 1 and 2 are given out; after deleting ID 2, the next Add gets 3, not 2, and FindItemID(2)
// finds nothing.
TEST(Collection, IdsIncreaseAndAreNeverReused) {
  TCollectionOf<TBand> bands;
  Fill(bands, "abc");
  EXPECT_EQ(bands.Items(2)->ID(), 2);
  bands.Delete(2);
  EXPECT_EQ(bands.Add()->ID(), 3);
  EXPECT_EQ(bands.FindItemID(1), bands.Items(1));
  EXPECT_EQ(bands.FindItemID(2), nullptr);
  EXPECT_EQ(bands.Items(0)->Collection(), &bands);
}

TEST(Collection, IndexOutOfRangeRaisesListError) {
  TCollectionOf<TBand> bands;
  Fill(bands, "ab");
  // The message carries the bad index, here 2 when Count is 2.
  EXPECT_EQ(MessageOf<EListError>([&] { bands.Items(2); }), "List index out of bounds (2)");
  EXPECT_THROW(bands.Delete(-1), EListError);
  EXPECT_THROW(bands.Items(0)->SetIndex(5), EListError);
  // A wrong position adds nothing.
  EXPECT_THROW(bands.Insert(3), EListError);
  EXPECT_EQ(Captions(bands), "ab");
}

TEST(Collection, InsertPlacesNewItem) {
  TCollectionOf<TBand> bands;
  Fill(bands, "ab");
  // Insert accepts an index equal to Count: "ab" becomes "axb", Insert(3) appends to give "axby",
  // and Insert(0) gives "zaxby".
  bands.Insert(1)->FCaption = "x";
  bands.Insert(3)->FCaption = "y";
  bands.Insert(0)->FCaption = "z";
  EXPECT_EQ(Captions(bands), "zaxby");
}

struct MoveCase {
  int from, to;
  const char* result;
};

class CollectionMove : public testing::TestWithParam<MoveCase> {};

TEST_P(CollectionMove, SetIndexMovesItemAndReportsAllChanged) {
  TBands bands;
  Fill(bands, "abcde");
  bands.log.clear();
  TBand* item = bands.Items(GetParam().from);
  // Any real move logs a single whole-collection update, and a move to the item's own index logs
  // nothing.
  item->SetIndex(GetParam().to);
  EXPECT_EQ(Captions(bands), GetParam().result);
  EXPECT_EQ(item->Index(), GetParam().to);
  if (GetParam().from == GetParam().to)
    EXPECT_TRUE(bands.log.empty());
  else
    EXPECT_EQ(bands.log, (Log{"update *"}));
}

// For {1, 3}, b is taken out of "abcde" to give "acde" and put at index 3 to give "acdbe".
INSTANTIATE_TEST_SUITE_P(Moves, CollectionMove,
                         testing::Values(MoveCase{0, 4, "bcdea"}, MoveCase{4, 0, "eabcd"},
                                         MoveCase{1, 3, "acdbe"}, MoveCase{3, 1, "adbce"},
                                         MoveCase{2, 2, "abcde"}));

TEST(Collection, ItemChangeReportsItemOrAll) {
  TBands bands;
  Fill(bands, "a");
  bands.log.clear();
  bands.Items(0)->SetCaption("b");
  bands.Items(0)->SetWidth(10);
  bands.Items(0)->SetDisplayName("ignored");
  EXPECT_EQ(bands.log, (Log{"update b", "update *", "update b"}));
  EXPECT_EQ(bands.Items(0)->DisplayName(), "b");
}

// Notify calls still arrive inside the bracket, but the caption change and the move are folded
// into one "update *" sent at the outermost EndUpdate.
TEST(Collection, UpdatesWaitForOutermostEndUpdate) {
  TBands bands;
  bands.BeginUpdate();
  bands.BeginUpdate();
  Fill(bands, "ab");
  bands.Items(0)->SetCaption("x");
  bands.Items(1)->SetIndex(0);
  bands.EndUpdate();
  EXPECT_EQ(bands.log, (Log{"added ", "added "}));
  EXPECT_EQ(bands.UpdateCount(), 1);
  bands.EndUpdate();
  EXPECT_EQ(bands.log, (Log{"added ", "added ", "update *"}));
  // An EndUpdate with no open bracket raises, and the count stays at zero.
  EXPECT_THROW(bands.EndUpdate(), EInvalidOperation);
  EXPECT_EQ(bands.UpdateCount(), 0);
}

TEST(Collection, UpdateLockClosesBracketOnException) {
  TBands bands;
  try {
    // The lock's destructor closes the bracket while the exception unwinds, which sends the held
    // update.
    TCollection::TUpdateLock lock(bands);
    Fill(bands, "a");
    throw EAbort("");
  } catch (const EAbort&) {
  }
  EXPECT_EQ(bands.UpdateCount(), 0);
  EXPECT_EQ(bands.log, (Log{"added ", "update *"}));
}

TEST(Collection, AddAndDeleteNotify) {
  TBands bands;
  bands.Add()->FCaption = "a";  // named after the notification
  bands.Items(0)->FCaption = "a";
  bands.Delete(0);
  // Delete sends "deleting" and then "extracting" before the update.
  EXPECT_EQ(bands.log, (Log{"added ", "update *", "deleting a", "extracting a", "update *"}));
  EXPECT_EQ(bands.Count(), 0);
}

TEST(Collection, ClearDeletesLastFirstWithOneUpdate) {
  TBands bands;
  Fill(bands, "ab");
  bands.log.clear();
  bands.Clear();
  // Clear removes the last item first and sends a single update at the end.
  EXPECT_EQ(bands.log, (Log{"deleting b", "extracting b", "deleting a", "extracting a", "update *"}));
}

TEST(Collection, ItemKnowsItsIndexWhileBeingDeleted) {
  std::vector<int> seen;
  {
    TCollectionOf<TBand> bands;
    Fill(bands, "abc");
    for (int i = 0; i < 3; ++i) bands.Items(i)->FIndexAtDeath = &seen;
    bands.Delete(1);
    EXPECT_EQ(Captions(bands), "ac");
  }
  // The rest go with the collection, last first.
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 0}));
}

TEST(Collection, AssignCopiesItemsThroughTheirAssign) {
  TBands source;
  Fill(source, "xyz");
  TBands target;
  Fill(target, "ab");
  target.log.clear();
  target.Assign(&source);
  EXPECT_EQ(Captions(target), "xyz");
  EXPECT_EQ(target.log.back(), "update *");
  EXPECT_EQ(std::count(target.log.begin(), target.log.end(), "update *"), 1);
  // The target's old items had IDs 0 and 1, so the copies are new items with new IDs, and the
  // single "update *" shows Assign brackets its work.
  EXPECT_EQ(target.Items(0)->ID(), 2);  // new items, new IDs
}

TEST(Collection, AssigningToItselfKeepsItems) {
  TBands bands;
  Fill(bands, "ab");
  bands.Assign(&bands);
  EXPECT_EQ(Captions(bands), "ab");
}

TEST(Collection, AssignFromOtherKindRaisesConvertError) {
  TBands bands;
  TComponent component(nullptr);
  EXPECT_EQ(MessageOf<EConvertError>([&] { bands.Assign(&component); }),
            "Cannot assign a TComponent to a TBands");
  EXPECT_EQ(MessageOf<EConvertError>([&] { bands.Assign(nullptr); }), "Cannot assign a nil to a TBands");
  TCollectionItem* plain = bands.Add();
  EXPECT_THROW(plain->Assign(&component), EConvertError);
}

TEST(Collection, OwnedCollectionAnswersItsOwner) {
  TComponent grid(nullptr);
  grid.SetName("Grid");
  TBands bands(&grid);
  TBand* band = bands.Add();
  EXPECT_EQ(bands.Owner(), &grid);
  EXPECT_EQ(bands.GetOwner(), &grid);
  EXPECT_EQ(band->GetOwner(), &bands);
  EXPECT_EQ(TBands().Owner(), nullptr);
  // An item's name path is the collection's path followed by its index in brackets.
  EXPECT_EQ(band->GetNamePath(), bands.GetNamePath() + "[0]");
}

TEST(Collection, ItemMovesToAnotherCollectionOfItsKind) {
  TBands from;
  TBands to;
  Fill(from, "ab");
  from.log.clear();
  TBand* moving = from.Items(0);
  moving->SetCollection(&to);
  EXPECT_EQ(moving->Collection(), &to);
  EXPECT_EQ(Captions(from), "b");
  EXPECT_EQ(Captions(to), "a");
  // The source logs only "extracting", and the target logs "added" with the caption already set.
  EXPECT_EQ(from.log, (Log{"extracting a", "update *"}));
  EXPECT_EQ(to.log, (Log{"added a", "update *"}));

  struct TOther : TCollectionItem {};
  TCollectionOf<TOther> others;
  // A collection of another item type raises EListError and leaves the item where it was.
  EXPECT_THROW(moving->SetCollection(&others), EListError);
  EXPECT_EQ(moving->Collection(), &to);
  EXPECT_THROW(moving->SetCollection(nullptr), EInvalidOperation);
}

TEST(Collection, FactoryMakesItemsWithArguments) {
  struct TColumn : TCollectionItem {
    explicit TColumn(int width) : FWidth(width) {}
    int FWidth;
  };
  TCollectionOf<TColumn> columns([] { return std::make_unique<TColumn>(100); }, nullptr);
  EXPECT_EQ(columns.Add()->FWidth, 100);
  TCollection plain([] { return std::unique_ptr<TCollectionItem>(); });
  // When the factory yields no item, Add raises instead of adding anything.
  EXPECT_THROW(plain.Add(), EInvalidOperation);
}

}  // namespace
