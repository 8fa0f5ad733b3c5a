// Helpers of the window tests: pumping, a plain top-level window that
// records its notifications, grabs, and answering modal boxes.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "dc.h"
#include "ui_qt.h"
#include "wnd.h"

namespace uitest {

inline void Pump(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
}

struct Notice {
  UINT message;
  UINT id;
  UINT code;
};

// A popup window that hosts controls and keeps their WM_COMMAND and
// WM_NOTIFY notices.
class Host : public CWnd {
 public:
  std::vector<Notice> notices;
  COLORREF background = RGB(255, 255, 255);
  HBRUSH ctlBrush = nullptr;  // what WM_CTLCOLOR... answers (null: the default)
  COLORREF ctlText = CLR_INVALID;

  BOOL Make(int w = 300, int h = 200) {
    return CreateEx(0, "AfxWnd", "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, w, h), nullptr, 0);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    notices.push_back({WM_COMMAND, LOWORD(wParam), HIWORD(wParam)});
    return TRUE;
  }
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    notices.push_back({WM_NOTIFY, UINT(nm->idFrom), nm->code});
    *result = 0;
    return TRUE;
  }
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) override {
    if (ctlText != CLR_INVALID) dc->SetTextColor(ctlText);
    if (ctlBrush) return ctlBrush;
    return CWnd::OnCtlColor(dc, wnd, type);
  }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, background);
  }
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  bool Saw(UINT message, UINT id, UINT code) const {
    for (const Notice& n : notices)
      if (n.message == message && n.id == id && n.code == code) return true;
    return false;
  }
};

// Runs attempt from the event loop (so also inside a modal loop) until it
// answers true, trying again every 5 ms.
inline void RetryUntil(std::function<bool()> attempt) {
  auto again = std::make_shared<std::function<void()>>();
  *again = [again, attempt] {
    if (!attempt()) QTimer::singleShot(5, *again);
  };
  QTimer::singleShot(0, *again);
}

// Hands the next pop-up menu to look once it is open; look closes it or
// picks from it.
inline void WhenNextMenuOpens(std::function<void(QMenu*)> look) {
  RetryUntil([look] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu) look(menu);
    return menu != nullptr;
  });
}

// Picks from the next pop-up menu by keys, as a user does: the item of the
// top menu, or, with a submenu named, the submenu opened by its item and
// the item in it. Closes what it cannot find.
inline void PickInNextMenu(const QString& item, const QString& submenu = QString()) {
  WhenNextMenuOpens([item, submenu](QMenu* menu) {
    const QString wanted = submenu.isEmpty() ? item : submenu;
    for (QAction* a : menu->actions()) {
      if (a->text() != wanted) continue;
      menu->setActiveAction(a);
      if (submenu.isEmpty()) {
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
      QTest::keyClick(menu, Qt::Key_Right);
      RetryUntil([menu, item] {
        auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!sub || sub == menu) return false;
        for (QAction* b : sub->actions()) {
          if (b->text() != item) continue;
          sub->setActiveAction(b);
          QTest::keyClick(sub, Qt::Key_Return);
          return true;
        }
        sub->close();
        menu->close();
        return true;
      });
      return;
    }
    menu->close();
  });
}

// A mouse event straight to a widget (the drags of the tests: the
// offscreen platform moves no real pointer).
inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

// A bitmap of one colour.
inline bool SolidBitmap(CBitmap& bitmap, int w, int h, COLORREF colour) {
  if (!bitmap.CreateBitmap(w, h, 1, 32, nullptr)) return false;
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap* old = mem.SelectObject(&bitmap);
  mem.FillSolidRect(0, 0, w, h, colour);
  mem.SelectObject(old);
  return true;
}

inline QImage Grab(const CWnd& w) {
  Pump(2);
  return wp::ui::GrabWindow(w.m_hWnd);
}

inline QWidget* WidgetOf(const CWnd& w) { return wp::ui::WidgetOf(w.m_hWnd); }

// Clicks the button of the next modal message box once it is up and keeps
// its text.
inline void AnswerNextBox(std::string* text, QMessageBox::ButtonRole role = QMessageBox::AcceptRole,
                          const char* label = nullptr) {
  QTimer::singleShot(0, [=] {
    auto tryNow = std::make_shared<std::function<void()>>();
    *tryNow = [=] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(5, *tryNow);
        return;
      }
      if (text) *text = box->text().toStdString();
      for (QAbstractButton* b : box->buttons())
        if ((label && b->text() == QString::fromUtf8(label)) || (!label && box->buttonRole(b) == role)) {
          b->click();
          return;
        }
      box->buttons().front()->click();
    };
    (*tryNow)();
  });
}

}  // namespace uitest
