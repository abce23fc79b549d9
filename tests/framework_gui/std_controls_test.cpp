// The standard controls over their Qt widgets: texts in Windows-1251,
// limits, selection, key filtering, combo box lists and close-up, the
// mouse gestures of edit boxes and combo boxes' edit parts, memo lines,
// labels, group boxes and page controls.

#include "framework/gui/standard/std_controls.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QRadioButton>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/core/text/text.h"
#include "framework/gui/application/application.h"
#include "framework/gui/application/clipboard.h"
#include "framework/gui/graphics/qt_text.h"
#include "framework/gui/standard/forms.h"
#include "framework/gui/standard/check_controls.h"
#include "framework/gui/standard/page_control.h"
#include "tests/framework_gui/gui_test_support.h"
#include "tests/framework_gui/message_log.h"
#include "tests/support/window_input.h"

namespace {

// Each test gets a fresh 400 by 300 form. Controls made by Make get the form as constructor
// argument and as parent, and tests never delete them themselves.
class StdControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FForm = std::make_unique<TForm>(nullptr);
    FForm->SetBounds(100, 100, 400, 300);
  }
  template <class T>
  T* Make() {
    auto* c = new T(FForm.get());
    c->SetParent(FForm.get());
    return c;
  }
  std::unique_ptr<TForm> FForm;
};

// Text() returns exactly the Windows-1251 bytes given to SetText, while the Qt widget holds the
// Unicode text, so the text is converted in both directions.
TEST_F(StdControlsTest, EditTextCrossesToQtAsWindows1251) {
  auto* edit = Make<TEdit>();
  std::string name = RU("Иванов Пётр");
  edit->SetText(name);
  EXPECT_EQ(edit->Text(), name);
  EXPECT_EQ(static_cast<QLineEdit*>(WindowOf(*edit))->text(), QString::fromUtf8("Иванов Пётр"));
}

// ShowActive and SetFocus are needed so the simulated keys reach the widget. With a limit of 4,
// typing "123456" leaves "1234".
TEST_F(StdControlsTest, EditMaxLengthLimitsTyping) {
  auto* edit = Make<TEdit>();
  edit->SetMaxLength(4);
  ASSERT_TRUE(ShowActive(*FForm));
  edit->SetFocus();
  QTest::keyClicks(WindowOf(*edit), "123456");
  EXPECT_EQ(edit->Text(), "1234");
}

// Setting key to 0 drops it. Tracing "1a2 x.3": 1 and 2 pass, a and the space are dropped, x
// becomes y, the dot is dropped and 3 passes, giving "12y3". Backspace arrives as '\b' and is let
// through, so it deletes the 3.
TEST_F(StdControlsTest, KeyPressCanSwallowOrChangeCharacters) {
  auto* edit = Make<TEdit>();
  edit->OnKeyPress = [](TObject*, char& key) {
    if (key == 'x') key = 'y';
    if (key != '\b' && key != 'y' && (key < '0' || key > '9')) key = 0;
  };
  ASSERT_TRUE(ShowActive(*FForm));
  edit->SetFocus();
  QTest::keyClicks(WindowOf(*edit), "1a2 x.3");
  EXPECT_EQ(edit->Text(), "12y3");
  QTest::keyClick(WindowOf(*edit), Qt::Key_Backspace);
  EXPECT_EQ(edit->Text(), "12y");
}

// Return arrives at OnKeyPress as character 13.
TEST_F(StdControlsTest, EnterReachesKeyPressOfAnEdit) {
  auto* edit = Make<TEdit>();
  std::vector<int> keys;
  edit->OnKeyPress = [&](TObject*, char& key) { keys.push_back(key); };
  ASSERT_TRUE(ShowActive(*FForm));
  edit->SetFocus();
  QTest::keyClick(WindowOf(*edit), Qt::Key_Return);
  EXPECT_EQ(keys, std::vector<int>{13});
}

