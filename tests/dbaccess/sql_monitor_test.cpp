/*
 * Tests for the SQL trace monitor: the exact trace texts and their escaping, the shared-memory
 * channel between a traced program (the hook and its writer thread) and monitors (readers), and
 * the monitor tool's printed output. Each case uses its own channel suffix, and the fixture resets
 * the process-wide hook before and after the case. A message reaches a monitor only while a reader
 * is attached with that kind switched on. Readers that die, stop answering or never read are
 * counted out rather than blocking the tracer. Failure cases check that queued bytes stay bounded
 * and that a dropped-message notice is sent later.
 */
#include "dbaccess/trace/sql_monitor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "dbaccess/client/errors.h"
#include "dbaccess/trace/sql_monitor_channel.h"
#include "framework/core/base/exceptions.h"
#include "tests/dbaccess/monitor_thread.h"
#include "tests/support/raised.h"

// The process environment, handed unchanged to posix_spawn so the monitor tool runs with the
// test's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// The application name expected in each message header; Message() and the monitor tool's regex
// both rely on it.
constexpr const char* ProgramName = "dbaccess_tests";

// A channel name of the test's own, so parallel tests never meet.
std::string UniqueSuffix() {
  // The pid keeps processes apart and the counter keeps cases within one process apart; for
  // example, the third call in process 4242 gives ".test.4242.3".
  static int counter = 0;
  return ".test." + std::to_string(getpid()) + "." + std::to_string(++counter);
}

// Polls the condition every 10 ms until it holds or the timeout passes. The condition is always
// checked at least once, and false means the deadline passed with the condition still false.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 15s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Gives each case a fresh hook state and a private channel name, and removes that name afterwards.
class SQLMonitorTest : public ::testing::Test {
 protected:
  // Every case starts with no hook, whatever an earlier case shut down.
  void SetUp() override { RestartSQLMonitor(); }

  // The hook is restarted before the name is unlinked, so the case's own holders are released
  // first.
  void TearDown() override {
    RestartSQLMonitor();
    // Holders that died (the forked monitor) leave the name behind.
    shm_unlink(SQLMonitorChannelName(FSuffix).c_str());
  }

  // Wraps a trace text in the header a monitor receives; per the Message case below,
  // MonitorMessageText("phones", t) gives "\r\n[Application: phones]\r\n" + t.
  std::string Message(std::string_view text) const { return MonitorMessageText(ProgramName, text); }

  // Built once per fixture object, so every holder in a case shares this name and no other case
  // does.
  const std::string FSuffix = UniqueSuffix();
};

// ---- Texts --------------------------------------------------------------------------

struct TTextCase {
  const char* Label;
  // Called inside the test body, so a throw from the builder fails only its own case.
  std::function<std::string()> Build;
  std::string Expected;
};

// Captures the string by value, so the returned function can outlive the argument it was built
// from.
std::function<std::string()> Gives(std::string s) {
  return [s] { return s; };
}
// Stands in for a plan or value getter that throws; the expected texts show this becoming "Can't
// retrieve plan " or "<Can't print value>".
std::string Fails() { throw EConvertError("cannot convert"); }

// The CRLF line ends are kept in every trace text, which is why the expected strings repeat them.
const std::string SQL = "select *\r\nfrom T\r\n";

// Lets gtest print a failing case by its label instead of dumping the builder function.
void PrintTo(const TTextCase& c, std::ostream* os) { *os << c.Label; }

class TraceTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(TraceTextTest, TextIsExact) { EXPECT_EQ(GetParam().Build(), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(
    Texts, TraceTextTest,
    ::testing::Values(
        TTextCase{"PrepareWithPlan", [] { return PrepareTraceText("Q", SQL, Gives("PLAN (T NATURAL)")); },
                  "Q: [Prepare] select *\r\nfrom T\r\n\r\n  Plan: PLAN (T NATURAL)"},
        TTextCase{"PrepareWithoutPlan", [] { return PrepareTraceText("Q", SQL, Fails); },
                  "Q: [Prepare] select *\r\nfrom T\r\n\r\n  Plan: Can't retrieve plan "},
        TTextCase{
            "ExecuteWithEveryKindOfParameter",
            [] {
              // Each entry gives a name, a type code, a null flag and a value getter. The expected
              // text shows which code or null flag gives "<NULL>", "<BLOB>", "<ARRAY>", a quoted
              // string or a plain value; for C, the null flag wins and its getter's text never
              // appears.
              const std::vector<TTraceValue> params{{"A", 496, false, Gives("5")},
                                                    {"B", 449, false, Gives("x'y")},
                                                    {"C", 452, true, Gives("unused")},
                                                    {"D", 521, false, Gives("unused")},
                                                    {"E", 540, false, Gives("unused")},
                                                    {"F", 480, false, Fails},
                                                    {"G", 448, false, Fails}};
              // With no row count (std::nullopt) there is no "Rows Affected" line; the update case
              // below passes 3 and gets "Rows Affected:  3" with two blanks.
              return ExecuteTraceText("Q", SQL, params, std::nullopt, 12);
            },
            "Q: [Execute] select *\r\nfrom T\r\n\r\n  A = 5\r\n  B = 'x'y'\r\n  C = <NULL>\r\n  D = <BLOB>"
            "\r\n  E = <ARRAY>\r\n  F = <Can't print value>\r\n  G = <Can't print value>"
            "\r\nExecute tick count 12"},
        TTextCase{"ExecuteOfAnUpdate",
                  [] { return ExecuteTraceText("Q", "update T set A = 1\r\n", {}, 3, 0); },
                  "Q: [Execute] update T set A = 1\r\n\r\nRows Affected:  3\r\nExecute tick count 0"},
        TTextCase{"FetchOfARow",
                  [] {
                    const std::vector<TTraceValue> columns{{"ID", 496, false, Gives("7")},
                                                           {"NAME", 449, true, Gives("unused")}};
                    // Fetch texts start with a line break and list each column as "NAME =
                    // value\r\n"; a null column prints as bare NULL, unlike the "<NULL>" used for
                    // execute parameters.
                    return FetchTraceText("DS", SQL, columns, false);
                  },
                  "\r\nDS: [Fetch] select *\r\nfrom T\r\nID = 7\r\nNAME = NULL\r\n"},
        TTextCase{"FetchAtTheEnd", [] { return FetchTraceText("DS", SQL, {}, true); },
                  "\r\nDS: [Fetch] select *\r\nfrom T\r\n\r\n  End of file reached"},
        TTextCase{"Connect", [] { return ConnectTraceText("DB"); }, "DB: [Connect]"},
        TTextCase{"Disconnect", [] { return DisconnectTraceText("DB"); }, "DB: [Disconnect]"},
        TTextCase{"Start", [] { return TransactionTraceText(TTransactionTraceAction::Start, "TR", 41); },
                  "TR: [Start transaction](41)"},
        TTextCase{"Commit", [] { return TransactionTraceText(TTransactionTraceAction::Commit, "TR", 41); },
                  "TR: [Commit (Hard commit)](41)"},
        TTextCase{"CommitRetaining",
                  [] { return TransactionTraceText(TTransactionTraceAction::CommitRetaining, "TR", 41); },
                  "TR: [Commit retaining (Soft commit)](41)"},
        TTextCase{"Rollback",
                  [] { return TransactionTraceText(TTransactionTraceAction::Rollback, "TR", 41); },
                  "TR: [Rollback](41)"},
        TTextCase{"RollbackRetaining",
                  [] { return TransactionTraceText(TTransactionTraceAction::RollbackRetaining, "TR", 41); },
                  "TR: [Rollback retaining (Soft rollback)](41)"},
        TTextCase{"SetSavepoint",
                  [] { return SavepointTraceText("TR", 9, "S1", TSavepointTraceOperation::Set); },
                  "TR: Transaction(9) - [SetSavePoint(\"S1\")]"},
        TTextCase{"RollBackToSavepoint",
                  [] { return SavepointTraceText("TR", 9, "S1", TSavepointTraceOperation::RollBackTo); },
                  "TR: Transaction(9) - [RollBackToSavePoint(\"S1\")]"},
        TTextCase{"ReleaseSavepoint",
                  [] { return SavepointTraceText("TR", 9, "S1", TSavepointTraceOperation::Release); },
                  "TR: Transaction(9) - [ReleaseSavePoint(\"S1\")]"},
        TTextCase{"ServiceQuery", [] { return ServiceTraceText(TServiceTraceAction::Query, "SV"); },
                  "SV: [Query]"},
        TTextCase{"Message", [] { return MonitorMessageText("phones", "DB: [Connect]"); },
                  "\r\n[Application: phones]\r\nDB: [Connect]"}),
    [](const auto& info) { return std::string(info.param.Label); });

// Input bytes and the text EscapeTraceText should make of them.
struct TEscapeCase {
  const char* Label;
  std::string Input;
  std::string Expected;
};

void PrintTo(const TEscapeCase& c, std::ostream* os) { *os << c.Label; }

class EscapeTraceTextTest : public ::testing::TestWithParam<TEscapeCase> {};

TEST_P(EscapeTraceTextTest, ControlCharactersBecomeHexCodes) {
  // Per the cases, CR and LF, blanks and bytes from 0x80 upward pass through, while other bytes
  // below 0x20 become "#$" plus two upper-case hex digits (ESC gives "#$1B").
  EXPECT_EQ(EscapeTraceText(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, EscapeTraceTextTest,
    ::testing::Values(TEscapeCase{"Escape",
                                  "a\x1b"
                                  "b",
                                  "a#$1Bb"},
                      TEscapeCase{"LineEnds", "line\r\nnext\n", "line\r\nnext\n"},
                      TEscapeCase{"LowControls", std::string("\0\t\x1f ", 4), "#$00#$09#$1F "},
                      TEscapeCase{"HighBytes", "\xc0\xff~", "\xc0\xff~"}, TEscapeCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- The channel ------------------------------------------------------------------------

TEST_F(SQLMonitorTest, TracedTextsArriveInOrder) {
  // The hook is created first so the monitor attaches to a channel the tracer already holds.
  TFIBSQLMonitorHook hook(FSuffix);
  TMonitorThread monitor(FSuffix);
  const std::vector<TTraceValue> params{{"ID", 496, false, Gives("1")}};

  hook.TraceConnect("DB");
  // The last argument true marks a transaction with a default database; the test below shows that
  // false suppresses the trace.
  hook.TraceStartTransaction("TR", 15, true);
  hook.TracePrepare("Q", SQL, Gives("PLAN (T NATURAL)"));
  hook.TraceExecute("Q", SQL, params, std::nullopt, 2);
  hook.TraceFetch("Q", SQL, {}, true);
  hook.TraceCommit("TR", 15, true);
  hook.TraceDisconnect("DB");

  // Disconnect is carried under the Connect kind, so one monitor switch covers both.
  const std::vector<std::pair<TTraceKind, std::string>> expected{
      {TTraceKind::Connect, ConnectTraceText("DB")},
      {TTraceKind::Transaction, TransactionTraceText(TTransactionTraceAction::Start, "TR", 15)},
      {TTraceKind::Prepare, PrepareTraceText("Q", SQL, Gives("PLAN (T NATURAL)"))},
      {TTraceKind::Execute, ExecuteTraceText("Q", SQL, params, std::nullopt, 2)},
      {TTraceKind::Fetch, FetchTraceText("Q", SQL, {}, true)},
      {TTraceKind::Transaction, TransactionTraceText(TTransactionTraceAction::Commit, "TR", 15)},
      {TTraceKind::Connect, DisconnectTraceText("DB")}};
  // Waits for as many chunks as messages sent; each short message fits in a single chunk.
  const std::vector<TMonitorChunk> chunks = monitor.WaitFor(expected.size());
  ASSERT_EQ(chunks.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(chunks[i].Kind, expected[i].first) << i;
    EXPECT_EQ(chunks[i].Text, Message(expected[i].second)) << i;
    if (i > 0) {
      // Chunk times must never go backwards across messages sent in order.
      EXPECT_GE(chunks[i].Time, chunks[i - 1].Time);
    }
  }
}

TEST_F(SQLMonitorTest, NothingIsQueuedAndNoWriterRunsWithoutAMonitor) {
  TFIBSQLMonitorHook hook(FSuffix);
  // Active means the hook holds a channel, even before any monitor has attached.
  ASSERT_TRUE(hook.Active());
  hook.TraceConnect("unheard");
  // With no monitor attached, no kind is wanted, so the message above was dropped without starting
  // a writer thread.
  EXPECT_FALSE(hook.Wants(TTraceKind::Connect));
  EXPECT_FALSE(hook.WriterRunning());

  {
    TMonitorThread monitor(FSuffix);
    hook.TraceConnect("heard");
    // The first wanted message starts the writer thread.
    EXPECT_TRUE(hook.WriterRunning());
    const auto chunks = monitor.WaitFor(1);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].Text, Message("heard: [Connect]"));
  }

  // The writer ends once the monitor is gone; a message sent meanwhile is
  // not kept for a later monitor.
  EXPECT_TRUE(Eventually([&] { return !hook.WriterRunning(); }));
  hook.TraceConnect("after");
  EXPECT_FALSE(hook.WriterRunning());
  // A monitor that attaches afterwards must get nothing; 300 ms is the allowance for a stray
  // delivery to show up.
  TMonitorThread late(FSuffix);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(late.Chunks().empty());
}

TEST_F(SQLMonitorTest, OnlyKindsSwitchedOnArrive) {
  TFIBSQLMonitorHook hook(FSuffix);
  // With false, kinds start switched off here, so only the Execute switch set below lets messages
  // through.
  TMonitorThread monitor(FSuffix, false);
  monitor.Reader().SetSwitch(TTraceKind::Execute, true);

  hook.TracePrepare("Q", SQL, Gives("plan"));
  hook.TraceExecute("Q", SQL, {}, std::nullopt, 1);
  hook.TraceConnect("DB");
  hook.TraceExecute("Q", SQL, {}, std::nullopt, 2);

  const auto chunks = monitor.WaitFor(2);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].Text, Message(ExecuteTraceText("Q", SQL, {}, std::nullopt, 1)));
  EXPECT_EQ(chunks[1].Text, Message(ExecuteTraceText("Q", SQL, {}, std::nullopt, 2)));
  // A third chunk must not appear within 300 ms, proving the Prepare and Connect messages were
  // filtered out rather than delayed.
  EXPECT_EQ(monitor.WaitFor(3, 300ms).size(), 2u);
}

TEST_F(SQLMonitorTest, TransactionWithoutDefaultDatabaseIsNotTraced) {
  TFIBSQLMonitorHook hook(FSuffix);
  TMonitorThread monitor(FSuffix);
  // Transactions flagged false (no default database) produce no trace, whether for start, commit
  // or savepoint.
  hook.TraceStartTransaction("LOOSE", 1, false);
  hook.TraceCommit("LOOSE", 1, false);
  hook.TraceSavepoint("LOOSE", 1, false, "S", TSavepointTraceOperation::Set);
  hook.TraceRollback("BOUND", 2, true);

  const auto chunks = monitor.WaitFor(1);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].Text, Message("BOUND: [Rollback](2)"));
  EXPECT_EQ(monitor.WaitFor(2, 300ms).size(), 1u);
}

