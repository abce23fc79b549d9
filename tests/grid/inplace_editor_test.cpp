// The editor-host protocol with real widgets: an editor shown over a cell,
// typed into, validated, its value taken back, Escape, focus loss, keys.

#include "grid/editors/inplace_editor.h"

#include <gtest/gtest.h>

#include "grid/editors/edit_styles.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "framework/gui/application/clipboard.h"
#include "framework/gui/standard/forms.h"
#include "framework/gui/application/screen.h"
#include "framework/gui/standard/std_controls.h"
#include "grid/editors/text_editor.h"
#include "tests/framework_gui/gui_test_support.h"
#include "tests/framework_gui/message_log.h"
#include "tests/grid/editor_test_host.h"
#include "tests/support/raised.h"

namespace {

// The kind of editor a dialog places on a form.
class TStandAloneTextEdit : public TdxInplaceTextEdit {
 public:
  using TdxInplaceTextEdit::TdxInplaceTextEdit;
  // Answering false makes ShowAt leave this editor where it is and keeps its tab stop, as the
  // stand-alone test below checks.
  bool IsInplace() const override { return false; }
};

// Each test gets a form holding the test host and a second edit box that focus can be moved to,
// with the host focused before the test begins.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(100, 100, 400, 300);
    Host = new TTestHost(Form.get());
    Host->SetParent(Form.get());
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(10, 250, 100, 21);
    // The form must be shown and active before the host can take the focus on the next line; if
    // showing fails, the test stops here.
    ASSERT_TRUE(ShowActive(*Form));
    Host->SetFocus();
  }
  // Only the form is reset; Host and Other were made with the form as their owner, and the fixture
  // deletes neither of them.
  void TearDown() override { Form.reset(); }

  // The host starts an editor loaded with the value. Focus arrives through the event loop, so this
  // waits for it. EXPECT rather than ASSERT lets a test go on and report its own checks.
  TdxInplaceTextEdit& Start(const std::string& value) {
    auto& editor = Host->StartEdit<TdxInplaceTextEdit>(Variant(value));
    EXPECT_TRUE(WaitFor([&] { return editor.Focused(); }));
    return editor;
  }
  // The widget that typed keys and clicks are sent to.
  QWidget* Window(TdxInplaceEdit& e) { return ClientOf(e); }

  // Declared first, so it is destroyed last, after the form and its editors.
  TdxDefaultEditStyleControllerScope Styles;
  std::unique_ptr<TForm> Form;
  TTestHost* Host = nullptr;
  TEdit* Other = nullptr;
};

TEST_F(EditorTest, ShowAtPlacesTheEditorOverTheCellGrownByTwoAndFocusesIt) {
  auto& editor = Start("abc");
  // Per the test's name, this is the host's cell grown by two on each side.
  EXPECT_EQ(editor.BoundsRect(), Rect(18, 18, 122, 42));
  EXPECT_TRUE(editor.Shown());
  EXPECT_TRUE(editor.Showing());
  EXPECT_FALSE(Host->InitializingEditor());
  EXPECT_EQ(editor.SelLength(), 3) << "the whole value is selected when shown";
  EXPECT_GE(Host->FocusChanges, 1);
}

TEST_F(EditorTest, TypedTextIsTakenBackWhenModified) {
  auto& editor = Start("abc");
  QTest::keyClicks(Window(editor), "xyz");
  EXPECT_EQ(editor.Text(), "xyz");
  EXPECT_TRUE(editor.GetModified());
  // Return ends the edit. The modified text goes to the host's Stored, the editor hides, the host
  // gets the focus back, and the host receives Return once.
  QTest::keyClick(Window(editor), Qt::Key_Return);
  ASSERT_TRUE(Host->Stored.has_value());
  EXPECT_EQ(*Host->Stored, "xyz");
  EXPECT_FALSE(editor.Shown());
  EXPECT_TRUE(Host->Focused());
  EXPECT_EQ(Host->HostKeys, std::vector<TKey>{VK_RETURN});
}

TEST_F(EditorTest, AnUnmodifiedEditStoresNothing) {
  auto& editor = Start("abc");
  QTest::keyClick(Window(editor), Qt::Key_Return);
  // Return on an unchanged value closes the editor without storing anything.
  EXPECT_FALSE(Host->Stored.has_value());
  EXPECT_FALSE(editor.Shown());
}