// The tooltip shows only the part of the hint before '|', and only while ShowHint is in effect.
// Switching it on for the form turns it on for the edit, and the edit's own false turns it off
// again.
TEST_F(StdControlsTest, HintShowsItsShortPartWhereShowHintIsOn) {
  auto* edit = Make<TEdit>();
  edit->SetHint(RU("Enter - Искать|Начинает поиск"));
  EXPECT_TRUE(WindowOf(*edit)->toolTip().isEmpty());
  FForm->SetShowHint(true);
  EXPECT_EQ(WindowOf(*edit)->toolTip(), QString::fromUtf8("Enter - Искать"));
  edit->SetShowHint(false);
  EXPECT_TRUE(WindowOf(*edit)->toolTip().isEmpty());
}

// SelectAll covers all 5 characters. Start 1 with length 3 gives "ell".
TEST_F(StdControlsTest, EditSelection) {
  auto* edit = Make<TEdit>();
  edit->SetText("hello");
  edit->SelectAll();
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 5);
  edit->SetSelStart(1);
  edit->SetSelLength(3);
  EXPECT_EQ(edit->SelText(), "ell");
  edit->SetSelLength(0);
  EXPECT_EQ(edit->SelLength(), 0);
}

// OnChange fires only when the text really changes: the repeated "a" does not count, so three
// calls give 2.
TEST_F(StdControlsTest, EditOnChangeFiresForEveryChange) {
  auto* edit = Make<TEdit>();
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetText("a");
  edit->SetText("a");
  edit->SetText("b");
  EXPECT_EQ(changes, 2);
}

// Changing the list never touches the typed text, and ItemIndex stays -1 because the text matches
// no item. Insert(0) places "second" first, and Move(1, 0) brings "first" back to the front. Only
// Clear empties the text as well.
TEST_F(StdControlsTest, ComboListChangesKeepTheEditText) {
  auto* combo = Make<TComboBox>();
  combo->SetText("typed");
  combo->Items().Add("first");
  combo->Items().Insert(0, "second");
  EXPECT_EQ(combo->Text(), "typed");
  EXPECT_EQ(combo->ItemIndex(), -1);
  ASSERT_EQ(combo->Items().Count(), 2);
  EXPECT_EQ(combo->Items().Strings(0), "second");
  combo->Items().Move(1, 0);
  EXPECT_EQ(combo->Items().Strings(0), "first");
  EXPECT_EQ(combo->Text(), "typed");
  combo->Items().Delete(0);
  EXPECT_EQ(combo->Text(), "typed");
  combo->Items().Clear();
  EXPECT_EQ(combo->Items().Count(), 0);
  EXPECT_EQ(combo->Text(), "");
}

TEST_F(StdControlsTest, ComboItemsTakeRussianText) {
  auto* combo = Make<TComboBox>();
  combo->Items().Add(RU("Ёлкин"));
  EXPECT_EQ(combo->Items().Strings(0), RU("Ёлкин"));
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->Text(), RU("Ёлкин"));
}

// With a limit of 5, typing "1234567" leaves "12345"; selection then works on the edit part.
TEST_F(StdControlsTest, ComboMaxLengthAndSelection) {
  auto* combo = Make<TComboBox>();
  combo->SetMaxLength(5);
  ASSERT_TRUE(ShowActive(*FForm));
  combo->SetFocus();
  QTest::keyClicks(WindowOf(*combo), "1234567");
  EXPECT_EQ(combo->Text(), "12345");
  combo->SelectAll();
  EXPECT_EQ(combo->SelLength(), 5);
  combo->SetSelLength(0);
  EXPECT_EQ(combo->SelLength(), 0);
}