TEST_F(SQLMonitorTest, LongMessageArrivesInChunksWithOneKindAndTime) {
  // The test drives the channel directly, with no hook, to check how long messages are split.
  TSQLMonitorReader reader(FSuffix);
  std::string text(4500, 'x');
  // Letters every 97 bytes make misordered or shifted chunks show up in the final comparison.
  for (std::size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('a' + i % 26);
  std::atomic<bool> written = false;
  std::thread writer([&] {
    TSQLMonitorChannel channel(FSuffix);
    // The last argument is the callback WriteMessage consults; returning false here lets it run to
    // the end.
    written = channel.WriteMessage(TTraceKind::Fetch, 45000.25, text, [] { return false; });
  });

  std::vector<TMonitorChunk> chunks;
  TMonitorChunk chunk;
  // Up to 100 reads of 100 ms each, stopping as soon as three chunks are in.
  for (int tries = 0; chunks.size() < 3 && tries < 100; ++tries)
    if (reader.ReadChunk(chunk, 100)) chunks.push_back(chunk);
  writer.join();

  EXPECT_TRUE(written);
  ASSERT_EQ(chunks.size(), 3u);
  // 4500 bytes split as 2002 + 2002 + 496; each piece keeps the message's kind and time.
  EXPECT_EQ(chunks[0].Text.size(), 2002u);
  EXPECT_EQ(chunks[1].Text.size(), 2002u);
  EXPECT_EQ(chunks[2].Text.size(), 496u);
  for (const TMonitorChunk& c : chunks) {
    EXPECT_EQ(c.Kind, TTraceKind::Fetch);
    EXPECT_EQ(c.Time, 45000.25);
  }
  EXPECT_EQ(chunks[0].Text + chunks[1].Text + chunks[2].Text, text);
}

TEST_F(SQLMonitorTest, ControlCharactersInSQLArriveEscaped) {
  TFIBSQLMonitorHook hook(FSuffix);
  TMonitorThread monitor(FSuffix);
  // The ESC byte in the SQL must reach the monitor escaped, as EscapeTraceText does.
  hook.TraceExecute("Q", "select '\x1b' from T\r\n", {}, std::nullopt, 0);
  const auto chunks = monitor.WaitFor(1);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].Text, Message("Q: [Execute] select '#$1B' from T\r\n\r\nExecute tick count 0"));
}