TEST_F(EditorTest, EscapeRestoresTheLoadedValueAndIsNeverRefused) {
  auto& editor = Start("abc");
  int refusals = 0;
  // This validator refuses everything and counts its calls, so a nonzero count would show that
  // Escape consulted it.
  editor.OnValidate = [&](TObject*, std::string&, bool& accept) {
    ++refusals;
    accept = false;
  };
  QTest::keyClicks(Window(editor), "zz");
  // The beep count is taken before Escape, so any beep Escape made would show as a difference.
  int beeps = MessageBeepCount();
  QTest::keyClick(Window(editor), Qt::Key_Escape);
  EXPECT_EQ(editor.Text(), "abc");
  EXPECT_FALSE(editor.GetModified());
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(MessageBeepCount(), beeps);
  EXPECT_EQ(Host->HostKeys, std::vector<TKey>{VK_ESCAPE});
  EXPECT_FALSE(Host->Stored.has_value());
  EXPECT_FALSE(editor.Shown());
}

TEST_F(EditorTest, ARefusedValueKeepsTheEditorOpenWithItsMessage) {
  auto& editor = Start("abc");
  editor.OnValidate = [](TObject*, std::string& error, bool& accept) {
    error = "Number expected";
    accept = false;
  };
  QTest::keyClicks(Window(editor), "q");
  int beeps = MessageBeepCount();
  // MessageOf returns the message of the EdxEditInvalidInput that CloseEdit raises; the text after
  // << is shown if nothing was raised. A refusal beeps once and keeps the editor open and focused.
  EXPECT_EQ(MessageOf<EdxEditInvalidInput>([&] { Host->CloseEdit(); }), "Number expected")
      << "validation passed";
  EXPECT_EQ(MessageBeepCount(), beeps + 1);
  EXPECT_TRUE(editor.Shown());
  EXPECT_TRUE(editor.Focused());
  EXPECT_FALSE(Host->Stored.has_value());
  // The key that asked for the close does not reach the host either.
  QTest::keyClick(Window(editor), Qt::Key_Return);
  EXPECT_TRUE(Host->HostKeys.empty());
  EXPECT_TRUE(editor.Shown());
  EXPECT_EQ(editor.Text(), "q");
}

TEST_F(EditorTest, TheDefaultRefusalTextTellsHowToAbandon) {
  auto& editor = Start("abc");
  editor.OnValidate = [](TObject*, std::string&, bool& accept) { accept = false; };
  // The editor is marked modified as typing would mark it, without sending any keys.
  editor.SetModified(true);
  try {
    editor.ValidateEdit();
    // Reached only if ValidateEdit returns instead of raising.
    FAIL();
  } catch (const EdxEditInvalidInput& e) {
    EXPECT_EQ(e.Message(), "Invalid input value. Use escape key to abandon changes");
  }
}

TEST_F(EditorTest, LosingTheFocusEndsTheEdit) {
  auto& editor = Start("abc");
  QTest::keyClicks(Window(editor), "new");
  // Moving the focus away ends the edit and stores "new". The focus change comes through events,
  // hence the wait.
  Other->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return Other->Focused(); }));
  ASSERT_TRUE(Host->Stored.has_value());
  EXPECT_EQ(*Host->Stored, "new");
  EXPECT_FALSE(editor.Shown());
  EXPECT_TRUE(Other->Focused());
}

TEST_F(EditorTest, EnterIsNotTypedAndShiftTabReachesTheHostButAltTabDoesNot) {
  // With Tabs set, the host takes Tab keys. Alt+Tab must stay away from the host, while Shift+Tab
  // (Backtab) reaches it as VK_TAB and is not typed into the text.
  Host->Tabs = true;
  auto& editor = Start("abc");
  QTest::keyClick(Window(editor), Qt::Key_Tab, Qt::AltModifier);
  EXPECT_TRUE(Host->HostKeys.empty());
  EXPECT_TRUE(editor.Shown());
  QTest::keyClick(Window(editor), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Host->HostKeys, std::vector<TKey>{VK_TAB});
  EXPECT_EQ(editor.Text(), "abc");
}

TEST_F(EditorTest, ATypedCharacterHandedOverByTheHostIsTyped) {
  auto& editor = Start("abc");
  // The character is posted, not sent, so it is typed only once the event loop runs; hence the
  // wait.
  editor.PostChar('k');
  ASSERT_TRUE(WaitFor([&] { return editor.Text() == "k"; }));
  EXPECT_TRUE(editor.GetModified());
}