// Dropping the list down is asynchronous, hence the wait. Return on row 1 chooses it, and
// OnCloseUp already sees the chosen text "22222".
TEST_F(StdControlsTest, ChoosingFromTheListClosesItWithTheChosenText) {
  auto* combo = Make<TComboBox>();
  combo->Items().Add("11111");
  combo->Items().Add("22222");
  std::vector<std::string> seen;
  combo->OnCloseUp = [&](TObject*) { seen.push_back(combo->Text()); };
  ASSERT_TRUE(ShowActive(*FForm));
  combo->SetDroppedDown(true);
  ASSERT_TRUE(WaitFor([&] { return combo->DroppedDown(); }));
  QAbstractItemView* view = static_cast<QComboBox*>(WindowOf(*combo))->view();
  view->setCurrentIndex(view->model()->index(1, 0));
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, std::vector<std::string>{"22222"});
}

// Return in the editable combo reaches OnKeyPress as 13, after the two typed 7s. The typed text is
// not inserted as a list item.
TEST_F(StdControlsTest, EnterInAComboReachesKeyPressAndAddsNoItem) {
  auto* combo = Make<TComboBox>();
  std::vector<int> keys;
  combo->OnKeyPress = [&](TObject*, char& key) { keys.push_back(key); };
  ASSERT_TRUE(ShowActive(*FForm));
  combo->SetFocus();
  QTest::keyClicks(WindowOf(*combo), "77");
  QTest::keyClick(WindowOf(*combo), Qt::Key_Return);
  EXPECT_EQ(keys, (std::vector<int>{'7', '7', 13}));
  EXPECT_EQ(combo->Items().Count(), 0);
  EXPECT_EQ(combo->Text(), "77");
}

// Switching between the editable styles keeps the edit box; each keystroke
// must still be one change, whatever styles the combo went through.
struct StyleSwitches {
  const char* Name;
  std::vector<TComboBoxStyle> Styles;
};
void PrintTo(const StyleSwitches& s, std::ostream* os) { *os << s.Name; }

class ComboStyleTest : public StdControlsTest, public ::testing::WithParamInterface<StyleSwitches> {};

