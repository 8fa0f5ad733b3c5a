// The web browser control against pages served on 127.0.0.1: the page
// loads and runs its script, the events reach the parent, a navigation can
// be stopped and replaced, a new window goes to the browser the parent
// names, refreshing fetches the page again, and the window around a page
// keeps painting in raster.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWindow>
#include <map>
#include <string>
#include <vector>

#include "messages.h"
#include "ui_qt.h"
#include "page_server.h"
#include "qt_wait.h"
#include "web_browser.h"

namespace {

struct Seen {
  UINT id;
  UINT code;
  std::string url;
  std::string title;
  BOOL ok;
};

// The parent of the browsers: keeps their events and answers them.
class Parent : public CWnd {
 public:
  std::vector<Seen> seen;
  std::function<void(NMWEBBROWSER&)> answer;

  BOOL Make() { return CreateEx(0, "AfxWnd", "web", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0); }
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    auto& e = *reinterpret_cast<NMWEBBROWSER*>(lParam);
    seen.push_back({UINT(e.hdr.idFrom), e.hdr.code, e.url ? e.url : "", e.title ? e.title : "", e.ok});
    if (answer) answer(e);
    *result = 0;
    return TRUE;
  }
  // The key-downs that came to the browsers' windows, as their
  // pre-translation sees them.
  std::vector<WPARAM> keyDowns;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN && msg->hwnd != m_hWnd) keyDowns.push_back(msg->wParam);
    return CWnd::PreTranslateMessage(msg);
  }
  bool Saw(UINT id, UINT code, const std::string& text) const {
    for (const Seen& s : seen)
      if (s.id == id && s.code == code && (s.url == text || s.title == text)) return true;
    return false;
  }
};

QByteArray Page(const char* title, const char* script = "") {
  return QByteArray("<html><head><title>") + title + "</title></head><body><script>" + script +
         "</script></body></html>";
}

class WebBrowser : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(parent.Make()); }
  void TearDown() override {
    for (CWebBrowser2* b : {&browser, &second})
      if (b->m_hWnd) b->DestroyWindow();
    parent.DestroyWindow();
    WaitFor([] { return false; }, 50);
  }
  bool MakeBrowser(CWebBrowser2& b, UINT id) {
    return b.CreateControl(kWebBrowserClassId, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &parent, id);
  }
  // The browser made, width x 300, with the server's page loaded.
  void LoadPage(CWebBrowser2& b, UINT id, PageServer& server, int width) {
    ASSERT_TRUE(server.Listening());
    ASSERT_TRUE(MakeBrowser(b, id));
    b.MoveWindow(0, 0, width, 300);
    const std::string url = server.Url("/");
    b.Navigate(url.c_str(), nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(WaitFor([&] { return parent.Saw(id, WBN_DOCUMENTCOMPLETE, url); }));
  }

  Parent parent;
  CWebBrowser2 browser, second;
};