// ---- Mended faults ---------------------------------------------------------------------------

TEST_F(SQLMonitorTest, MonitorThatDiesHoldingTheMutexDoesNotBlockTheTracer) {
  TFIBSQLMonitorHook hook(FSuffix);
  // The monitor attaches, takes the mutex and dies without a word.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TSQLMonitorReader reader(FSuffix);
    reader.SetAllSwitches(true);
    reader.Channel().Lock([] { return true; });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The dead reader switched every kind on before dying, so the hook still wants messages and the
  // next trace starts the writer.
  ASSERT_TRUE(hook.Wants(TTraceKind::Connect));
  hook.TraceConnect("lost");
  // The writer takes the mutex over and counts the dead monitor out.
  ASSERT_TRUE(Eventually([&] { return hook.Channel()->MonitorCount() == 0; }));

  // After the dead reader is gone, a fresh monitor on the same channel gets messages normally.
  TMonitorThread monitor(FSuffix);
  hook.TraceConnect("heard");
  const auto chunks = monitor.WaitFor(1);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].Text, Message("heard: [Connect]"));
}

TEST_F(SQLMonitorTest, SilentMonitorIsCountedOutWhileTheOtherKeepsReading) {
  TFIBSQLMonitorHook hook(FSuffix);
  // This reader is attached but never reads; after the delivery, the count shows only the reading
  // monitor remains.
  TSQLMonitorReader silent(FSuffix);
  TMonitorThread monitor(FSuffix);
  hook.TraceConnect("DB");
  const auto chunks = monitor.WaitFor(1);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].Text, Message("DB: [Connect]"));
  EXPECT_EQ(hook.Channel()->MonitorCount(), 1);
}