// Each style in Styles is applied in order before typing. Typing "ab" must give exactly two
// OnChange calls; any extra call per keystroke would raise the count above 2.
TEST_P(ComboStyleTest, EachKeystrokeIsOneChange) {
  auto* combo = Make<TComboBox>();
  for (TComboBoxStyle style : GetParam().Styles) combo->SetStyle(style);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  ASSERT_TRUE(ShowActive(*FForm));
  combo->SetFocus();
  QTest::keyClicks(WindowOf(*combo), "ab");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(combo->Text(), "ab");
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ComboStyleTest,
    ::testing::Values(StyleSwitches{"AsMade", {}}, StyleSwitches{"Simple", {csSimple}},
                      StyleSwitches{"SimpleThenDropDown", {csSimple, csDropDown}},
                      StyleSwitches{"ThroughTheListOnlyStyle", {csDropDownList, csDropDown}},
                      StyleSwitches{"ThroughBoth", {csSimple, csDropDownList, csSimple, csDropDown}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A right click on the text of an edit box or of a combo box's edit part
// opens the same standard menu, so that a number can be pasted by mouse.
class EditContextMenu : public StdControlsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EditContextMenu, OffersTheStandardEditActions) {
  // The parameter true selects a combo box, false an edit.
  TWinControl* box = GetParam() ? static_cast<TWinControl*>(Make<TComboBox>()) : Make<TEdit>();
  ASSERT_TRUE(ShowActive(*FForm));
  auto* text = qobject_cast<QLineEdit*>(WindowOf(*box));
  // A TEdit's widget is the QLineEdit itself; a combo's line edit is a child widget.
  if (!text) text = WindowOf(*box)->findChild<QLineEdit*>();
  ASSERT_TRUE(text);
  const QPoint at = text->rect().center();
  // The click and the context-menu request arrive together, as from the window system, and
  // together they must open exactly one menu.
  QTest::mouseClick(text, Qt::RightButton, Qt::NoModifier, at);
  // Qt's own request, as the window system sends it beside the click.
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, text->mapToGlobal(at));
  QApplication::sendEvent(text, &request);
  int menus = 0;
  QStringList actions;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) {
      ++menus;
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) actions << a->text().remove('&').section('\t', 0, 0);
      menu->close();
    }
  EXPECT_EQ(menus, 1) << "one menu for one click";
  EXPECT_EQ(actions, (QStringList{"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}));
}

INSTANTIATE_TEST_SUITE_P(StdControls, EditContextMenu, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ComboBox" : "Edit"); });

// The mouse gestures of a line edit work alike in an edit box and in a
// combo box's edit part (also one made anew by a change of style): the
// widget's own handling gets each gesture whole (the moves and the release
// too, while the box holds the capture), and the box's message path hears
// it as well. The middle button pastes the window system's selection where
// there is one (an X display); elsewhere it must still reach the widget.
enum class TTextBox { Edit, Combo, ComboMadeAnew };

struct TMouseGesture {
  const char* Name;
  Qt::MouseButton Button;
  // The input, at client points of the box.
  std::function<void(TWinControl& box)> Input;
  // The character position the last release is over.
  int ReleasedAt;
  // The selection after it (its start: a word chosen by a double click
  // takes the space after it), and the text; with the selection clipboard
  // (nullptr: as without).
  const char* Selected;
  const char* Text;
  const char* TextWithSelectionClipboard = nullptr;
  // Whether moves with a button held must reach the line edit.
  bool Drags = false;
  // Whether the gesture must leave the standard edit menu open.
  bool OpensTheMenu = false;
};
void PrintTo(const TMouseGesture& g, std::ostream* os) { *os << g.Name; }

QLineEdit* EditPartOf(const TWinControl& box) {
  // The same rule as above: the line edit itself, or the combo's child line edit.
  auto* edit = qobject_cast<QLineEdit*>(WindowOf(box));
  return edit ? edit : WindowOf(box)->findChild<QLineEdit*>();
}

// The client point of box where a click puts the caret before character
// position of its text.
TPoint PointAtCharacter(const TWinControl& box, int position) {
  // Scans the line edit's vertical middle from x = 0 and takes the first point whose caret
  // position reaches the wanted position. It maps that point into the box's client coordinates; if
  // no point matches, it reports a failure and returns (0, 0).
  QLineEdit* edit = EditPartOf(box);
  const int y = edit->height() / 2;
  for (int x = 0; x < edit->width(); ++x)
    if (edit->cursorPositionAt(QPoint(x, y)) >= position) return FromQPoint(edit->mapTo(ClientOf(box), QPoint(x, y)));
  ADD_FAILURE() << "no point for position " << position;
  return TPoint{0, 0};
}

// The mouse events a widget's own handling gets: recorded behind the
// filters of the control that owns the widget.
class TMouseDelivered : public QObject {
 public:
  TMouseDelivered(TWinControl& owner, QWidget* widget) : FWidget(widget) {
    widget->installEventFilter(this);
    // Qt calls the filter installed last first, so installing the control's filter again puts it
    // ahead of this one. This filter then sees only what the control lets through to the widget.
    widget->installEventFilter(TWidgetAccess::Handle(owner).Input.get());  // the control's filter first again
  }
  ~TMouseDelivered() override {
    // QPointer becomes null if the widget is destroyed first, so removal is skipped for a dead
    // widget.
    if (FWidget) FWidget->removeEventFilter(this);
  }
  // Records presses, double clicks and releases with their button, counts moves made with any
  // button held, and never consumes an event.
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
        Buttons.push_back({e->type(), static_cast<QMouseEvent*>(e)->button()});
        break;
      case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton) ++HeldMoves;
        break;
      default:
        break;
    }
    return false;
  }
  std::vector<std::pair<QEvent::Type, Qt::MouseButton>> Buttons;
  int HeldMoves = 0;

 private:
  QPointer<QWidget> FWidget;
};

