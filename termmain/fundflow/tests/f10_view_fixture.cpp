/*
 * Sets up and drives the F10 view for tests, and makes the texts, packets and cache files it
 * reads. SetUp prepares the market, the request object and the message box hook; OpenView then
 * creates the view and keeps it in the fixture, which Deliver, TabTexts and ShownText need. The
 * steps that change the view pump messages before they return, so a test can look at the result at
 * once.
 */
#include "f10_view_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "message_box.h"
#include "profile.h"
#include "terminal_globals.h"

namespace f10test {
namespace {

// The hook is a plain function with no way to reach the fixture, so this pointer leads it to the
// running test's list. While it is null, texts are dropped.
std::vector<std::string>* g_boxes = nullptr;
int RecordBox(HWND, const char* text, const char*, UINT) {
  if (g_boxes) g_boxes->push_back(text);
  return IDOK;
}

// Gives both arms of the choice in StoredPacket the type string_view, so the index isn't copied
// into a temporary string.
std::string_view View(const std::string& s) { return s; }

}  // namespace

bool HasInk(const QImage& image, const RECT& area, COLORREF ink, COLORREF background) {
  const double b[3] = {double(GetRValue(background)), double(GetGValue(background)), double(GetBValue(background))};
  const double d[3] = {GetRValue(ink) - b[0], GetGValue(ink) - b[1], GetBValue(ink) - b[2]};
  const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // Ink equal to the background can't be told apart, and the division by length below would be by
  // zero.
  if (length < 1) return false;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, image.height()); ++y) {
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, image.width()); ++x) {
      const QColor c = image.pixelColor(x, y);
      const double p[3] = {c.red() - b[0], c.green() - b[1], c.blue() - b[2]};
      // How far along from the background to the ink, and how far off that line.
      const double t = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length;
      double off = 0;
      for (int k = 0; k < 3; ++k) off = std::max(off, std::abs(p[k] - t * d[k]));
      // On black with ink (200, 0, 0), a glyph edge of (120, 0, 0) has t 0.6 and off 0 and counts;
      // (80, 0, 0) stops at t 0.4, and grey (120, 120, 120) is 120 off the line.
      if (t >= 0.5 && t <= 1.05 && off <= 24) return true;
    }
  }
  return false;
}

POINT ClientOffset(CWnd* wnd) {
  CRect window;
  wnd->GetWindowRect(&window);
  POINT origin{0, 0};
  wnd->ClientToScreen(&origin);
  return POINT{origin.x - window.left, origin.y - window.top};
}

std::string Sample::Section(int i) const { return "【节" + std::to_string(i) + "】"; }

Sample MakeSample(int sections, const std::string& tag) {
  Sample s;
  std::vector<quill::f10::IndexEntry> entries;
  for (int i = 0; i < sections; ++i) {
    const std::string body = wp::ToCodePage(s.Section(i) + tag + " 公司资料第" + std::to_string(i) +
                                            "节，内容足够长以便占满一行文字。\r\n" + std::string(100, '.') + "\r\n");
    // Offset and size count code page bytes, so the body is converted first and the entry is made
    // before the body is appended. If section 0 takes 180 bytes, section 1 starts at 180.
    entries.push_back({wp::ToCodePage("节" + std::to_string(i)), uint32_t(s.text.size()), uint32_t(body.size())});
    s.text += body;
  }
  const std::vector<uint8_t> index = quill::f10::BuildIndex(entries);
  s.index.assign(index.begin(), index.end());
  return s;
}

std::vector<uint8_t> StoredPacket(uint16_t provider, const std::string& key, const Sample& s, bool withIndex) {
  return quill::f10::BuildPacket(0, provider, key, uint32_t(s.text.size()), s.text,
                                 withIndex ? uint32_t(s.index.size()) : 0, withIndex ? View(s.index) : "");
}

void F10ViewTest::SetUp() {
  ListWindowTest::SetUp();
  if (WithScriptedService()) {
    FeedMarket(SmallMarket(6, 3));
    SetNetRequest(&net);
  }
  g_boxes = &boxes;
  wp::SetMessageBoxHook(RecordBox);
}

void F10ViewTest::TearDown() {
  // Destroyed while the hook is still in place, so a box shown during closing is recorded and
  // doesn't wait for a user.
  if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
  frame = nullptr;
  listtest::Pump();
  wp::SetMessageBoxHook(nullptr);
  g_boxes = nullptr;
  ListWindowTest::TearDown();
}

CBaseView* F10ViewTest::OpenView() {
  using listtest::CListChildFrame;
  auto* child = static_cast<CListChildFrame*>(RUNTIME_CLASS(CListChildFrame)->CreateObject());
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CBaseView);
  context.m_pCurrentDoc = doc;
  if (!child->LoadFrame(listtest::IDR_LIST_CHILD, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, frame, &context))
    return nullptr;
  child->InitialUpdateFrame(doc, TRUE);
  frame->MDIMaximize(child);
  listtest::Pump();
  // Null if the active view is of another class, so check the result before using the helpers that
  // go through view.
  view = dynamic_cast<CBaseView*>(child->GetActiveView());
  return view;
}

void F10ViewTest::SetStock(const char* marketCode) {
  // A failed assertion leaves only this function; the test itself goes on with the former stock.
  ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode(marketCode)) << marketCode;
  doc->UpdateAllViews(nullptr, 7);
  listtest::Pump();
}

void F10ViewTest::Deliver(const std::vector<uint8_t>& packet) {
  // SendMessage returns after the view has handled the packet, so the pointer has to be valid just
  // for this call.
  view->SendMessage(RegisterWindowMessage(kStkReceiverDataMessage), DATAKIND_F10, LPARAM(packet.data()));
  listtest::Pump();
}

std::vector<std::string> F10ViewTest::TabTexts() {
  std::vector<std::string> out;
  for (int i = 0; i < CBaseView::kTabCount; ++i) {
    CString text;
    view->Tab(i).GetWindowText(text);
    out.push_back(text.GetString());
  }
  return out;
}

std::string F10ViewTest::ShownText() {
  CString text;
  view->TextControl().GetWindowText(text);
  return text.GetString();
}

std::string F10ViewTest::CachePath(int provider, const char* key, bool index) const {
  return F10CachePath(work.path(), provider, key, index);
}

void F10ViewTest::WriteCache(int provider, const char* key, const Sample& s) {
  // If the index can't be written, the assertion returns before the text is tried.
  ASSERT_TRUE(WriteF10CacheFile(work.path(), provider, true, s.index, key));
  ASSERT_TRUE(WriteF10CacheFile(work.path(), provider, false, s.text, key));
}

}  // namespace f10test