TEST_F(SQLMonitorTest, MonitorThatStopsAnsweringWhileReadyIsCountedOut) {
  TFIBSQLMonitorHook hook(FSuffix);
  TSQLMonitorReader reader(FSuffix);
  reader.SetAllSwitches(true);
  TMonitorChunk chunk;
  // Ready for a chunk, then never heard of again.
  EXPECT_FALSE(reader.ReadChunk(chunk, 0));
  hook.TraceConnect("first");
  hook.TraceConnect("second");
  // Two messages are sent so that the writer meets the unanswering reader and counts it out.
  EXPECT_TRUE(Eventually([&] { return hook.Channel()->MonitorCount() == 0; }));
}

TEST_F(SQLMonitorTest, MonitorCountedOutWhileAliveAttachesAgain) {
  TFIBSQLMonitorHook hook(FSuffix);
  TSQLMonitorReader reader(FSuffix);
  reader.SetAllSwitches(true);
  hook.TraceConnect("missed");
  ASSERT_TRUE(Eventually([&] { return hook.Channel()->MonitorCount() == 0; }));

  TMonitorChunk chunk;
  // The same reader object reads again after being counted out; this read puts it back in the
  // count, from 0 to 1.
  EXPECT_FALSE(reader.ReadChunk(chunk, 0));
  EXPECT_EQ(hook.Channel()->MonitorCount(), 1);
  hook.TraceConnect("heard");
  bool read = false;
  for (int tries = 0; !read && tries < 100; ++tries) read = reader.ReadChunk(chunk, 100);
  ASSERT_TRUE(read);
  EXPECT_EQ(chunk.Text, Message("heard: [Connect]"));
}