// The standard edit menus open now (closed on the way).
QStringList CloseEditMenus() {
  // Collects the cleaned action texts of every visible menu, as in the context-menu test, and
  // closes those menus so none outlives the test.
  QStringList actions;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) {
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) actions << a->text().remove('&').section('\t', 0, 0);
      menu->close();
    }
  return actions;
}

class LineEditMouseGestures : public StdControlsTest,
                              public ::testing::WithParamInterface<std::tuple<TTextBox, TMouseGesture>> {};

TEST_P(LineEditMouseGestures, ReachTheEditAndTheMessagePath) {
  const auto& [kind, gesture] = GetParam();
  TWinControl* box = nullptr;
  if (kind == TTextBox::Edit) {
    box = Make<TEdit>();
  } else {
    auto* combo = Make<TComboBox>();
    // Going through the list-only style and back makes the combo build its edit part anew.
    if (kind == TTextBox::ComboMadeAnew) {
      combo->SetStyle(csDropDownList);
      combo->SetStyle(csDropDown);
    }
    box = combo;
  }
  box->SetBounds(10, 10, 220, 24);
  box->SetText("alpha beta gamma");
  ASSERT_TRUE(ShowActive(*FForm));
  QLineEdit* edit = EditPartOf(*box);
  ASSERT_TRUE(edit);
  edit->setCursorPosition(0);
  QClipboard* clipboard = QGuiApplication::clipboard();
  const bool selectionClipboard = clipboard->supportsSelection();
  // "12" is placed on the selection clipboard only where the platform has one.
  if (selectionClipboard) clipboard->setText("12", QClipboard::Selection);
  TMouseDelivered delivered(*box, edit);
  // The message spied on is the button-up matching the gesture's button.
  const unsigned up = gesture.Button == Qt::MiddleButton  ? WM_MBUTTONUP
                      : gesture.Button == Qt::RightButton ? WM_RBUTTONUP
                                                          : WM_LBUTTONUP;
  TMessageSpy spy(*box, {up});
  std::vector<TMouseButton> mouseUps;
  box->OnMouseUp = [&](TObject*, TMouseButton button, TShiftState, int, int) { mouseUps.push_back(button); };

  gesture.Input(*box);
  QApplication::processEvents();

  const QStringList editMenu{"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"};
  EXPECT_EQ(CloseEditMenus(), gesture.OpensTheMenu ? editMenu : QStringList());
  // Where a selection clipboard exists and the case gives an alternative, that text is expected: a
  // middle click at 16 appends "12", giving "alpha beta gamma12".
  const char* text = selectionClipboard && gesture.TextWithSelectionClipboard ? gesture.TextWithSelectionClipboard
                                                                               : gesture.Text;
  EXPECT_EQ(FromQString(edit->text()), text);
  // Only a prefix as long as Selected is compared, because a double-clicked word also takes the
  // space after it.
  EXPECT_EQ(FromQString(edit->selectedText()).substr(0, std::string(gesture.Selected).size()), gesture.Selected);
  if (selectionClipboard && gesture.Button == Qt::LeftButton) {
    EXPECT_EQ(clipboard->text(QClipboard::Selection), edit->selectedText()) << "a selection made by mouse is offered";
  }
  // The edit part's own handling got every press (the second one of a
  // double click comes as that) and its release, and a drag's moves.
  const std::pair<QEvent::Type, Qt::MouseButton> release{QEvent::MouseButtonRelease, gesture.Button};
  ASSERT_FALSE(delivered.Buttons.empty());
  EXPECT_EQ(delivered.Buttons.back(), release);
  // Every press or double click must be matched by one release. For a double click the widget gets
  // press, release, double click, release: two of each.
  EXPECT_EQ(std::count(delivered.Buttons.begin(), delivered.Buttons.end(), release),
            std::count_if(delivered.Buttons.begin(), delivered.Buttons.end(),
                          [](const auto& b) { return b.first != QEvent::MouseButtonRelease; }));
  EXPECT_EQ(delivered.HeldMoves > 0, gesture.Drags);
  // The box's message path heard the release too, in its own coordinates.
  ASSERT_FALSE(spy.Log.empty());
  // The last logged release carries the point of the character where the gesture ended.
  EXPECT_EQ(PointOf(spy.Log.back().LParam), PointAtCharacter(*box, gesture.ReleasedAt));
  ASSERT_FALSE(mouseUps.empty());
  EXPECT_EQ(mouseUps.back(), gesture.Button == Qt::MiddleButton  ? mbMiddle
                             : gesture.Button == Qt::RightButton ? mbRight
                                                                 : mbLeft);
}