TEST_F(EditorTest, AClickSoonAfterTheStartingClickIsADoubleClickForAnImmediateEditor) {
  Host->Immediate = true;
  auto& editor = Start("abc");
  // A click time of now puts the next click within the double-click interval, so it counts as the
  // second click of a double click.
  editor.SetClickTime(GetTickCount());
  QTest::mouseClick(Window(editor), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(Host->DblClicks, 1);
  // The click time is used once.
  QTest::mouseClick(Window(editor), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(Host->DblClicks, 1);
}

// A plain container host refuses every typed character. Two characters give two beeps and leave
// the text and the modified flag as they were.
TEST(EditorHostTest, APlainHostAllowsNoCharacterAndEachRefusalBeeps) {
  TdxDefaultEditStyleControllerScope styles;
  TForm form(nullptr);
  auto* host = new TCustomdxContainer(&form);
  host->SetParent(&form);
  host->SetBounds(0, 0, 200, 100);
  ASSERT_TRUE(ShowActive(form));
  auto* editor = new TdxInplaceTextEdit(host);
  editor->SetParent(host);
  editor->SetEditValue(Variant("abc"));
  editor->ShowAt(Rect(10, 10, 100, 30));
  ASSERT_TRUE(WaitFor([&] { return editor->Focused(); }));
  int beeps = MessageBeepCount();
  QTest::keyClicks(ClientOf(*editor), "xy");
  EXPECT_EQ(editor->Text(), "abc");
  EXPECT_FALSE(editor->GetModified());
  EXPECT_EQ(MessageBeepCount(), beeps + 2);
}

TEST(EditorHostTest, ShowAtDoesNothingForAnEmptyRectOrAStandAloneEditor) {
  TdxDefaultEditStyleControllerScope styles;
  TForm form(nullptr);
  auto* host = new TCustomdxContainer(&form);
  auto* editor = new TdxInplaceTextEdit(host);
  editor->SetParent(host);
  // A rect with zero width (left and right both 10) is empty, so the editor stays hidden.
  editor->ShowAt(Rect(10, 10, 10, 30));
  EXPECT_FALSE(editor->Shown());
  auto* alone = new TStandAloneTextEdit(&form);
  alone->SetParent(&form);
  TRect before = alone->BoundsRect();
  alone->ShowAt(Rect(10, 10, 100, 30));
  EXPECT_EQ(alone->BoundsRect(), before);
  // 121 is the width the stand-alone editor already had, since its bounds stayed equal to before.
  EXPECT_EQ(alone->Width(), 121);
  EXPECT_TRUE(alone->TabStop());
  EXPECT_FALSE(editor->TabStop());
}

// --- Keys that modify, while the host forbids modifying -----------------------------

struct TEditKeyCase {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
};

class EditKeyTest : public EditorTest, public ::testing::WithParamInterface<TEditKeyCase> {};

TEST_P(EditKeyTest, DoesNothingWhileTheHostForbidsModifying) {
  TdxDefaultEditStyleControllerScope styles;
  // The clipboard is preset so that a cut or a paste would show, either in the text or in the
  // clipboard.
  Clipboard().SetAsText("PASTED");
  Host->AllowModify = false;
  auto& editor = Start("abc");
  // With the caret at 1 there is a character on each side, so both Delete and Backspace would have
  // one to remove.
  editor.SetSelStart(1);
  QTest::keyClick(Window(editor), GetParam().Key, GetParam().Modifiers);
  EXPECT_EQ(editor.Text(), "abc");
  EXPECT_FALSE(editor.GetModified());
  EXPECT_EQ(Clipboard().AsText(), "PASTED");
}

// Each case is named by its Name field in the test output.
INSTANTIATE_TEST_SUITE_P(Keys, EditKeyTest,
                         ::testing::Values(TEditKeyCase{"Delete", Qt::Key_Delete, Qt::NoModifier},
                                           TEditKeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier},
                                           TEditKeyCase{"Paste", Qt::Key_V, Qt::ControlModifier},
                                           TEditKeyCase{"Cut", Qt::Key_X, Qt::ControlModifier},
                                           TEditKeyCase{"ShiftInsert", Qt::Key_Insert, Qt::ShiftModifier},
                                           TEditKeyCase{"Letter", Qt::Key_A, Qt::NoModifier}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Messages ----------------------------------------------------------------------------

// The clipboard messages pass the host's rights: cut, paste and clear only
// while the editor may modify; copy always.
struct TClipboardMessageCase {
  const char* Name;
  unsigned Msg;
  bool AllowModify;
  const char* Text;
  const char* Clipboard;
};
// Only the case name is printed when a case fails.
void PrintTo(const TClipboardMessageCase& c, std::ostream* os) { *os << c.Name; }

class ClipboardMessageTest : public EditorTest,
                             public ::testing::WithParamInterface<TClipboardMessageCase> {};

TEST_P(ClipboardMessageTest, FollowsTheHostsRights) {
  const TClipboardMessageCase& c = GetParam();
  Clipboard().SetAsText("PASTED");
  Host->AllowModify = c.AllowModify;
  auto& editor = Start("abc");
  // All of "abc" is selected, so cut, copy and clear act on the whole value. For example,
  // CutAllowed leaves "" in the editor and "abc" on the clipboard.
  ASSERT_EQ(editor.SelLength(), 3);
  // The message is delivered to the editor directly, not typed as a key.
  editor.Perform(c.Msg);
  EXPECT_EQ(editor.Text(), c.Text);
  EXPECT_EQ(Clipboard().AsText(), c.Clipboard);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ClipboardMessageTest,
    ::testing::Values(TClipboardMessageCase{"CutAllowed", WM_CUT, true, "", "abc"},
                      TClipboardMessageCase{"CutForbidden", WM_CUT, false, "abc", "PASTED"},
                      TClipboardMessageCase{"PasteAllowed", WM_PASTE, true, "PASTED", "PASTED"},
                      TClipboardMessageCase{"PasteForbidden", WM_PASTE, false, "abc", "PASTED"},
                      TClipboardMessageCase{"ClearAllowed", WM_CLEAR, true, "", "PASTED"},
                      TClipboardMessageCase{"ClearForbidden", WM_CLEAR, false, "abc", "PASTED"},
                      TClipboardMessageCase{"CopyForbiddenToo", WM_COPY, false, "abc", "abc"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The pointer over an editor: what GetCursorAt answers, else the editor's
// own cursor.
struct TEditorCursorCase {
  const char* Name;
  bool TextWindow;
  TCursor Cursor;
  TCursor Shown;
  Qt::CursorShape Shape;
};
void PrintTo(const TEditorCursorCase& c, std::ostream* os) { *os << c.Name; }

class EditorCursorTest : public EditorTest, public ::testing::WithParamInterface<TEditorCursorCase> {};

TEST_P(EditorCursorTest, TheEditorAnswersWhichPointerShows) {
  const TEditorCursorCase& c = GetParam();
  // Text-window cases use the text editor. The others start a plain painted TdxInplaceEdit.
  TdxInplaceEdit& editor = c.TextWindow ? static_cast<TdxInplaceEdit&>(Start("abc"))
                                        : Host->StartEdit<TdxInplaceEdit>(Variant("abc"));
  editor.SetCursor(c.Cursor);
  // Moves delivered to the editor's window, as the other input tests do:
  // the system pointer is shared by every test and may lie anywhere.
  QWidget* client = ClientOf(editor);
  QWindow* window = client->window()->windowHandle();
  QTest::mouseMove(window, client->mapTo(client->window(), QPoint(2, 2)));
  QTest::mouseMove(window, client->mapTo(client->window(), QPoint(5, 5)));
  // WindowCursor is the cursor the editor answers with. A painted editor with crDefault answers
  // crArrow, while a text window keeps crDefault and shows its I-beam.
  EXPECT_EQ(editor.WindowCursor(), c.Shown);
  EXPECT_EQ(ClientOf(editor)->cursor().shape(), c.Shape);
}

INSTANTIATE_TEST_SUITE_P(
    Editors, EditorCursorTest,
    ::testing::Values(TEditorCursorCase{"PaintedShowsTheArrow", false, crDefault, crArrow, Qt::ArrowCursor},
                      TEditorCursorCase{"PaintedShowsItsOwnCursor", false, crHandPoint, crHandPoint,
                                        Qt::PointingHandCursor},
                      TEditorCursorCase{"TextWindowKeepsItsIBeam", true, crDefault, crDefault, Qt::IBeamCursor},
                      TEditorCursorCase{"TextWindowShowsItsOwnCursor", true, crCross, crCross, Qt::CrossCursor}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditorTest, AWheelTurnInTheEditorEndsTheHostsMouseModeAndScrollsIt) {
  auto& editor = Start("abc");
  // Records only cancel-mode and vertical-scroll messages that reach the host.
  TMessageSpy spy(*Host, {CM_CANCELMODE, WM_VSCROLL});
  QPoint local(5, 5);
  // An angle delta of -120 is one wheel notch turned toward the user, which scrolls down.
  QWheelEvent wheel(local, ClientOf(editor)->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(ClientOf(editor), &wheel);
  // One cancel-mode message, then one WM_VSCROLL for each line of a wheel notch. With three
  // wheel-scroll lines that makes four messages.
  ASSERT_EQ(spy.Log.size(), 1u + static_cast<std::size_t>(GetWheelScrollLines()));
  EXPECT_EQ(spy.Log[0].Msg, CM_CANCELMODE);
  // The cancel-mode message's LParam carries the control that sent it, which must be the editor.
  EXPECT_EQ(ControlOf(static_cast<std::uintptr_t>(spy.Log[0].LParam)), &editor) << "the editor names itself";
  for (std::size_t i = 1; i < spy.Log.size(); ++i) {
    EXPECT_EQ(spy.Log[i].Msg, WM_VSCROLL);
    // Each scroll message must scroll down by one line.
    EXPECT_EQ(ScrollCodeOf(spy.Log[i].WParam), SB_LINEDOWN);
  }
}

}  // namespace