TEST_F(SQLMonitorTest, MonitorFallingBehindCostsBoundedMemoryAndIsToldWhatWasDropped) {
  // The hook's queue is capped at 16 KiB; 1000 execute texts of this size cannot all fit.
  constexpr std::size_t limit = 16 * 1024;
  constexpr int sent = 1000;
  TFIBSQLMonitorHook hook(FSuffix, limit);
  TSQLMonitorReader reader(FSuffix);
  reader.SetAllSwitches(true);
  // The monitor holds the channel's mutex: the writer hands nothing over
  // while the program traces.
  ASSERT_TRUE(reader.Channel().Lock([] { return false; }));
  for (int i = 0; i < sent; ++i) hook.TraceExecute("Q", SQL, {}, std::nullopt, i);
  // Read before Unlock, while nothing has been handed over, so the counts show the queue at its
  // fullest.
  const TTraceQueueState state = hook.QueueState();
  reader.Channel().Unlock();

  EXPECT_LE(state.PeakBytes, limit);
  EXPECT_LE(state.Bytes, limit);
  ASSERT_GT(state.Dropped, 0u);
  ASSERT_LT(state.Dropped, static_cast<std::uint64_t>(sent));
  // The first messages arrive in order; the rest were dropped.
  const int kept = sent - static_cast<int>(state.Dropped);
  std::vector<TMonitorChunk> chunks;
  TMonitorChunk chunk;
  for (int tries = 0; static_cast<int>(chunks.size()) < kept && tries < kept + 100; ++tries)
    if (reader.ReadChunk(chunk, 100)) chunks.push_back(chunk);
  ASSERT_EQ(static_cast<int>(chunks.size()), kept);
  EXPECT_EQ(chunks.back().Text, Message(ExecuteTraceText("Q", SQL, {}, std::nullopt, kept - 1)));

  // Once the queue has room, the next message comes after the notice.
  hook.TraceConnect("DB");
  chunks.clear();
  for (int tries = 0; chunks.size() < 2 && tries < 100; ++tries)
    if (reader.ReadChunk(chunk, 100)) chunks.push_back(chunk);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].Text, Message(DroppedTraceText(state.Dropped)));
  EXPECT_EQ(chunks[1].Text, Message("DB: [Connect]"));
}