// Positions refer to "alpha beta gamma": 5 is after "alpha", 8 is inside "beta", and 16 is the end
// of the text.
const TMouseGesture kMouseGestures[] = {
    {"DragSelects", Qt::LeftButton,
     [](TWinControl& box) {
       MousePressAt(box, PointAtCharacter(box, 0));
       MouseMoveTo(box, PointAtCharacter(box, 3));
       MouseMoveTo(box, PointAtCharacter(box, 5));
       MouseReleaseAt(box, PointAtCharacter(box, 5));
     },
     5, "alpha", "alpha beta gamma", nullptr, true},
    {"DoubleClickSelectsAWord", Qt::LeftButton,
     [](TWinControl& box) {
       QTest::mouseDClick(QtWindowOf(box), Qt::LeftButton, Qt::NoModifier,
                          WindowPointOf(box, PointAtCharacter(box, 8)));
     },
     8, "beta", "alpha beta gamma"},
    {"TripleClickSelectsAll", Qt::LeftButton,
     [](TWinControl& box) {
       // A press soon after a double click at the same point makes it a triple click.
       const TPoint at = PointAtCharacter(box, 8);
       QTest::mouseDClick(QtWindowOf(box), Qt::LeftButton, Qt::NoModifier, WindowPointOf(box, at));
       MousePressAt(box, at);
       MouseReleaseAt(box, at);
     },
     8, "alpha beta gamma", "alpha beta gamma"},
    {"MiddleButtonPastesTheSelection", Qt::MiddleButton,
     [](TWinControl& box) {
       MousePressAt(box, PointAtCharacter(box, 16), Qt::MiddleButton);
       MouseReleaseAt(box, PointAtCharacter(box, 16), Qt::MiddleButton);
     },
     16, "", "alpha beta gamma", "alpha beta gamma12"},
    {"RightClickOpensTheEditMenu", Qt::RightButton,
     [](TWinControl& box) {
       MousePressAt(box, PointAtCharacter(box, 3), Qt::RightButton);
       MouseReleaseAt(box, PointAtCharacter(box, 3), Qt::RightButton);
     },
     3, "", "alpha beta gamma", nullptr, false, true},
};

INSTANTIATE_TEST_SUITE_P(
    StdControls, LineEditMouseGestures,
    ::testing::Combine(::testing::Values(TTextBox::Edit, TTextBox::Combo, TTextBox::ComboMadeAnew),
                       ::testing::ValuesIn(kMouseGestures)),
    [](const auto& info) {
      const TTextBox kind = std::get<0>(info.param);
      // The name joins the box kind and the gesture, for example ComboMadeAnewDragSelects.
      return std::string(kind == TTextBox::Edit ? "Edit" : kind == TTextBox::Combo ? "Combo" : "ComboMadeAnew") +
             std::get<1>(info.param).Name;
    });

// Text joins lines with CRLF and adds no trailing break. Setting text that ends in CRLF gives 2
// lines, not 3.
TEST_F(StdControlsTest, MemoLinesAndText) {
  auto* memo = Make<TMemo>();
  EXPECT_EQ(memo->Lines().Count(), 0);
  memo->Lines().Add("one");
  memo->Lines().Add(RU("два"));
  EXPECT_EQ(memo->Text(), "one\r\n" + RU("два"));
  memo->SetText("a\r\nb\r\n");
  EXPECT_EQ(memo->Lines().Count(), 2);
  EXPECT_EQ(memo->Lines().Strings(1), "b");
  memo->Lines().Delete(0);
  EXPECT_EQ(memo->Text(), "b");
}

