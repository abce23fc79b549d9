/*
 * Binds a windowed control to a Qt widget pair, an outer window and a client, held in a
 * TWinControlHandle. The handle is made lazily: Handle() calls CreateWnd, and
 * TWidgetAccess::Attach then registers both widgets, installs the event filter and replays the
 * control's state onto them. A file-wide registry maps widgets back to controls for ControlOf, and
 * one global records which control holds the mouse capture. The *Changed methods push state onto
 * the widget and do nothing until the handle exists. Realign lays out children: aligned ones are
 * stacked edge by edge, then anchored ones are moved by the change in client size.
 */
#include "framework/gui/controls/win_control.h"

#include <QApplication>
#include <QHash>
#include <QPalette>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "framework/core/base/exceptions.h"
#include "framework/gui/application/application.h"
#include "framework/gui/graphics/qt_graphics.h"
#include "framework/gui/graphics/qt_text.h"
#include "framework/gui/controls/win_control_p.h"

namespace {

// Widget -> control, for the controls' own widgets (window and client).
QHash<const QObject*, TWinControl*>& WidgetRegistry() {
  // A function-local static, so it exists before the first control registers; Attach adds entries
  // and the handle's destructor removes them.
  static QHash<const QObject*, TWinControl*> registry;
  return registry;
}

// The control holding the mouse capture, or null; SetMouseCapture sets and clears it, and a
// destroyed holder clears it in its destructor.
TWinControl* GCaptureControl = nullptr;

// The part of a hint before '|' is the one shown over the control.
QString ShortHint(const std::string& hint) {
  // For "Save|Writes the file" this yields "Save"; a hint with no '|' is shown whole.
  auto bar = hint.find('|');
  return ToQString(bar == std::string::npos ? std::string_view(hint) : std::string_view(hint).substr(0, bar));
}

}  // namespace

TWinControl* GetCaptureControl() { return GCaptureControl; }

// --- The window handle ---------------------------------------------------------------

TWinControlHandle::TWinControlHandle(TWinControl& control)
    : Control(control), Input(std::make_unique<TControlInput>(control)) {}

// The order matters: input is detached and registry entries dropped before the widget is deleted,
// and Qt deletes the window's child widgets with it.
TWinControlHandle::~TWinControlHandle() {
  // Deleting the widget sends it events (focus, hide): the control hears
  // none of them any more.
  Input->Detach();
  // Removing the entries first keeps ControlOf from matching a freed widget's address.
  WidgetRegistry().remove(Window.data());
  WidgetRegistry().remove(Client.data());
  delete Window.data();
}

// A null client means the window serves as its own client.
void TWidgetAccess::Attach(TWinControl& control, QWidget* window, QWidget* client) {
  auto handle = std::make_unique<TWinControlHandle>(control);
  handle->Window = window;
  handle->Client = client ? client : window;
  // When the client is the window, the second insert rewrites the same entry.
  WidgetRegistry().insert(window, &control);
  WidgetRegistry().insert(handle->Client.data(), &control);
  window->installEventFilter(handle->Input.get());
  // The filter goes on the client only when it is a separate widget, so one widget does not get it
  // twice.
  if (handle->Client != window) handle->Client->installEventFilter(handle->Input.get());
  handle->Client->setMouseTracking(true);
  window->setMouseTracking(true);  // the frame hears the pointer too (WM_NCMOUSEMOVE)
  // A cursor the client set explicitly before attaching, marked by WA_SetCursor, is kept in
  // OwnCursor.
  if (handle->Client->testAttribute(Qt::WA_SetCursor)) handle->OwnCursor = handle->Client->cursor();
  // The handle must be stored before the replay below, since each of those methods returns at once
  // while FHandle is null.
  control.FHandle = std::move(handle);
  control.ApplyObjectName();

  // Bring the new window up to the control's state.
  control.ParentChanged();
  control.BoundsChanged();
  control.EnabledChanged();
  control.ApplyPalette();
  control.CursorChanged();
  control.HintChanged();
  control.ApplyFocusPolicy();
  control.LayoutWindow();
}

void TWidgetAccess::Watch(TWinControl& control, QWidget* widget) {
  // Handle() creates the window first if the control has none, so the extra widget's events reach
  // the same filter.
  widget->installEventFilter(control.Handle().Input.get());
  widget->setMouseTracking(true);
}

QWidget* TWidgetAccess::Window(const TWinControl& control) { return control.Handle().Window; }
QWidget* TWidgetAccess::Client(const TWinControl& control) { return control.Handle().Client; }

