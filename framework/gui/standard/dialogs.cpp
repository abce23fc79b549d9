/*
 * Every message dialog goes through the current service: the Qt message box service, unless a
 * TMessageDialogScope has put another in place. MessageDlg and ShowMessage build a request, with
 * the caption taken from the dialog type or from the application title, and hand it to that
 * service. The Qt service turns the type into an icon and the buttons into standard buttons in
 * AllButtons order. It runs the box and maps the clicked button back to a modal result. Once a
 * termination signal has ended the application, it writes the message to stderr instead and
 * answers mrCancel.
 */
#include "framework/gui/standard/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <utility>

#include "framework/core/text/text.h"
#include "framework/gui/application/application.h"
#include "framework/gui/controls/win_control.h"
#include "framework/gui/graphics/qt_text.h"

namespace {

// Buttons are added, and the default answer is searched for, in this order. Because OK comes
// before Yes, a request for {mbYes, mbOK} gets mrOk from TAnsweringDialogService.
constexpr TMsgDlgBtn AllButtons[] = {mbOK,     mbYes, mbNo,      mbCancel,   mbAbort, mbRetry,
                                     mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

class TQtDialogService : public TMessageDialogService {
 public:
  TModalResult ShowMessageDialog(const TMessageDialogRequest& request) override {
    if (Application) Application->HearTerminationSignals();
    if (Application && Application->EndedBySignal()) {
      // A box now would hold the end of the session until it kills us.
      return Unshown(request);
    }
    QMessageBox box;
    switch (request.Type) {
      case mtWarning:
        box.setIcon(QMessageBox::Warning);
        break;
      case mtError:
        box.setIcon(QMessageBox::Critical);
        break;
      case mtInformation:
        box.setIcon(QMessageBox::Information);
        break;
      case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        break;
      case mtCustom:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    box.setWindowTitle(ToQString(request.Caption));
    box.setText(ToQString(request.Text));
    // Each added button is paired with its result so that the clicked one can be mapped back.
    // mbHelp pairs with mrNone.
    std::vector<std::pair<QAbstractButton*, TModalResult>> buttons;
    for (TMsgDlgBtn b : AllButtons) {
      if (!request.Buttons.Contains(b)) continue;
      QMessageBox::StandardButton standard = QMessageBox::NoButton;
      switch (b) {
        case mbYes:
          standard = QMessageBox::Yes;
          break;
        case mbNo:
          standard = QMessageBox::No;
          break;
        case mbOK:
          standard = QMessageBox::Ok;
          break;
        case mbCancel:
          standard = QMessageBox::Cancel;
          break;
        case mbAbort:
          standard = QMessageBox::Abort;
          break;
        case mbRetry:
          standard = QMessageBox::Retry;
          break;
        case mbIgnore:
          standard = QMessageBox::Ignore;
          break;
        case mbAll:
          standard = QMessageBox::YesAll;
          break;
        case mbNoToAll:
          standard = QMessageBox::NoToAll;
          break;
        case mbYesToAll:
          standard = QMessageBox::YesToAll;
          break;
        case mbHelp:
          standard = QMessageBox::Help;
          break;
      }
      buttons.emplace_back(box.addButton(standard), ModalResultOf(b));
    }
    // A request with no buttons still gets an OK button, so the box can be closed; clicking it
    // answers mrOk.
    if (buttons.empty()) buttons.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
    box.exec();
    // A signal ended its loop (closing the windows, which "clicks" a box's
    // only button): the user may never have seen it.
    if (Application && Application->EndedBySignal()) return Unshown(request);
    // When clickedButton matches none of the added buttons, the loop falls through to mrCancel.
    for (const auto& [button, result] : buttons)
      if (box.clickedButton() == button) return result;
    return mrCancel;
  }

 private:
  // Writes "caption: text" to stderr, converted to UTF-8, and flushes it, so the message is not
  // lost when the box is not shown.
  static TModalResult Unshown(const TMessageDialogRequest& request) {
    std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(request.Caption).c_str(), AnsiToUtf8(request.Text).c_str());
    std::fflush(stderr);
    return mrCancel;
  }
};

// A function-local static, so the service is built on first use whatever the order of static
// initialization.
TMessageDialogService& QtService() {
  static TQtDialogService qtService;
  return qtService;
}

// Returns the pointer by reference so that scopes can replace and restore it; it starts at the Qt
// service.
TMessageDialogService*& CurrentService() {
  static TMessageDialogService* current = &QtService();
  return current;
}

std::string CaptionFor(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
    case mtCustom:
      break;
  }
  // mtCustom falls back to the application title, and to an empty caption when there is no
  // Application.
  return Application ? Application->Title() : std::string();
}

}  // namespace

TModalResult ModalResultOf(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    case mbHelp:
      return mrNone;
  }
  return mrNone;
}

TMessageDialogService& MessageDialogService() { return *CurrentService(); }

TMessageDialogService& PlatformDialogService() { return QtService(); }

// Saves the service in place and installs the new one; the destructor puts the saved one back, so
// nested scopes must end in the reverse order of their start.
TMessageDialogScope::TMessageDialogScope(TMessageDialogService& service) : FPrevious(CurrentService()) {
  CurrentService() = &service;
}

TMessageDialogScope::~TMessageDialogScope() { CurrentService() = FPrevious; }

TModalResult MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  CancelModes();
  TMessageDialogRequest request;
  request.Caption = CaptionFor(type);
  request.Text = std::string(text);
  request.Type = type;
  request.Buttons = buttons;
  return MessageDialogService().ShowMessageDialog(request);
}

void ShowMessage(std::string_view text) {
  CancelModes();
  TMessageDialogRequest request;
  request.Caption = Application ? Application->Title() : std::string();
  request.Text = std::string(text);
  request.Type = mtCustom;
  request.Buttons = {mbOK};
  MessageDialogService().ShowMessageDialog(request);
}

// Every request is recorded, including those answered from the queue. Queued answers come out
// first in, first out. After that the answer is the first offered button in AllButtons order, and
// mrOk when no button is offered.
TModalResult TAnsweringDialogService::ShowMessageDialog(const TMessageDialogRequest& request) {
  FRequests.push_back(request);
  if (!FAnswers.empty()) {
    TModalResult result = FAnswers.front();
    FAnswers.pop_front();
    return result;
  }
  for (TMsgDlgBtn b : AllButtons)
    if (request.Buttons.Contains(b)) return ModalResultOf(b);
  return mrOk;
}
