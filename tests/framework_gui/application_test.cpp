// The application object, message dialogs, the screen cursor, timers and
// the end by a termination signal.

#include "framework/gui/application/application.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/base/exceptions.h"
#include "framework/core/system/screen_cursor.h"
#include "framework/core/system/timer.h"
#include "framework/gui/standard/dialogs.h"
#include "framework/gui/application/screen.h"
#include "framework/gui/standard/forms.h"
#include "tests/support/child_processes.h"
#include "tests/support/temp_folder.h"

namespace {

// Reports the exception being thrown the way every event handler does.
void Report(TObject* sender, const std::function<void()>& f) {
  // Runs f and hands anything it throws, a framework Exception or any other type, to
  // Application->HandleException with the given sender. This produces the same outcome an event
  // handler's failure would.
  try {
    f();
  } catch (...) {
    // HandleException is called inside the catch block, so it can still inspect the exception in
    // flight.
    Application->HandleException(sender);
  }
}

// Three failures go through Report. The database error and the plain runtime_error each produce
// one error dialog, while Abort produces none, so exactly two requests are recorded. The first
// carries the application's title as caption and only an OK button.
TEST(ApplicationTest, DefaultHandlingShowsTheMessageInAnErrorDialog) {
  TAnsweringDialogService dialogs;
  TMessageDialogScope scope(dialogs);
  Application->SetTitle("Tulvo Kelvorsk");
  Report(nullptr, [] { throw EDatabaseError("Unable to complete network request"); });
  Report(nullptr, [] { Abort(); });
  Report(nullptr, [] { throw std::runtime_error("plain failure"); });
  ASSERT_EQ(dialogs.Requests().size(), 2u);
  EXPECT_EQ(dialogs.Requests()[0].Text, "Unable to complete network request");
  EXPECT_EQ(dialogs.Requests()[0].Type, mtError);
  EXPECT_EQ(dialogs.Requests()[0].Caption, "Tulvo Kelvorsk");
  EXPECT_TRUE(dialogs.Requests()[0].Buttons == TMsgDlgButtons{mbOK});
  EXPECT_EQ(dialogs.Requests()[1].Text, "plain failure");
}

// With OnException set, the handler receives the sender and the exception, and no dialog request
// is made at all.
TEST(ApplicationTest, OnExceptionReplacesTheDialog) {
  TAnsweringDialogService dialogs;
  TMessageDialogScope scope(dialogs);
  TObject sender;
  std::vector<std::string> seen;
  Application->OnException = [&](TObject* s, const Exception& e) {
    EXPECT_EQ(s, &sender);
    seen.push_back(e.Message());
  };
  Report(&sender, [] { throw EConvertError("'x' is not a valid integer value"); });
  // Cleared at once, because Application is one object shared by every later test, and they expect
  // the default dialog handling.
  Application->OnException = nullptr;
  EXPECT_EQ(seen, std::vector<std::string>{"'x' is not a valid integer value"});
  EXPECT_TRUE(dialogs.Requests().empty());
}

// An exception thrown by OnException itself must be swallowed by HandleException, so nothing
// leaves Report.
TEST(ApplicationTest, AFailingExceptionHandlerDoesNotEscape) {
  Application->OnException = [](TObject*, const Exception&) { throw std::runtime_error("handler broke"); };
  EXPECT_NO_THROW(Report(nullptr, [] { throw Exception("first"); }));
  Application->OnException = nullptr;
}

TEST(ApplicationTest, OnlyOneApplicationAtATime) {
  int argc = 0;
  // Constructing a second TApplication while the global one exists throws EInvalidOperation.
  EXPECT_THROW(TApplication(argc, nullptr), EInvalidOperation);
}

TEST(ApplicationTest, ExeNameIsTheRunningProgram) {
  // The executable name comes from the running test binary, so it contains that binary's name.
  EXPECT_NE(Application->ExeName().find("framework_gui_tests"), std::string::npos);
}

// Answer queues one result. The first MessageDlg consumes it and returns mrNo. The second finds
// the queue empty and gets its first button, mrYes. The third gets mrOk from its only button. Each
// caption is derived from the dialog type: Confirm for mtConfirmation, Warning for mtWarning.
TEST(DialogsTest, MessageDlgAsksTheServiceAndReturnsItsAnswer) {
  TAnsweringDialogService dialogs;
  TMessageDialogScope scope(dialogs);
  dialogs.Answer(mrNo);
  EXPECT_EQ(MessageDlg("Delete record?", mtConfirmation, {mbYes, mbNo}), mrNo);
  // Without a queued answer: the first button offered.
  EXPECT_EQ(MessageDlg("Delete record?", mtConfirmation, {mbYes, mbNo}), mrYes);
  EXPECT_EQ(MessageDlg("Read the About box", mtWarning, {mbOK}), mrOk);
  ASSERT_EQ(dialogs.Requests().size(), 3u);
  EXPECT_EQ(dialogs.Requests()[0].Caption, "Confirm");
  EXPECT_EQ(dialogs.Requests()[2].Caption, "Warning");
  EXPECT_EQ(dialogs.Requests()[2].Type, mtWarning);
}

// A scope installs its service and puts the previous one back on destruction, so the inner service
// records only the message shown inside its block.
TEST(DialogsTest, ScopesNestAndRestore) {
  TAnsweringDialogService outer;
  TAnsweringDialogService inner;
  TMessageDialogScope outerScope(outer);
  {
    TMessageDialogScope innerScope(inner);
    ShowMessage("inner");
  }
  ShowMessage("outer");
  EXPECT_EQ(inner.Requests().size(), 1u);
  ASSERT_EQ(outer.Requests().size(), 1u);
  EXPECT_EQ(outer.Requests()[0].Text, "outer");
}

// Cursor scopes stack: each one saves the cursor it replaces and restores it when destroyed, also
// when the block is left by an exception. crHourGlass is shown as Qt's wait override cursor.
TEST(ScreenTest, CursorScopeRestoresThePreviousCursorOnEveryPath) {
  ASSERT_NE(Screen, nullptr);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  try {
    TScreenCursorScope wait(crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      TScreenCursorScope sql(crSQLWait);
      EXPECT_EQ(Screen->Cursor(), crSQLWait);
    }
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    throw Exception("fail");
  } catch (const Exception&) {
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // No override cursor may remain, so every override pushed by a scope was popped again.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ScreenTest, WorkAreasAreNotEmpty) {
  EXPECT_FALSE(Screen->WorkAreaRect().IsEmpty());
  // A point outside every monitor falls back to the primary work area.
  TRect far = Screen->MonitorWorkAreaAt(Point(100000, 100000));
  EXPECT_EQ(far, Screen->WorkAreaRect());
  EXPECT_GT(GetDoubleClickTime(), 0);
}

// Timer() calls OnTimer directly, without the event loop. After that, a 5 ms interval must tick at
// least twice more within 2000 ms of event processing. Once the timer is disabled, no tick may
// arrive during 30 ms.
TEST(TimerTest, FiresWhileEnabledAndCanBeFiredDirectly) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.Timer();
  EXPECT_EQ(ticks, 1);
  timer.SetInterval(5);
  // qWaitFor spins the event loop, which is what delivers the timer's ticks.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 2000));
  timer.SetEnabled(false);
  int stopped = ticks;
  QTest::qWait(30);
  EXPECT_EQ(ticks, stopped);
}

// An exception from OnTimer is routed to the application's handler like any other event handler's
// failure. The handler disables the timer before throwing, so it fails only once.
TEST(TimerTest, HandlerExceptionGoesToTheApplicationHandler) {
  std::vector<std::string> seen;
  Application->OnException = [&](TObject*, const Exception& e) { seen.push_back(e.Message()); };
  {
    TTimer timer(nullptr);
    timer.SetInterval(1);
    timer.OnTimer = [&](TObject*) {
      timer.SetEnabled(false);
      throw Exception("tick failed");
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 2000));
  }
  // The timer was destroyed at the end of the block above, so it cannot tick after the handler is
  // cleared.
  Application->OnException = nullptr;
  EXPECT_EQ(seen, std::vector<std::string>{"tick failed"});
}