TWinControl* TWidgetAccess::ControlOf(const QObject* widget) {
  // Walks up the Qt parents, so an unregistered widget inside a client resolves to the nearest
  // registered ancestor; null if there is none.
  for (const QObject* o = widget; o; o = o->parent()) {
    auto it = WidgetRegistry().find(o);
    if (it != WidgetRegistry().end()) return it.value();
  }
  return nullptr;
}

// --- TWinControl ---------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Hooks of other controls hear nothing of a control being torn down.
  DetachHooks();
  // Owned children die while this parent can still hear them leave.
  Destroying();
  // Owned components go first; children that are not owned are then detached one by one.
  DestroyComponents();
  // Each pass relies on SetParent(nullptr) taking the child out of FControls through
  // RemoveControl; on a throw the child is dropped by hand, so the loop still shrinks.
  while (!FControls.empty()) {
    TControl* child = FControls.back();
    try {
      child->SetParent(nullptr);
    } catch (...) {
      // Letting go of a child only moves widgets; nothing is lost if it
      // fails, so the destructor carries on.
      FControls.pop_back();
    }
  }
  // Keeps the capture global from pointing at a destroyed control.
  if (GCaptureControl == this) GCaptureControl = nullptr;
  // The window goes only after every child widget has been moved out of its client.
  FHandle.reset();
}

TWinControlHandle& TWinControl::Handle() const {
  // The const_cast lets const accessors create the window on first use.
  if (!FHandle) const_cast<TWinControl*>(this)->HandleNeeded();
  return *FHandle;
}

void TWinControl::HandleNeeded() {
  if (!FHandle) CreateWnd();
}

// One plain QWidget serves as both window and client.
void TWinControl::CreateWnd() { TWidgetAccess::Attach(*this, new QWidget); }

void TWinControl::SetName(const std::string& name) {
  TControl::SetName(name);
  ApplyObjectName();
}

void TWinControl::ApplyObjectName() {
  if (!FHandle) return;
  // The name's bytes are read as Latin-1.
  const QString name = QString::fromLatin1(Name().data(), static_cast<qsizetype>(Name().size()));
  if (FHandle->Window) FHandle->Window->setObjectName(name);
  // A separate client gets the suffix, for example "Panel1" gives "Panel1Client".
  if (FHandle->Client && FHandle->Client != FHandle->Window) FHandle->Client->setObjectName(name + QLatin1String("Client"));
}