// An auto-sized label's width follows its caption. '&' marks a mnemonic and takes no width, so
// "&Phone" measures the same as "Phone". With word wrap, a fixed width of 40 is kept and the
// height grows instead.
TEST_F(StdControlsTest, AutoSizedLabelTakesTheSizeOfItsText) {
  auto* label = Make<TLabel>();
  label->SetCaption("Short");
  int shortWidth = label->Width();
  label->SetCaption("A much longer caption");
  EXPECT_GT(label->Width(), shortWidth);
  label->SetCaption("&Phone");
  TLabel plain(nullptr);
  plain.SetCaption("Phone");
  EXPECT_EQ(label->Width(), plain.Width());

  label->SetWordWrap(true);
  label->SetAutoSize(false);
  label->SetWidth(40);
  label->SetAutoSize(true);
  label->SetCaption("several words that wrap");
  EXPECT_EQ(label->Width(), 40);
  EXPECT_GT(label->Height(), plain.Height());
}

// alTop gives the box the form's full 400-pixel width at the top. An alClient child fills only the
// area inside the frame, so it starts below 0 and ends above 105.
TEST_F(StdControlsTest, GroupBoxAlignsChildrenInsideItsFrame) {
  auto* box = Make<TGroupBox>();
  box->SetCaption("Search");
  box->SetAlign(alTop);
  box->SetHeight(105);
  EXPECT_EQ(box->BoundsRect(), Rect(0, 0, 400, 105));
  auto* inner = new TEdit(FForm.get());
  inner->SetParent(box);
  inner->SetAlign(alClient);
  EXPECT_GT(inner->Top(), 0);
  EXPECT_LT(inner->Top() + inner->Height(), 105);
  EXPECT_GT(inner->Width(), 0);
}

// Sheets are numbered in the order they join. Activating a page from code does not fire OnChange,
// while a user's click on a tab does. Only the active page is visible, and deleting a sheet
// removes it from the control.
TEST_F(StdControlsTest, PageControlShowsOnePageAndReportsUserChanges) {
  auto* pages = Make<TPageControl>();
  pages->SetAlign(alClient);
  auto* home = new TTabSheet(FForm.get());
  home->SetCaption(RU("Квартиры"));
  home->SetPageControl(pages);
  auto* org = new TTabSheet(FForm.get());
  org->SetCaption(RU("Организации"));
  org->SetPageControl(pages);
  int changes = 0;
  pages->OnChange = [&](TObject*) { ++changes; };

  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(org->PageIndex(), 1);
  pages->SetActivePage(org);
  EXPECT_EQ(pages->ActivePage(), org);
  EXPECT_TRUE(org->Visible());
  EXPECT_FALSE(home->Visible());
  EXPECT_EQ(changes, 0);

  auto* tabs = static_cast<QTabWidget*>(WindowOf(*pages));
  EXPECT_EQ(tabs->tabText(0), QString::fromUtf8("Квартиры"));
  ASSERT_TRUE(ShowActive(*FForm));
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(0).center());
  EXPECT_EQ(pages->ActivePage(), home);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(home->Visible());

  // A control aligned to fill a shown page gets the page's size.
  auto* edit = new TEdit(FForm.get());
  edit->SetParent(home);
  edit->SetAlign(alClient);
  EXPECT_GT(edit->Width(), 100);

  delete org;
  EXPECT_EQ(pages->PageCount(), 1);
}

}  // namespace

