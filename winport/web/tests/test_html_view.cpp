// The HTML view in a frame: its browser fills the client area and takes
// the focus, and the browser's events reach the view's virtual functions,
// where a navigation can be stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame.h"
#include "html_view.h"
#include "page_server.h"
#include "qt_wait.h"

namespace {

class CRecordingView : public CHtmlView {
  DECLARE_DYNCREATE(CRecordingView)

 public:
  std::vector<std::string> events;
  std::string refuse;  // addresses holding this text are stopped

 protected:
  void OnBeforeNavigate2(const char* url, BOOL* cancel) override {
    events.push_back(std::string("before ") + url);
    if (!refuse.empty() && std::string(url).find(refuse) != std::string::npos) *cancel = TRUE;
  }
  void OnNavigateComplete2(const char* url) override { events.push_back(std::string("navigated ") + url); }
  void OnDocumentComplete(const char* url, BOOL ok) override {
    events.push_back(std::string(ok ? "loaded " : "failed ") + url);
  }
  void OnTitleChange(const char* title) override { events.push_back(std::string("title ") + title); }
};
IMPLEMENT_DYNCREATE(CRecordingView, CHtmlView)

bool Has(const std::vector<std::string>& events, const std::string& e) {
  return std::find(events.begin(), events.end(), e) != events.end();
}

TEST(HtmlView, TheBrowserFillsTheViewAndItsEventsReachTheView) {
  PageServer server({{"/a", "<html><head><title>first</title></head><body>a</body></html>"},
                     {"/b", "<html><head><title>second</title></head><body>b</body></html>"}});
  ASSERT_TRUE(server.Listening());
  auto* frame = new CFrameWnd;
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CRecordingView);
  ASSERT_TRUE(frame->Create(nullptr, "html", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400), nullptr,
                            nullptr, 0, &context));
  frame->RecalcLayout();
  auto* view = DYNAMIC_DOWNCAST(CRecordingView, CWnd::FromHandle(frame->GetDlgItemHwnd(AFX_IDW_PANE_FIRST)));
  ASSERT_NE(view, nullptr);
  CRect client, browser;
  view->GetClientRect(&client);
  view->Browser().GetWindowRect(&browser);
  view->ScreenToClient(&browser);
  EXPECT_EQ(browser, client);
  EXPECT_GT(client.Width(), 100);

  const std::string a = server.Url("/a"), b = server.Url("/b");
  view->Navigate(a.c_str());
  ASSERT_TRUE(WaitFor([&] { return Has(view->events, "loaded " + a); }));
  EXPECT_TRUE(Has(view->events, "before " + a));
  EXPECT_TRUE(Has(view->events, "navigated " + a));
  EXPECT_TRUE(Has(view->events, "title first"));
  EXPECT_STREQ(view->GetLocationURL(), a.c_str());
  EXPECT_STREQ(view->GetLocationName(), "first");

  // A stopped navigation is not fetched; the page stays.
  view->refuse = "/b";
  view->Navigate(b.c_str());
  ASSERT_TRUE(WaitFor([&] { return Has(view->events, "before " + b); }));
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(server.Requests("/b"), 0);
  EXPECT_STREQ(view->GetLocationURL(), a.c_str());

  // Given the focus, the view hands it to its browser.
  view->SetFocus();
  EXPECT_EQ(::GetFocus(), view->Browser().m_hWnd);
  frame->DestroyWindow();
  WaitFor([] { return false; }, 50);
}

}  // namespace
