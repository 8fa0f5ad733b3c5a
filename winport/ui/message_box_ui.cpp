// The real message box: once the window library is loaded, winport's
// MessageBox shows a Qt box over its owner instead of only logging.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "message_box.h"
#include "ui_log.h"
#include "wnd_private.h"

namespace wp::ui {
namespace {

int ShowBox(HWND owner, const char* text, const char* caption, UINT type) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) {
    // Without a widget application (a tool, a worker program) the answer is
    // the box's default button, as the stand-in gives it.
    qCInfo(lcUiDlg).noquote() << (caption ? caption : "") << ":" << (text ? text : "");
    return wp::DefaultButton(type);
  }
  QWidget* parent = nullptr;
  if (WindowImpl* o = WindowImpl::From(owner); o && o->widget) parent = o->widget->window();
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromUtf8(caption && *caption ? caption : wp::ApplicationName().c_str()));
  box.setText(QString::fromUtf8(text ? text : ""));
  switch (type & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct Choice {
    int id;
    const char* label;
    QMessageBox::ButtonRole role;
  };
  std::vector<Choice> choices;
  switch (type & 0xF) {
    case MB_OKCANCEL: choices = {{IDOK, "确定", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}}; break;
    case MB_ABORTRETRYIGNORE:
      choices = {{IDABORT, "中止(&A)", QMessageBox::RejectRole},
                 {IDRETRY, "重试(&R)", QMessageBox::AcceptRole},
                 {IDIGNORE, "忽略(&I)", QMessageBox::AcceptRole}};
      break;
    case MB_YESNOCANCEL:
      choices = {{IDYES, "是(&Y)", QMessageBox::YesRole},
                 {IDNO, "否(&N)", QMessageBox::NoRole},
                 {IDCANCEL, "取消", QMessageBox::RejectRole}};
      break;
    case MB_YESNO: choices = {{IDYES, "是(&Y)", QMessageBox::YesRole}, {IDNO, "否(&N)", QMessageBox::NoRole}}; break;
    case MB_RETRYCANCEL:
      choices = {{IDRETRY, "重试(&R)", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}};
      break;
    default: choices = {{IDOK, "确定", QMessageBox::AcceptRole}}; break;
  }
  int defaultId = wp::DefaultButton(type);
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  for (const Choice& c : choices) {
    QPushButton* b = box.addButton(QString::fromUtf8(c.label), c.role);
    buttons.emplace_back(b, c.id);
    if (c.id == defaultId) box.setDefaultButton(b);
    if (c.id == IDCANCEL || (choices.size() == 1)) box.setEscapeButton(b);
  }
  // The owner takes no input while its box is up, as with a modal dialog.
  bool disabled = owner && ::IsWindowEnabled(owner);
  if (disabled) ::EnableWindow(owner, FALSE);
  box.exec();
  if (disabled && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  QAbstractButton* clicked = box.clickedButton();
  for (auto& [b, id] : buttons)
    if (b == clicked) return id;
  // Closed without a button: the escape answer.
  for (const Choice& c : choices)
    if (c.id == IDCANCEL || c.id == IDNO) return c.id;
  return choices.front().id;
}

struct InstallHook {
  InstallHook() { wp::SetMessageBoxHook(&ShowBox); }
};
InstallHook g_installHook;

}  // namespace
}  // namespace wp::ui