TControl* TWinControl::Controls(int index) const {
  // With three children, index 3 throws "List index out of bounds (3)".
  if (index < 0 || index >= ControlCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FControls[static_cast<std::size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const {
  // True for the control itself and any descendant; false for null.
  for (const TControl* c = control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

void TWinControl::InsertControl(TControl* control) {
  // Appended last, so among aligned children with equal keys the newest is stacked last.
  FControls.push_back(control);
  control->FParent = this;
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(FControls.begin(), FControls.end(), control);
  if (it == FControls.end()) return;
  FControls.erase(it);
  control->FParent = nullptr;
  // Only an aligned child frees space worth a realign, and none is done while this control is
  // being destroyed.
  if (!ComponentState().Contains(TComponentStateItem::csDestroying) && control->Align() != alNone) Realign();
}

TRect TWinControl::ClientRect() const {
  // With a distinct client, the client area is that widget's own size, starting at 0,0.
  if (FHandle && FHandle->Client && FHandle->Client != FHandle->Window)
    return Rect(0, 0, FHandle->Client->width(), FHandle->Client->height());
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() const {
  if (!FHandle || !FHandle->Client) return TControl::ClientOrigin();
  return FromQPoint(FHandle->Client->mapToGlobal(QPoint(0, 0)));
}

// Qt's isVisible is false while any ancestor is hidden.
bool TWinControl::Showing() const { return FHandle && FHandle->Window && FHandle->Window->isVisible(); }

void TWinControl::ParentChanged() {
  if (!FHandle) return;
  QWidget* window = FHandle->Window;
  // SettingGeometry marks the reparent and placement below as the control's own geometry changes.
  FHandle->SettingGeometry = true;
  if (FPopupWindow) {
    // Never Qt::Popup: that one grabs the keyboard and takes the focus,
    // while the control a list drops down from keeps both.
    Qt::WindowFlags flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus;
    // The window system passes the pointer through, not only Qt.
    if (FMouseTransparent) flags |= Qt::WindowTransparentForInput;
    // A parentless tool-tip window floats above others and, with WindowDoesNotAcceptFocus, does
    // not take the focus.
    window->setParent(nullptr, flags);
    if (Parent()) {
      // Kept above the window it drops down from.
      QWidget* owner = TWidgetAccess::Window(*Parent())->window();
      // winId forces a native window, so windowHandle() exists for setTransientParent.
      window->winId();
      if (window->windowHandle() && owner->windowHandle())
        window->windowHandle()->setTransientParent(owner->windowHandle());
    }
  } else if (Parent()) {
    // Children live in the parent's client widget, not in its outer window.
    window->setParent(TWidgetAccess::Client(*Parent()));
  } else {
    window->setParent(nullptr, Qt::Widget);
  }
  window->setGeometry(Left(), Top(), Width(), Height());
  FHandle->SettingGeometry = false;
  // Qt hides a widget whenever it is reparented, so visibility is reapplied; a parentless
  // non-pop-up window is left for its own showing code.
  if (Parent() || FPopupWindow) window->setVisible(Visible());
  // The hint depends on the parent chain's ShowHint, which may just have changed.
  HintChanged();
}

void TWinControl::SetPopupWindow(bool popup) {
  if (popup == FPopupWindow) return;
  FPopupWindow = popup;
  if (!FHandle) return;
  // WA_ShowWithoutActivating lets a pop-up appear without activating its window.
  FHandle->Window->setAttribute(Qt::WA_ShowWithoutActivating, popup);
  ApplyFocusPolicy();
  ParentChanged();
}

void TWinControl::SetMouseTransparent(bool transparent) {
  if (transparent == FMouseTransparent) return;
  FMouseTransparent = transparent;
  if (!FHandle) return;
  FHandle->Window->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
  // For a pop-up, input transparency is part of the window flags, which only ParentChanged sets.
  if (FPopupWindow) ParentChanged();
}

void TWinControl::SetAcceptsInputMethod(bool accepts) {
  // Not stored: with no handle yet the setting is lost.
  if (FHandle) FHandle->Client->setAttribute(Qt::WA_InputMethodEnabled, accepts);
}

void TWinControl::BoundsChanged() {
  if (!FHandle) return;
  FHandle->SettingGeometry = true;
  FHandle->Window->setGeometry(Left(), Top(), Width(), Height());
  FHandle->SettingGeometry = false;
}

void TWinControl::VisibleChanged() {
  // Same rule as ParentChanged: a parentless non-pop-up window's visibility is not driven from
  // here.
  if (FHandle && (Parent() || FPopupWindow)) FHandle->Window->setVisible(Visible());
}

void TWinControl::EnabledChanged() {
  if (FHandle) FHandle->Window->setEnabled(Enabled());
}

void TWinControl::ApplyPalette() {
  if (!FHandle) return;
  QWidget* w = FHandle->Window;
  QPalette palette = w->palette();
  QColor back = ToQColor(Color());
  QColor text = ToQColor(Font().Color());
  palette.setColor(QPalette::Window, back);
  // Base is set too, so edit-like widgets paint the same background as Window.
  palette.setColor(QPalette::Base, back);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ButtonText, text);
  w->setPalette(palette);
  w->setFont(ToQFont(Font()));
}

void TWinControl::ColorChanged() {
  ApplyPalette();
  Invalidate();
  // Each child decides through ParentColorChanged whether to take the new color.
  for (TControl* child : FControls) child->ParentColorChanged();
}

void TWinControl::FontChanged() {
  ApplyPalette();
  Invalidate();
  for (TControl* child : FControls) child->ParentFontChanged();
}

void TWinControl::CursorChanged() { SetWindowCursor(Cursor()); }

void TWinControl::HintChanged() {
  if (!FHandle) return;
  bool show = ShowHint();
  // Climbs while each level inherits: if a button inherits and its panel does not, the panel's
  // ShowHint decides.
  for (const TControl* c = this; c && c->ParentShowHint() && c->Parent(); c = c->Parent())
    show = c->Parent()->ShowHint();
  // The application-wide switch overrides whatever the chain gave.
  if (Application && !Application->ShowHint()) show = false;
  FHandle->Window->setToolTip(show ? ShortHint(Hint()) : QString());
  // Only children that inherit the setting recompute; the rest keep their own.
  for (TControl* child : FControls)
    if (child->ParentShowHint()) child->HintChanged();
}

void TWinControl::Resize() {
  // Realign reads ClientRect, so it follows LayoutWindow and comes before the base handler.
  LayoutWindow();
  Realign();
  TControl::Resize();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // A Realign deferred while loading runs once loading is done.
  if (FAlignPending) Realign();
}

// --- Focus ----------------------------------------------------------------------------

bool TWinControl::CanFocus() const {
  // One hidden or disabled ancestor makes the control unfocusable.
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const {
  if (!FHandle) return false;
  QWidget* focus = QApplication::focusWidget();
  // Focus on a sub-widget of the client does not count.
  return focus && (focus == FHandle->Client || focus == FHandle->Window);
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  // Qt gives the focus whatever the widget's focus policy, which only
  // governs clicks and Tab.
  Handle().Client->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetTabStop(bool tabStop) {
  FTabStop = tabStop;
  ApplyFocusPolicy();
}

void TWinControl::ApplyFocusPolicy() {
  if (!FHandle) return;
  bool click = TakesFocusOnClick();
  // TabStop with click gives StrongFocus, TabStop alone TabFocus, click alone ClickFocus, neither
  // NoFocus.
  Qt::FocusPolicy policy =
      FTabStop ? (click ? Qt::StrongFocus : Qt::TabFocus) : (click ? Qt::ClickFocus : Qt::NoFocus);
  // A pop-up leaves the focus where it is, whatever it is.
  if (FPopupWindow) policy = Qt::NoFocus;
  FHandle->Client->setFocusPolicy(policy);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::KeyDown(TKey& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(TKey& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

// --- Timers and capture -----------------------------------------------------------------

void TWinControl::SetTimer(int id, int milliseconds) {
  TWinControlHandle& h = Handle();
  // Reusing an id replaces its old timer; negative intervals are clamped to 0.
  KillTimer(id);
  int qtId = h.Input->startTimer(std::max(0, milliseconds));
  // Qt's startTimer returns 0 when it cannot start a timer.
  if (qtId == 0) throw EInvalidOperation("No timer available");
  // Maps the control's id to Qt's; the timer events arrive at the Input object.
  h.TimerIds[id] = qtId;
}

void TWinControl::KillTimer(int id) {
  if (!FHandle) return;
  auto it = FHandle->TimerIds.find(id);
  if (it == FHandle->TimerIds.end()) return;
  FHandle->Input->killTimer(it->second);
  FHandle->TimerIds.erase(it);
}

bool TWinControl::TimerActive(int id) const { return FHandle && FHandle->TimerIds.count(id) > 0; }

bool TWinControl::MouseCapture() const { return GCaptureControl == this; }

void SetCapture(TWinControl& control) { control.SetMouseCapture(true); }

void ReleaseCapture() {
  if (TWinControl* holder = GCaptureControl) holder->SetMouseCapture(false);
}

namespace {

// The grab of a capture is the client's, or that of a part of it a press
// went to.
void ReleaseGrab(TWinControlHandle* handle) {
  QWidget* grabber = QWidget::mouseGrabber();
  if (!handle || !handle->Client || !grabber) return;
  // Only a grab held by the client or one of its descendants is released, never another window's.
  if (grabber == handle->Client || handle->Client->isAncestorOf(grabber)) grabber->releaseMouse();
}

}  // namespace

void TWinControl::SetMouseCapture(bool capture) {
  if (capture) {
    if (GCaptureControl == this) return;
    TWinControl* old = GCaptureControl;
    // Qt allows one mouse grabber, so the old holder's grab goes first.
    if (old) ReleaseGrab(old->FHandle.get());
    // Set before the notification below, so a WM_CAPTURECHANGED handler calling GetCaptureControl
    // sees the new holder.
    GCaptureControl = this;
    // A press on a part of the client that takes the mouse itself (a combo
    // box's edit part: drag selection, the middle button's paste) leaves
    // the grab there; the part's messages reach this control all the same.
    QWidget* client = Handle().Client;
    QWidget* pressed = Handle().PressedWidget;
    QWidget* grabbed = pressed && client->isAncestorOf(pressed) ? pressed : client;
    // Qt can only grab on a visible widget; a hidden one still gets the capture, without a grab.
    if (grabbed->isVisible()) grabbed->grabMouse();
    // The control that lost the capture hears who took it.
    if (old) old->Perform(WM_CAPTURECHANGED, 0, static_cast<LPARAM>(ControlParam(this)));
  } else if (GCaptureControl == this) {
    GCaptureControl = nullptr;
    ReleaseGrab(FHandle.get());
    // An lParam of 0 means no control took the capture.
    Perform(WM_CAPTURECHANGED, 0, 0);
  }
}

// --- Painting ---------------------------------------------------------------------------

void TWinControl::Invalidate() {
  // Schedules a repaint; Update paints at once, and only when visible.
  if (FHandle && FHandle->Client) FHandle->Client->update();
}

void TWinControl::Update() {
  if (FHandle && FHandle->Client && FHandle->Client->isVisible()) FHandle->Client->repaint();
}

// --- Alignment --------------------------------------------------------------------------

void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
  // Only the outermost EnableAlign realigns: after two DisableAlign calls, one EnableAlign leaves
  // the level at 1; a call at 0 is ignored.
  if (FAlignLevel > 0 && --FAlignLevel == 0 && FAlignPending) Realign();
}

void TWinControl::ChildBoundsChanged(TControl* control) {
  // Anchored children are not repositioned here.
  if (control->Align() != alNone) Realign();
}

void TWinControl::Realign() {
  TComponentState state = ComponentState();
  if (FAlignLevel > 0 || state.Contains(TComponentStateItem::csLoading) ||
      state.Contains(TComponentStateItem::csDestroying)) {
    // The pending flag is picked up by EnableAlign or Loaded.
    FAlignPending = true;
    return;
  }
  // A nested call made while children are being moved returns without starting a second pass or
  // setting the flag.
  if (FAligning) return;
  FAligning = true;
  FAlignPending = false;
  try {
    TRect client = ClientRect();
    TRect rect = client;
    // Aligned children use the adjusted rect; anchored ones measure against the full client.
    AdjustClientRect(rect);
    AlignControls(nullptr, rect);
    AlignAnchored(client);
  } catch (...) {
    FAligning = false;
    throw;
  }
  FAligning = false;
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
  // Top and bottom take the full width first, left and right fit between them, and alClient gets
  // what remains.
  static constexpr TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign align : order) {
    std::vector<TControl*> list;
    for (TControl* c : FControls)
      if (c->Align() == align && c->Visible()) list.push_back(c);
    // Controls of one side are stacked in the order of their current
    // places, so that moving one changes its rank.
    auto key = [align](const TControl* c) {
      switch (align) {
        case alTop:
          return c->Top();
        case alBottom:
          // Negated bottom edges put the lowest control first, so it lands at the very bottom.
          return -(c->Top() + c->Height());
        case alLeft:
          return c->Left();
        case alRight:
          return -(c->Left() + c->Width());
        default:
          return 0;
      }
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const TControl* a, const TControl* b) { return key(a) < key(b); });
    for (TControl* c : list) {
      // Widths and heights clamp at 0 when earlier controls overrun the rect.
      int w = std::max(0, rect.Width()), h = std::max(0, rect.Height());
      switch (align) {
        case alTop:
          c->ApplyBounds(rect.Left, rect.Top, w, c->Height(), true, false);
          rect.Top += c->Height();
          break;
        case alBottom:
          c->ApplyBounds(rect.Left, rect.Bottom - c->Height(), w, c->Height(), true, false);
          rect.Bottom -= c->Height();
          break;
        case alLeft:
          c->ApplyBounds(rect.Left, rect.Top, c->Width(), h, true, false);
          rect.Left += c->Width();
          break;
        case alRight:
          c->ApplyBounds(rect.Right - c->Width(), rect.Top, c->Width(), h, true, false);
          rect.Right -= c->Width();
          break;
        case alClient:
          // The rect is not shrunk, so several alClient children all get the same remaining area.
          c->ApplyBounds(rect.Left, rect.Top, w, h, true, false);
          break;
        case alNone:
          break;
      }
    }
  }
}

void TWinControl::AlignAnchored(const TRect& client) {
  for (TControl* c : FControls) {
    TAnchors anchors = c->Anchors();
    // Plain left-top anchoring keeps its bounds, so it is skipped.
    if (c->Align() != alNone || anchors == TAnchors{akLeft, akTop}) continue;
    TSize base = c->AnchorBaseParentSize();
    // A negative width means no base was recorded; it is recorded now and the control stays put.
    if (base.cx < 0) {
      c->RememberAnchorBase();
      continue;
    }
    TRect b = c->AnchorBaseBounds();
    // With a recorded base width of 200 and a client now 300 wide, dx is 100: left+right widens by
    // 100, right alone shifts by 100, neither shifts by 50.
    int dx = client.Width() - base.cx, dy = client.Height() - base.cy;
    int left = b.Left, width = b.Width(), top = b.Top, height = b.Height();
    if (anchors.Contains(akRight)) {
      if (anchors.Contains(akLeft))
        width += dx;
      else
        left += dx;
    } else if (!anchors.Contains(akLeft)) {
      // Integer division truncates toward zero, so dx of -5 moves the control by -2.
      left += dx / 2;
    }
    if (anchors.Contains(akBottom)) {
      if (anchors.Contains(akTop))
        height += dy;
      else
        top += dy;
    } else if (!anchors.Contains(akTop)) {
      top += dy / 2;
    }
    c->ApplyBounds(left, top, width, height, true, false);
  }
}
