// The F10 view in a child frame of the quote list's test frame, with a
// market in the store, a request object that answers as the test sets it,
// the message boxes it shows, and F10 texts and packets made to order.
#pragma once

#include <QApplication>
#include <QImage>

#include <string>
#include <vector>

#include "base_view.h"
#include "f10_cache.h"
#include "fake_net_request.h"
#include "list_fixture.h"
#include "messages.h"
#include "quotenet_api.h"
#include "text_codec.h"

namespace f10test {

// A text of n sections titled "节0", "节1", ... and its index, in code page
// 936; tag goes into every section so that texts can differ.
struct Sample {
  std::string text, index;
  std::string Section(int i) const;  // UTF-8
};
Sample MakeSample(int sections, const std::string& tag);

// Text drawn in the colour on the background: its pixels lie between the
// two (glyph edges are blended) and at least half way to the ink.
bool HasInk(const QImage& image, const RECT& area, COLORREF ink, COLORREF background);
// Where a window's client area starts in its grabbed picture (past its
// border).
POINT ClientOffset(CWnd* wnd);

std::vector<uint8_t> StoredPacket(uint16_t provider, const std::string& key, const Sample& s, bool withIndex = true);

class F10ViewTest : public listtest::ListWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The small market and the scripted request object; the road tests sign
  // on to the loopback peers instead.
  virtual bool WithScriptedService() const { return true; }

  CBaseView* OpenView();
  // Makes the stock current and tells the views.
  void SetStock(const char* marketCode);
  // Through the data message, as the service hands it over.
  void Deliver(const std::vector<uint8_t>& packet);
  // The texts the tabs show, and the section text (UTF-8).
  std::vector<std::string> TabTexts();
  std::string ShownText();
  std::string Work() const { return work.path(); }
  std::string CachePath(int provider, const char* key, bool index) const;
  void WriteCache(int provider, const char* key, const Sample& s);

  FakeNetRequest net;
  CBaseView* view = nullptr;
  std::vector<std::string> boxes;
};

}  // namespace f10test