TEST_F(WebBrowser, AServedPageLoadsRunsItsScriptAndReportsItsEvents) {
  PageServer server({{"/", QByteArray("<html><head><title>start</title></head><body style='background:#00ff00'>"
                                       "<script>document.title = 'ran ' + (6 * 7);</script></body></html>")}});
  ASSERT_TRUE(server.Listening());
  ASSERT_TRUE(MakeBrowser(browser, 7));
  browser.MoveWindow(0, 0, 400, 300);
  std::string url = server.Url("/");
  browser.Navigate(url.c_str(), nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(WaitFor([&] { return parent.Saw(7, WBN_TITLECHANGE, "ran 42"); }));
  ASSERT_TRUE(WaitFor([&] { return parent.Saw(7, WBN_DOCUMENTCOMPLETE, url); }));
  EXPECT_TRUE(parent.Saw(7, WBN_BEFORENAVIGATE2, url));
  EXPECT_TRUE(parent.Saw(7, WBN_NAVIGATECOMPLETE2, url));
  // The navigation is announced before it completes.
  auto first = [&](UINT code) {
    for (size_t i = 0; i < parent.seen.size(); ++i)
      if (parent.seen[i].code == code) return i;
    return parent.seen.size();
  };
  EXPECT_LT(first(WBN_BEFORENAVIGATE2), first(WBN_DOCUMENTCOMPLETE));
  EXPECT_STREQ(browser.GetLocationURL(), url.c_str());
  EXPECT_STREQ(browser.GetLocationName(), "ran 42");
  // What the page draws can be grabbed.
  EXPECT_TRUE(WaitFor([&] {
    QImage shot = wp::ui::GrabWindow(browser.m_hWnd);
    return !shot.isNull() && shot.pixel(200, 150) == qRgb(0, 255, 0);
  }, 5000));

  int before = server.Requests("/");
  browser.Refresh();
  EXPECT_TRUE(WaitFor([&] { return server.Requests("/") > before; }));

  browser.SetVisible(FALSE);
  EXPECT_FALSE(browser.IsWindowVisible());
  browser.SetVisible(TRUE);
  EXPECT_TRUE(browser.IsWindowVisible());
}

TEST_F(WebBrowser, AStoppedNavigationIsNotFetchedAndMayBeReplacedFromItsHandler) {
  PageServer server({{"/jump", Page("jump", "location.href = '/blocked';")},
                     {"/blocked", Page("blocked")},
                     {"/instead", Page("instead")}});
  ASSERT_TRUE(server.Listening());
  ASSERT_TRUE(browser.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 3));
  std::string instead = server.Url("/instead");
  parent.answer = [&](NMWEBBROWSER& e) {
    if (e.hdr.code == WBN_BEFORENAVIGATE2 && std::string(e.url).find("/blocked") != std::string::npos) {
      e.cancel = TRUE;
      browser.Navigate(instead.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
  };
  browser.Navigate(server.Url("/jump").c_str(), nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(WaitFor([&] { return parent.Saw(3, WBN_DOCUMENTCOMPLETE, instead); }));
  EXPECT_EQ(server.Requests("/jump"), 1);
  EXPECT_EQ(server.Requests("/blocked"), 0);
  EXPECT_TRUE(parent.Saw(3, WBN_TITLECHANGE, "instead"));
}

TEST_F(WebBrowser, ANewWindowOpensInTheBrowserTheParentNamesOrNowhere) {
  PageServer server({{"/opener", Page("opener", "window.open('/popup');")},
                     {"/popup", Page("popup", "setTimeout(function () { window.close(); }, 0);")}});
  ASSERT_TRUE(server.Listening());
  ASSERT_TRUE(MakeBrowser(browser, 1));
  // Refused first: nothing is fetched for the new window.
  parent.answer = [&](NMWEBBROWSER& e) {
    if (e.hdr.code == WBN_NEWWINDOW2) e.cancel = TRUE;
  };
  browser.Navigate(server.Url("/opener").c_str(), nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(WaitFor([&] { return parent.Saw(1, WBN_NEWWINDOW2, ""); }));
  ASSERT_TRUE(WaitFor([&] { return parent.Saw(1, WBN_DOCUMENTCOMPLETE, server.Url("/opener")); }));
  EXPECT_EQ(server.Requests("/popup"), 0);

  // Then handed to a second browser, which loads it and hears it close.
  parent.seen.clear();
  parent.answer = [&](NMWEBBROWSER& e) {
    if (e.hdr.code != WBN_NEWWINDOW2) return;
    if (MakeBrowser(second, 2)) *e.ppDisp = second.GetApplication();
  };
  browser.Refresh();
  ASSERT_TRUE(WaitFor([&] { return parent.Saw(2, WBN_TITLECHANGE, "popup"); }));
  EXPECT_EQ(server.Requests("/popup"), 1);
  EXPECT_TRUE(WaitFor([&] { return parent.Saw(2, WBN_WINDOWCLOSING, ""); }));
}

// A page beside the window's own painting leaves the window a raster one:
// its flushes stay copies of what changed rather than compositions of the
// whole window through OpenGL, before, while and after the page shows.
// Only a real display tells (the x11 run of these tests): the offscreen
// platform keeps every window raster.
TEST_F(WebBrowser, AWindowShowingAPageStaysARasterWindow) {
  QWidget* top = wp::ui::WidgetOf(parent.m_hWnd);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(top->windowHandle(), nullptr);
  EXPECT_EQ(top->windowHandle()->surfaceType(), QSurface::RasterSurface);
  PageServer server({{"/", QByteArray("<html><body style='background:#0000ff'></body></html>")}});
  ASSERT_NO_FATAL_FAILURE(LoadPage(browser, 5, server, 200));
  EXPECT_TRUE(WaitFor([&] {
    QImage shot = wp::ui::GrabWindow(parent.m_hWnd);
    return !shot.isNull() && shot.pixel(100, 150) == qRgb(0, 0, 255);
  }, 5000)) << "the page shows in the window";
  EXPECT_EQ(top->windowHandle()->surfaceType(), QSurface::RasterSurface);
  browser.DestroyWindow();
  WaitFor([] { return false; }, 50);
  EXPECT_EQ(top->windowHandle()->surfaceType(), QSurface::RasterSurface);
}

// A key typed on the page comes to the browser's window once: the engine
// hands back a key the page leaves, which the window had already before
// the page got it and which is no new key.
TEST_F(WebBrowser, AKeyTypedOnThePageComesToTheWindowOnce) {
  PageServer server({{"/", QByteArray("<html><body><input id='field' autofocus></body></html>")}});
  ASSERT_NO_FATAL_FAILURE(LoadPage(browser, 6, server, 400));
  browser.SetFocus();
  QWidget* typedAt = QApplication::focusWidget();
  ASSERT_NE(typedAt, nullptr);
  QWidget* view = wp::ui::WidgetOf(browser.m_hWnd);
  ASSERT_TRUE(view && (typedAt == view || view->isAncestorOf(typedAt))) << "the page has the keyboard";
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_A, Qt::Key_F5}) {
    parent.keyDowns.clear();
    QTest::keyClick(typedAt, key);
    // Time for the engine to answer, and for any key it sends back.
    WaitFor([] { return false; }, 600);
    const WPARAM vk = key == Qt::Key_Escape ? VK_ESCAPE : key == Qt::Key_A ? WPARAM('A') : VK_F5;
    EXPECT_EQ(parent.keyDowns, std::vector<WPARAM>{vk}) << "key " << key;
  }
}

TEST_F(WebBrowser, AnApplicationObjectOutlivesItsWindowHarmlessly) {
  ASSERT_TRUE(MakeBrowser(browser, 4));
  IDispatch* app = browser.GetApplication();
  ASSERT_NE(app, nullptr);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  browser.DestroyWindow();
  EXPECT_EQ(browser.GetApplication(), nullptr);
  browser.Navigate("http://127.0.0.1:9/", nullptr, nullptr, nullptr, nullptr);  // no window: ignored
  EXPECT_EQ(app->Release(), 0u);
}

}  // namespace