TEST_F(SQLMonitorTest, ChannelIsPrivateToTheUser) {
  // Umasks 0, 022 and 0777 must all leave mode 0600, so the channel sets its permissions
  // regardless of the umask.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
    const mode_t previous = umask(mask);
    TSQLMonitorChannel channel(FSuffix);
    umask(previous);
    ASSERT_TRUE(channel.Created());
    // The name carries the effective user id, so different users never share a channel.
    EXPECT_NE(channel.Name().find(".SharedMem." + std::to_string(geteuid())), std::string::npos);
    struct stat info {};
    // On Linux, POSIX shared memory objects appear under /dev/shm with their names.
    ASSERT_EQ(stat(("/dev/shm" + channel.Name()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "umask " << mask;
    EXPECT_EQ(info.st_uid, geteuid());
  }
}

TEST_F(SQLMonitorTest, ChannelOthersMayReadIsRefused) {
  const std::string name = SQLMonitorChannelName(FSuffix);
  // O_EXCL makes the test, not the channel, create the object, and fchmod then opens it to reading
  // by others.
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, 0644), 0);
  close(fd);

  // Opening a channel whose object others may read throws ceCannotCreateSharedResource.
  EXPECT_EQ(RaisedBy<EFIBClientError>([&] { TSQLMonitorChannel channel(FSuffix); }).Code,
            ceCannotCreateSharedResource) << "opened";
  TFIBSQLMonitorHook hook(FSuffix);
  // The hook swallows that error: it stays inactive with no channel, and tracing starts no writer.
  EXPECT_FALSE(hook.Active());
  EXPECT_EQ(hook.Channel(), nullptr);
  hook.TraceConnect("DB");
  EXPECT_FALSE(hook.WriterRunning());
}

TEST_F(SQLMonitorTest, LastHolderRemovesTheName) {
  const std::string path = "/dev/shm" + SQLMonitorChannelName(FSuffix);
  struct stat info {};
  {
    TSQLMonitorChannel first(FSuffix);
    {
      TSQLMonitorChannel second(FSuffix);
      // Created() is true only for the holder that made the object; a second holder merely opens
      // it.
      EXPECT_FALSE(second.Created());
    }
    // The name survives while any holder remains and is removed when the last one goes.
    EXPECT_EQ(stat(path.c_str(), &info), 0);
  }
  EXPECT_NE(stat(path.c_str(), &info), 0);
  // A new holder starts a new object.
  TSQLMonitorChannel again(FSuffix);
  EXPECT_TRUE(again.Created());
}

TEST_F(SQLMonitorTest, WriterSurvivesTracingThreadsWhileMonitorsComeAndGo) {
  TFIBSQLMonitorHook hook(FSuffix);
  std::atomic<bool> done = false;
  std::vector<std::thread> tracers;
  // Four threads trace about once a millisecond while monitors attach and detach around them.
  for (int t = 0; t < 4; ++t)
    tracers.emplace_back([&, t] {
      const std::string name = "DB" + std::to_string(t);
      while (!done) {
        hook.TraceConnect(name);
        std::this_thread::sleep_for(1ms);
      }
    });
  std::size_t received = 0;
  for (int round = 0; round < 5; ++round) {
    TMonitorThread monitor(FSuffix);
    received += monitor.WaitFor(3).size();
    // Odd rounds switch the hook off and on again, so the writer is stopped and restarted while
    // tracers run; even rounds set it active twice.
    hook.SetActive(round % 2 == 0);
    hook.SetActive(true);
  }
  done = true;
  for (std::thread& t : tracers) t.join();

  // Five rounds of at least three chunks each give at least 15.
  EXPECT_GE(received, 15u);
  // Once the last monitor has left, the writer must end on its own.
  EXPECT_TRUE(Eventually([&] { return !hook.WriterRunning(); }));
}