// An interval of 0 keeps the timer from firing, so no tick arrives during 20 ms of event
// processing.
TEST(TimerTest, ZeroIntervalNeverFires) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(0);
  QTest::qWait(20);
  EXPECT_EQ(ticks, 0);
}

// The termination is taken back after, so that tests running later (in a
// shuffled order) find an application that runs.
TEST(ApplicationRunTest, RunReturnsAtOnceAfterAnEarlyTerminate) {
  // The destructor clears the terminated flag on every exit path, including an assertion that
  // returns early.
  struct TTakeBack {
    ~TTakeBack() { Application->ResetTerminated(); }
  } takeBack;
  // Run is called after Terminate, so it must see the flag and return without entering the loop;
  // if it entered the loop, the test would hang.
  Application->Terminate();
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
}

// The termination signals, in a program of its own (their handlers stay for
// the rest of a process): the loop open when one comes ends, also in an end
// that began before it (a box of the end); a message box it closes, or one
// that would open after it, tells its text to the error stream, unshown;
// the program ends even when its main form fails to close. A box its user
// answered is not told again.
const bool SignalledRun = std::getenv("TULVO_TEST_SIGNALLED") != nullptr;

// The delay lets the loop open the box or form queued at 0 ms before the signal arrives.
void RaiseLater(int signal) {
  QTimer::singleShot(300, [signal] { ::raise(signal); });
}

// Counts the message boxes shown.
class TShownBoxes : public QObject {
 public:
  // Installed on the application object, the filter sees the Show event of every widget and counts
  // those of QMessageBox. Returning false lets each event continue unchanged.
  TShownBoxes() { QApplication::instance()->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) ++Count;
    return false;
  }
  int Count = 0;
};

