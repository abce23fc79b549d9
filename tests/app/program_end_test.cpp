// The real program from a first run (an empty settings store) to its end by
// the person (the test's release file) or by the session: SIGTERM at
// log-out, SIGINT (Ctrl+C) or SIGHUP (its terminal closed). Every way ends
// it as its menu's exit does: status 0, the database still there to its
// end (its search on the way out finds what the first did), the search
// history and a first window centred on the desktop saved.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/forms/main_form.h"
#include "app/settings/settings_notices.h"
#include "framework/core/storage/registry.h"
#include "framework/core/text/text.h"
#include "framework/gui/application/application.h"
#include "framework/gui/application/screen.h"
#include "tests/app/app_fixture.h"
#include "tests/support/child_processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Waits until done() or the time is over; true when done.
template <class F>
bool WaitFor(F done, std::chrono::seconds limit) {
  for (const auto end = std::chrono::steady_clock::now() + limit; !done();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Whether the program catches SIGHUP yet (only its own handler does).
bool HearsHangUp(pid_t pid) {
  const std::string status = ReadFileText("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("SigCgt:");
  return at != std::string::npos &&
         (std::stoull(status.substr(at + 7), nullptr, 16) & (1ull << (SIGHUP - 1)));
}

// How the program's run ends: by its user (0) or a signal; with a search
// first, or with a start that failed on a missing database (its error box
// open at the signal), or with the settings file made read-only (a box would
// tell it at the end). No box holds a session's end.
struct TEndCase {
  const char* Name;
  int Signal;
  enum { Searched, StartFailed, SaveRefused } Run = Searched;
};

class ProgramEnd : public ::testing::TestWithParam<TEndCase> {};

TEST_P(ProgramEnd, SavesTheSessionAndLeavesAFirstWindowCentred) {
  TTempFolder folder("tulvo-end-");
  PrepareProgramFolder(folder);
  const auto run = GetParam().Run;
  if (run == TEndCase::StartFailed) fs::remove_all(folder.File("base"));
  const std::string search = AnsiToUtf8(AppSampleTown().Residents.front().Name.substr(0, 3));
  const std::string hold = "TULVO_PHONES_TEST_HOLD=" + folder.File("release");
  // env runs the program in its own place: the same process.
  const pid_t pid = SpawnWithOutput(
      {"env", "-u", "FIREBIRD", "-u", "FIREBIRD_LOCK", "QT_QPA_PLATFORM=offscreen",
       "XDG_RUNTIME_DIR=" + folder.File("run"), "TULVO_REGISTRY=" + folder.File("registry"),
       run == TEndCase::Searched ? "TULVO_PHONES_TEST_SEARCH=" + search : hold, hold, folder.File("phones")},
      folder.File("out"), folder.File("err"));
  ASSERT_GT(pid, 0);
  const auto lines = [&] { return ReadFileText(folder.File("out")); };
  // Searched, or its handlers in place and (with a database) its settings read.
  const bool ready = WaitFor(
      [&] {
        return run == TEndCase::Searched ? lines().find('\n') != std::string::npos
                                         : HearsHangUp(pid) && (run == TEndCase::StartFailed ||
                                                                fs::exists(folder.File("registry")));
      },
      60s);
  if (run != TEndCase::Searched) std::this_thread::sleep_for(500ms);  // the error box open
  if (run == TEndCase::SaveRefused) fs::permissions(folder.File("registry"), fs::perms::owner_read);
  const std::string before = ReadFileText(folder.File("registry"));
  if (GetParam().Signal != 0)
    ::kill(pid, GetParam().Signal);
  else
    WriteFileText(folder.File("release"), "");
  int status = 0;
  if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20s)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ready) << ReadFileText(folder.File("err"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadFileText(folder.File("err"));
  const std::string stored = ReadFileText(folder.File("registry"));
  if (run == TEndCase::SaveRefused) {
    EXPECT_EQ(stored, before);
    return;
  }
  if (run == TEndCase::StartFailed) {
    // The never shown window's corner is no place to open at next time.
    EXPECT_NE(stored.find("[Software\\Tulvo\\Phones]"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("[Software\\Tulvo\\Placement]"), std::string::npos) << stored;
    return;
  }
  const std::string first = lines().substr(0, lines().find('\n') + 1);
  EXPECT_EQ(lines(), first + first) << ReadFileText(folder.File("err"));

  const char* was = std::getenv("TULVO_REGISTRY");
  const std::string saved = was ? was : "";
  ::setenv("TULVO_REGISTRY", folder.File("registry").c_str(), 1);
  TRegIniFile registry(ProgramRegistryKey);
  const std::string item = registry.ReadString("Names", "Item0", "");
  const TRect placed =
      Rect(registry.ReadInteger("Placement", "Left", -1), registry.ReadInteger("Placement", "Top", -1),
           registry.ReadInteger("Placement", "Right", -1), registry.ReadInteger("Placement", "Bottom", -1));
  was ? ::setenv("TULVO_REGISTRY", saved.c_str(), 1) : ::unsetenv("TULVO_REGISTRY");
  EXPECT_EQ(item, RU(search));
  const TRect area = Application->Screen().WorkAreaRect();
  const int left = area.Left + (area.Width() - 420) / 2, top = area.Top + (area.Height() - 300) / 2;
  EXPECT_EQ(placed, Rect(left, top, left + 420, top + 300));
}

INSTANTIATE_TEST_SUITE_P(
    Program, ProgramEnd,
    ::testing::Values(TEndCase{"ClosedByItsUser", 0}, TEndCase{"Terminated", SIGTERM},
                      TEndCase{"Interrupted", SIGINT}, TEndCase{"HungUp", SIGHUP},
                      TEndCase{"TerminatedAtItsStartErrorBox", SIGTERM, TEndCase::StartFailed},
                      TEndCase{"TerminatedWithItsSettingsReadOnly", SIGTERM, TEndCase::SaveRefused}),
    [](const auto& info) { return std::string(info.param.Name); });

// A message box open when a signal comes closes: at the start (the
// database missing, a settings store that could not be read) or in the end
// that the menu's "Выход" began (settings that could not be saved, their
// file made read-only while the program ran). Its text goes to the error
// output and the end goes on as a signal's end does (status 0), also when
// more signals follow the first.
struct TBoxCase {
  const char* Name;
  enum { StartError, SettingsReset, SaveFailedAtExit } Box;
  std::vector<int> Signals;
};
void PrintTo(const TBoxCase& c, std::ostream* os) { *os << c.Name; }

class SignalAtABox : public ::testing::TestWithParam<TBoxCase> {};

TEST_P(SignalAtABox, ClosesItWithItsTextOnTheErrorOutput) {
  TTempFolder folder("tulvo-box-");
  PrepareProgramFolder(folder);
  const TBoxCase& c = GetParam();
  const std::string registry = folder.File("registry");
  std::vector<std::string> words{"env", "-u", "FIREBIRD", "-u", "FIREBIRD_LOCK", "QT_QPA_PLATFORM=offscreen",
                                 "XDG_RUNTIME_DIR=" + folder.File("run"), "TULVO_REGISTRY=" + registry};
  std::string told;  // what the box says, in the error output's encoding
  switch (c.Box) {
    case TBoxCase::StartError:
      fs::remove_all(folder.File("base"));
      told = "phone_3.gdb";
      break;
    case TBoxCase::SettingsReset:
      WriteFileText(registry, "not a registry\n");
      told = AnsiToUtf8(SettingsResetText(registry + ".unreadable"));
      break;
    case TBoxCase::SaveFailedAtExit:
      words.push_back("TULVO_PHONES_TEST_SEARCH=" + AnsiToUtf8(AppSampleTown().Residents.front().Name.substr(0, 3)));
      words.push_back("TULVO_PHONES_TEST_HOLD=" + folder.File("release"));
      told = AnsiToUtf8(SettingsSaveFailedText(""));
      break;
  }
  words.push_back(folder.File("phones"));
  const pid_t pid = SpawnWithOutput(words, folder.File("out"), folder.File("err"));
  ASSERT_GT(pid, 0);
  bool ready = false;
  if (c.Box == TBoxCase::SaveFailedAtExit) {
    // Searched: then the settings become read-only, and the user leaves.
    ready = WaitFor([&] { return ReadFileText(folder.File("out")).find('\n') != std::string::npos; }, 60s);
    fs::permissions(registry, fs::perms::owner_read);
    WriteFileText(folder.File("release"), "exit");
    ready = ready && WaitFor(
                         [&] {
                           const std::string out = ReadFileText(folder.File("out"));
                           return std::count(out.begin(), out.end(), '\n') == 2;
                         },
                         20s);
  } else {
    ready = WaitFor([&] { return HearsHangUp(pid); }, 60s);
  }
  std::this_thread::sleep_for(700ms);  // the box open
  const bool heldByTheBox = ::waitpid(pid, nullptr, WNOHANG) == 0;
  const std::string before = ReadFileText(registry);
  for (const int signal : c.Signals) {
    ::kill(pid, signal);
    std::this_thread::sleep_for(100ms);
  }
  int status = 0;
  if (heldByTheBox && !WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20s)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  const std::string errors = ReadFileText(folder.File("err"));
  ASSERT_TRUE(ready) << errors;
  ASSERT_TRUE(heldByTheBox) << "the program ended before its box was answered\n" << errors;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << errors;
  EXPECT_NE(errors.find(told), std::string::npos) << errors;
  if (c.Box == TBoxCase::SaveFailedAtExit) {
    EXPECT_EQ(ReadFileText(registry), before) << "nothing saved over a read-only store";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Program, SignalAtABox,
    ::testing::Values(TBoxCase{"SaveFailedAtExitTerminated", TBoxCase::SaveFailedAtExit, {SIGTERM}},
                      TBoxCase{"SaveFailedAtExitInterrupted", TBoxCase::SaveFailedAtExit, {SIGINT}},
                      TBoxCase{"SaveFailedAtExitHungUp", TBoxCase::SaveFailedAtExit, {SIGHUP}},
                      TBoxCase{"SaveFailedAtExitTwoSignals", TBoxCase::SaveFailedAtExit, {SIGTERM, SIGHUP}},
                      TBoxCase{"StartErrorTerminated", TBoxCase::StartError, {SIGTERM}},
                      TBoxCase{"StartErrorTwoSignals", TBoxCase::StartError, {SIGINT, SIGTERM}},
                      TBoxCase{"SettingsResetTerminated", TBoxCase::SettingsReset, {SIGTERM}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