TEST_F(SQLMonitorTest, SwitchingOffStopsTheWriter) {
  TFIBSQLMonitorHook hook(FSuffix);
  TMonitorThread monitor(FSuffix);
  hook.TraceConnect("DB");
  EXPECT_TRUE(hook.WriterRunning());
  hook.SetActive(false);
  // SetActive(false) has stopped the writer by the time it returns.
  EXPECT_FALSE(hook.WriterRunning());
  EXPECT_FALSE(hook.Wants(TTraceKind::Connect));
  hook.TraceConnect("off");
  EXPECT_FALSE(hook.WriterRunning());
}

// ---- The process-wide hook ----------------------------------------------------------------------

TEST_F(SQLMonitorTest, HookIsCreatedOnceForAllThreads) {
  // Must be set before the first MonitorHook() call, since the hook is created with the suffix in
  // force at that time.
  SetSQLMonitorChannelSuffix(FSuffix);
  std::vector<TFIBSQLMonitorHook*> seen(8);
  std::vector<std::thread> threads;
  // Eight threads ask for the hook at once; all must get the same object.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = MonitorHook(); });
  for (std::thread& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (TFIBSQLMonitorHook* hook : seen) EXPECT_EQ(hook, seen[0]);
  EXPECT_EQ(seen[0]->Channel()->Name(), SQLMonitorChannelName(FSuffix));
  ShutdownSQLMonitor();
  // After shutdown, MonitorHook() gives no hook instead of making a new one.
  EXPECT_EQ(MonitorHook(), nullptr);
}

TEST_F(SQLMonitorTest, ShutdownStopsTheWriterWhenTheMonitorNeverReads) {
  SetSQLMonitorChannelSuffix(FSuffix);
  // The reader switches everything on but never reads, so the writer has messages it cannot hand
  // over.
  TSQLMonitorReader deaf(FSuffix);
  deaf.SetAllSwitches(true);
  TFIBSQLMonitorHook* hook = MonitorHook();
  ASSERT_NE(hook, nullptr);
  for (int i = 0; i < 3; ++i) hook->TraceConnect("DB");
  EXPECT_TRUE(hook->WriterRunning());

  // Shutdown must return even though the writer is stuck on a reader that never answers.
  ShutdownSQLMonitor();
  EXPECT_EQ(MonitorHook(), nullptr);
  // The reader was counted out as part of the shutdown.
  EXPECT_EQ(deaf.Channel().MonitorCount(), 0);
}

// ---- The monitor program ---------------------------------------------------------------------------

TEST_F(SQLMonitorTest, MonitorProgramPrintsEveryMessageWithItsTime) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end, and the child closes its copy of the read
  // end.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string tool = TULVO_SQL_MONITOR_TOOL;
  // The tool path comes from a build macro; "--count 2" makes it exit after two messages.
  std::vector<std::string> args{tool, "--count", "2", "--channel-suffix", FSuffix};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end lets read() see end of file once the child exits.
  close(out[1]);

  TFIBSQLMonitorHook hook(FSuffix);
  // Traces sent before the tool attaches would be dropped, so wait until it wants Connect.
  ASSERT_TRUE(Eventually([&] { return hook.Wants(TTraceKind::Connect); }));
  hook.TraceConnect("DB");
  hook.TraceDisconnect("DB");

  std::string output;
  char buffer[4096];
  pollfd p{out[0], POLLIN, 0};
  // Reads until end of file, an error, or 20 s without output.
  while (poll(&p, 1, 20000) > 0) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A timestamp such as "2000-01-01 12:00:00.000", followed by the kind in lower case; the tool
  // prints the message's CRLF line ends as "\n".
  const std::string time = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";
  const std::regex expected(time + " connect\n\\[Application: dbaccess_tests\\]\nDB: \\[Connect\\]\n" + time +
                            " connect\n\\[Application: dbaccess_tests\\]\nDB: \\[Disconnect\\]\n");
  EXPECT_TRUE(std::regex_match(output, expected)) << output;
}

}  // namespace
