// The dataset container with in-memory datasets standing in for the
// application's datasets.

#include "dbaccess/dataset/datasets_container.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/data/memory_dataset.h"
#include "framework/core/component/strings.h"
#include "tests/support/raised.h"

namespace {

// An in-memory dataset that takes user events and writes them down.
class ReceivingDataSet : public TMemoryDataSet, public TUserEventReceiver {
 public:
  // The name is set only when one is given, so the default leaves the dataset unnamed.
  explicit ReceivingDataSet(TComponent* owner, const std::string& name = "") : TMemoryDataSet(owner) {
    if (!name.empty()) SetName(name);
  }
  TStringList Accepted;
  std::vector<std::string> Received;
  // Gives the event masks this receiver accepts. An empty list takes every event. With "REFRESH*"
  // in the list, "RefreshAll" gets through and "Other" is kept out, and the match ignores case.
  const TStrings& ReceiveEvents() const override { return Accepted; }
  // Records the event and appends this receiver's name and a semicolon to info, so info lists the
  // receivers in the order they were reached.
  void ReceiveUserEvent(TObject*, const std::string& eventName, std::string& info) override {
    Received.push_back(eventName);
    info += Name() + ";";
  }
};

// A named owner, so the datasets it owns can be matched by owner-qualified masks such as
// "mainform.fds*".
class Form : public TComponent {
 public:
  explicit Form(const std::string& name) : TComponent(nullptr) { SetName(name); }
};

TEST(DataSetsContainer, ChainsThatWouldCloseIntoARingAreRefused) {
  TDataSetsContainer a(nullptr), b(nullptr), c(nullptr);
  // A container can't be its own master, and the refusal leaves the master unset.
  EXPECT_EQ(MessageOf<Exception>([&] { a.SetMasterContainer(&a); }), "Circular link is not allowed.");
  EXPECT_EQ(a.MasterContainer(), nullptr);
  a.SetMasterContainer(&b);
  b.SetMasterContainer(&c);
  // With a→b→c already linked, making a the master of c would close a ring, so it is refused and
  // the existing links stay as they were.
  EXPECT_THROW(c.SetMasterContainer(&a), Exception);
  EXPECT_EQ(c.MasterContainer(), nullptr);
  EXPECT_EQ(a.MasterContainer(), &b);
}

TEST(DataSetsContainer, MastersHearEventsFirstAndInactiveContainersOnlyPassThemOn) {
  TDataSetsContainer master(nullptr), sub(nullptr);
  sub.SetMasterContainer(&master);
  TMemoryDataSet data(nullptr);
  sub.Register(&data);
  std::vector<std::string> heard;
  master.OnDataSetEvent = [&](TDataSet* dataSet, TKindDataSetEvent event) {
    EXPECT_EQ(dataSet, &data);
    heard.push_back("master " + std::to_string(event));
  };
  sub.OnDataSetEvent = [&](TDataSet*, TKindDataSetEvent event) {
    heard.push_back("sub " + std::to_string(event));
  };
  // The master hears the event before the sub does; the enum values print as numbers, deAfterPost
  // as 9 here.
  sub.DataSetEvent(&data, deAfterPost);
  EXPECT_EQ(heard, std::vector<std::string>({"master 9", "sub 9"}));
  heard.clear();
  // While inactive, the sub skips its own handler but still forwards the event to its master.
  sub.SetActive(false);
  sub.DataSetEvent(&data, deBeforeScroll);
  EXPECT_EQ(heard, std::vector<std::string>({"master 14"}));

  std::vector<std::string> errors;
  master.OnDataSetError = [&](TDataSet*, TKindDataSetError, EDatabaseError&, TDataAction& action) {
    errors.push_back("master");
    // The master sets the action first, so the sub's handler already sees daRetry (printed as 2),
    // and the caller gets that value back.
    action = daRetry;
  };
  sub.SetActive(true);
  sub.OnDataSetError = [&](TDataSet*, TKindDataSetError kind, EDatabaseError& e, TDataAction& action) {
    errors.push_back("sub " + e.Message() + " " + std::to_string(action));
    EXPECT_EQ(kind, deOnPostError);
  };
  EDatabaseError error("lost");
  TDataAction action = daFail;
  sub.DataSetError(&data, deOnPostError, error, action);
  EXPECT_EQ(errors, std::vector<std::string>({"master", "sub lost 2"}));
  EXPECT_EQ(action, daRetry);

  std::string info;
  master.OnUserEvent = [&](TObject*, TDataSet* receiver, const std::string& name, std::string& text) {
    EXPECT_EQ(receiver, &data);
    text += "master:" + name;
  };
  // The sub has no OnUserEvent handler, so only the master's handler writes to the text.
  sub.UserEvent(nullptr, &data, "PING", info);
  EXPECT_EQ(info, "master:PING");
}

TEST(DataSetsContainer, RegistrationReachesEveryMasterAndFollowsAChangeOfMaster) {
  TDataSetsContainer top(nullptr), middle(nullptr), sub(nullptr), other(nullptr);
  middle.SetMasterContainer(&top);
  sub.SetMasterContainer(&middle);
  TMemoryDataSet one(nullptr), two(nullptr);
  // Registering the same dataset twice keeps one entry, and each registration also reaches the
  // middle and top masters; unregistering is passed up the same way.
  sub.Register(&one);
  sub.Register(&one);
  sub.Register(&two);
  EXPECT_EQ(sub.Count(), 2);
  EXPECT_EQ(middle.Count(), 2);
  EXPECT_EQ(top.Count(), 2);
  sub.Unregister(&two);
  EXPECT_EQ(top.Count(), 1);
  // Changing the master withdraws the sub's datasets from the old chain and registers them with
  // the new master.
  sub.SetMasterContainer(&other);
  EXPECT_EQ(middle.Count(), 0);
  EXPECT_EQ(top.Count(), 0);
  EXPECT_EQ(other.Count(), 1);
  EXPECT_EQ(other.Items(0), &one);
  EXPECT_THROW(other.Items(1), EListError);
}

TEST(DataSetsContainer, DestroyedDatasetsAndMastersAreForgotten) {
  TDataSetsContainer sub(nullptr);
  auto master = std::make_unique<TDataSetsContainer>(nullptr);
  sub.SetMasterContainer(master.get());
  auto data = std::make_unique<TMemoryDataSet>(nullptr);
  sub.Register(data.get());
  // Destroying a registered dataset removes it from the sub and from the sub's master.
  data.reset();
  EXPECT_EQ(sub.Count(), 0);
  EXPECT_EQ(master->Count(), 0);
  // Destroying the master clears the sub's link, so later registrations stay local to the sub.
  master.reset();
  EXPECT_EQ(sub.MasterContainer(), nullptr);
  TMemoryDataSet later(nullptr);
  sub.Register(&later);
  EXPECT_EQ(sub.Count(), 1);
}

// Broadcast reaches receivers in registration order and skips silent, which is no user-event
// receiver. An owner.name mask, matched regardless of case, leaves out the ownerless loose when
// the owner part is "mainform", and "*.fdsOrg" selects by name alone.
TEST(DataSetsContainer, BroadcastReachesTheMatchingReceiversThatAcceptTheEvent) {
  Form form("MainForm");
  auto* home = new ReceivingDataSet(&form, "fdsHome");
  auto* org = new ReceivingDataSet(&form, "fdsOrg");
  org->Accepted.Add("REFRESH*");
  ReceivingDataSet loose(nullptr, "fdsLoose");
  TMemoryDataSet silent(nullptr);
  TDataSetsContainer container(nullptr);
  container.Register(home);
  container.Register(&silent);
  container.Register(org);
  container.Register(&loose);

  std::string info;
  container.Broadcast(nullptr, "", "RefreshAll", info);
  EXPECT_EQ(info, "fdsHome;fdsOrg;fdsLoose;");
  info.clear();
  container.Broadcast(nullptr, "", "Other", info);
  EXPECT_EQ(info, "fdsHome;fdsLoose;");
  info.clear();
  container.Broadcast(nullptr, "mainform.fds*", "Refresh", info);
  EXPECT_EQ(info, "fdsHome;fdsOrg;");
  info.clear();
  container.Broadcast(nullptr, "*.fdsOrg", "Refresh", info);
  EXPECT_EQ(info, "fdsOrg;");
}

TEST(DataSetsContainer, ADatasetWithoutOwnerIsMatchedByAnEmptyOwnerName) {
  ReceivingDataSet loose(nullptr, "fdsLoose");
  TDataSetsContainer container(nullptr);
  container.Register(&loose);
  std::string info;
  // A leading point stands for an empty owner name, which matches the ownerless dataset; the name
  // part is matched regardless of case.
  container.Broadcast(nullptr, ".FDSLOOSE", "Refresh", info);
  EXPECT_EQ(info, "fdsLoose;");
  info.clear();
  container.Broadcast(nullptr, "MainForm.*", "Refresh", info);
  EXPECT_EQ(info, "");
}

}  // namespace