struct TSignalCase {
  const char* Name;
  // In the signalled program, with the real boxes: what is open when the
  // signal comes; gives the result of the box or form.
  std::function<TModalResult()> Open;
  // The value Open must return.
  TModalResult Result;
  // How many QMessageBox windows the child program must see shown.
  int BoxesShown;
  const char* Text;  // of the box, told to the error stream when Told
  bool Told;
};
// Gives gtest the case's name for its messages.
void PrintTo(const TSignalCase& c, std::ostream* os) { *os << c.Name; }

class TerminationSignal : public ::testing::TestWithParam<TSignalCase> {};

// The same test runs in two modes. In the parent process it starts this program again, filtered to
// this one case, and reads the child's exit code and output. In the child, SignalledRun is true:
// it installs the signal handlers, uses the platform's real dialogs and checks what the case
// opened.
TEST_P(TerminationSignal, EndsWhatIsOpen) {
  const TSignalCase& c = GetParam();
  if (!SignalledRun) {
    TTempFolder folder("tulvo-signal-");
    const std::string output = folder.File("output");
    ::setenv("TULVO_TEST_SIGNALLED", "1", 1);
    // The filter names the parameterised test in full, for example
    // Program/TerminationSignal.EndsWhatIsOpen/BoxUnderTheRun.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                             std::string(".EndsWhatIsOpen/") + c.Name;
    const int code = RunThisProgram({"--gtest_filter=" + name}, output);
    ::unsetenv("TULVO_TEST_SIGNALLED");
    const std::string text = ReadFileText(output);
    EXPECT_EQ(code, 0) << text;
    // Told decides whether the box's text must appear after ": " at the end of a line of the
    // child's output.
    EXPECT_EQ(text.find(std::string(": ") + c.Text + "\n") != std::string::npos, c.Told) << text;
    return;
  }
  ::alarm(20);  // a loop the signal left open ends the program, failed
  Application->EndOnTerminationSignals();
  const TMessageDialogScope platform(PlatformDialogService());
  const TShownBoxes shown;
  EXPECT_EQ(c.Open(), c.Result);
  EXPECT_TRUE(Application->Terminated());
  // A case whose text is told must have ended through the signal.
  EXPECT_TRUE(Application->EndedBySignal() || !c.Told);
  EXPECT_EQ(shown.Count, c.BoxesShown);
}

const TSignalCase kSignalCases[] = {
    {"BoxUnderTheRun",
     [] {
       // The box opens on the loop's first pass. SIGTERM arrives 300 ms later, closes it with
       // mrCancel and ends Run.
       Application->CreateForm<TForm>();
       TModalResult result = mrNone;
       QTimer::singleShot(0, [&] { result = MessageDlg("open under the run", mtError, TMsgDlgButtons{mbOK}); });
       RaiseLater(SIGTERM);
       Application->Run();
       return result;
     },
     mrCancel, 1, "open under the run", true},
    {"ModalFormUnderTheRun",
     [] {
       // A modal form rather than a message box, so no box is counted. SIGINT makes ShowModal
       // return mrCancel.
       Application->CreateForm<TForm>();
       TModalResult result = mrNone;
       QTimer::singleShot(0, [&] {
         TForm dialog(nullptr);
         result = dialog.ShowModal();
       });
       RaiseLater(SIGINT);
       Application->Run();
       return result;
     },
     mrCancel, 0, "", false},
    {"BoxOfAnEndBegunBefore",
     [] {
       // Closing the main form begins the end before any signal. The box shown during that end is
       // closed by SIGHUP.
       Application->CreateForm<TForm>()->Close();
       RaiseLater(SIGHUP);
       return MessageDlg("settings not saved", mtError, TMsgDlgButtons{mbOK});
     },
     mrCancel, 1, "settings not saved", true},
    {"SignalWaitingWhenTheEndsBoxWouldOpen",
     [] {
       // The signal is already pending when MessageDlg is called, so the box is never shown (zero
       // boxes) yet its text is still told.
       Application->CreateForm<TForm>()->Close();
       ::raise(SIGTERM);  // while the end saves, no loop running
       return MessageDlg("settings not saved", mtError, TMsgDlgButtons{mbOK});
     },
     mrCancel, 0, "settings not saved", true},
    {"MainFormFailingToClose",
     [] {
       // OnCloseQuery throws, so the main form refuses to close. Run must still return, and the
       // exception's message is told.
       Application->CreateForm<TForm>()->OnCloseQuery = [](TObject*, bool&) {
         throw Exception("cannot close now");
       };
       RaiseLater(SIGTERM);
       Application->Run();
       return mrNone;
     },
     mrNone, 0, "cannot close now", true},
    {"BoxAnsweredInTheEnd",
     [] {
       // The box is clicked OK after 300 ms and no signal is raised, so it returns mrOk and its
       // text is not told.
       Application->CreateForm<TForm>()->Close();
       QTimer::singleShot(300, [] {
         if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
           box->button(QMessageBox::Ok)->click();
       });
       return MessageDlg("answered by its user", mtError, TMsgDlgButtons{mbOK});
     },
     mrOk, 1, "answered by its user", false},
};

// Each instance is named after its case's Name, which is also what the child's filter matches.
INSTANTIATE_TEST_SUITE_P(Program, TerminationSignal, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