namespace {

// The tab survives the round trip, and the system clipboard holds the Unicode form of the text.
TEST(ClipboardTest, TextRoundTripsInWindows1251) {
  Clipboard().SetAsText(RU("Телефон\t12345"));
  EXPECT_TRUE(Clipboard().HasText());
  EXPECT_EQ(Clipboard().AsText(), RU("Телефон\t12345"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Телефон\t12345"));
}

// Radio buttons of one parent form a group, by click and by SetChecked;
// those of another parent are left alone.
TEST_F(StdControlsTest, RadioButtonsOfOneParentExcludeEachOther) {
  // a and b share the form as parent; other sits in the group box, so checking a or b leaves it
  // alone.
  auto* a = Make<TRadioButton>();
  auto* b = Make<TRadioButton>();
  a->SetBounds(10, 10, 80, 17);
  b->SetBounds(10, 40, 80, 17);
  b->SetText("&Or");
  auto* box = Make<TGroupBox>();
  box->SetBounds(150, 10, 200, 100);
  auto* other = new TRadioButton(FForm.get());
  other->SetParent(box);
  other->SetChecked(true);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  a->SetChecked(true);
  EXPECT_TRUE(a->Checked());
  ASSERT_TRUE(ShowActive(*FForm));
  // The point (6, 8) lies on the button's left part, where its indicator is drawn.
  QTest::mouseClick(WindowOf(*b), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(other->Checked());
  EXPECT_EQ(clicks, 1);
  // A click on the checked one keeps it checked.
  QTest::mouseClick(WindowOf(*b), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
  EXPECT_TRUE(b->Checked());
  EXPECT_EQ(static_cast<QRadioButton*>(WindowOf(*b))->isChecked(), true);
  // Checking a from code clears b in the Qt widget as well.
  a->SetChecked(true);
  EXPECT_FALSE(b->Checked());
  EXPECT_FALSE(static_cast<QRadioButton*>(WindowOf(*b))->isChecked());
}

// bsTopLine maps to a sunken horizontal line, bsBox with bsRaised to a raised box. Changing the
// shape keeps the given width.
TEST_F(StdControlsTest, BevelDrawsItsShapeAsAFrame) {
  auto* bevel = Make<TBevel>();
  bevel->SetBounds(8, 34, 396, 2);
  bevel->SetShape(bsTopLine);
  auto* frame = static_cast<QFrame*>(WindowOf(*bevel));
  EXPECT_EQ(frame->frameShape(), QFrame::HLine);
  EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);
  bevel->SetShape(bsBox);
  bevel->SetStyle(bsRaised);
  EXPECT_EQ(frame->frameShape(), QFrame::Box);
  EXPECT_EQ(frame->frameShadow(), QFrame::Raised);
  EXPECT_EQ(bevel->Width(), 396);
}

}  // namespace

namespace {

// Every windowed control's widget carries the component's name, whichever
// came first: the widget or the name, and after a rename.
TEST_F(StdControlsTest, WindowCarriesTheComponentNameAsObjectName) {
  // Every name is set after the control and its widget exist. The form's widget must then find
  // each widget by that object name.
  const std::vector<std::pair<TWinControl*, std::string>> cases = {
      {Make<TEdit>(), "edStreet"},       {Make<TComboBox>(), "cbPhone"}, {Make<TLabel>(), "Label1"},
      {Make<TGroupBox>(), "gbSearch"},   {Make<TPageControl>(), "pcPhones"}, {Make<TButton>(), "Button1"},
      {Make<TMemo>(), "Memo1"}};
  for (const auto& [control, name] : cases) {
    control->SetName(name);
    EXPECT_EQ(WindowOf(*control)->objectName().toStdString(), name);
    EXPECT_EQ(WindowOf(*FForm)->findChild<QWidget*>(QString::fromStdString(name)), WindowOf(*control)) << name;
  }
  // A rename replaces the widget's object name, and the form's own widget follows its name too.
  cases[0].first->SetName("edBuild");
  EXPECT_EQ(WindowOf(*cases[0].first)->objectName().toStdString(), "edBuild");
  FForm->SetName("MainForm");
  EXPECT_EQ(WindowOf(*FForm)->objectName().toStdString(), "MainForm");
}

}  // namespace
