// The pool lists' test bench: a test owner window that implements every
// owner face and keeps the registered messages it hears, stocks from a
// receiver double, and a host, user groups and navigator that record what
// the lists ask of them. The plug-in's services point at these while a
// test runs.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_host.h"
#include "fund_flow_plugin.h"
#include "host_doubles.h"
#include "pool_list_base.h"
#include "pool_list_owners.h"
#include "session_services.h"
#include "string_value.h"
#include "text_codec.h"
#include "ui_qt.h"
#include "wnd.h"

namespace flowtest {

// SetUp points the service record that Flow() returns at this bench's doubles, and TearDown puts
// the saved one back, so a list has to be created and used between the two. A test takes stocks
// from the receiver with Stock and makes its list a child of the owner window with Create. It then
// reads cells through the list's own calls or pixels from the painted grid. What the list asks for
// lands in the vectors of the host, groups, navigator and owner, in the order of the calls, and
// nothing here empties them.
class ListHost final : public quill::link::testing::FakeHost {
 public:
  BOOL chatLinked = 0;
  std::vector<std::string> selected;  // SelectStockByMarketCode
  std::vector<HWND> registered;       // Reserved14
  std::string pluginFolder;           // UTF-8

  BOOL IsChatLinked() override { return chatLinked; }
  // A null code is logged as empty text, so the call still counts as one entry.
  int SelectStockByMarketCode(const char* code) override {
    selected.emplace_back(code ? code : "");
    return 1;
  }
  int Reserved14(HWND window, ICommandHandler*) override {
    registered.push_back(window);
    return 1;
  }
  // The folder is kept in UTF-8 and converted on each call, so a test can change it at any time
  // before the list asks.
  void GetPluginDirectory(IString* out) override {
    if (out) out->SetString(wp::ToCodePage(pluginFolder).c_str());
  }
};

// The user's groups: the plates it offers and each call, as text.
class RecordingGroups final : public IStockGroups {
 public:
  // These bytes are copied into the slots unconverted, so a test has to store them in the code
  // page already.
  std::vector<std::string> plates;  // code page
  // The plate part is converted to UTF-8, and it stays empty for favourites and new plates, as in
  // "addFavourites::" followed by the codes.
  std::vector<std::string> calls;   // "what:plate:codes"

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  BOOL PlateExists(const char*) override { return 0; }
  int AddPlate(const char*) override { return 0; }
  int RemovePlate(const char*) override { return 0; }
  int GetPlateNames(char** out) override {
    // The block is zeroed, so a name shorter than its slot ends in a zero. The extra byte keeps a
    // zero after the last slot too, and with no plates the caller still gets a real block to free,
    // with a count of 0.
    char* block = new char[plates.size() * kNameSlot + 1]();
    for (size_t i = 0; i < plates.size(); ++i)
      std::memcpy(block + i * kNameSlot, plates[i].data(), std::min(plates[i].size(), size_t(kNameSlot)));
    *out = block;
    return int(plates.size());
  }
  void FreeBuffer(void** buffer) override {
    // Matches the new char[] of GetPlateNames. The argument itself must not be null, but the
    // pointer it leads to may be, and clearing that pointer makes a second call harmless.
    delete[] static_cast<char*>(*buffer);
    *buffer = nullptr;
  }
  // The four add and remove calls and SaveStocksAsPlate only log and answer 1. They leave the
  // plates vector alone, so GetPlateNames gives the same names afterwards.
  int AddStocksToPlate(const char* name, IStockObject** s, int n) override { return Log("addPlate", name, s, n); }
  int RemoveStocksFromPlate(const char* name, IStockObject** s, int n) override {
    return Log("removePlate", name, s, n);
  }
  int AddStocksToFavourites(IStockObject** s, int n) override { return Log("addFavourites", "", s, n); }
  int RemoveStocksFromFavourites(IStockObject** s, int n) override { return Log("removeFavourites", "", s, n); }
  int SaveStocksAsPlate(HWND parent, IStockObject** s, int n) override {
    plateParent = parent;
    return Log("newPlate", "", s, n);
  }
  HWND plateParent = 0;  // the window the last new plate was asked over
  // Answers 0 and leaves the caller's pointer as it was, so a caller must go by the count;
  // FreeBuffer2 accordingly has nothing to free.
  int GetFavouriteStocks(char**) override { return 0; }
  void FreeBuffer2(void**) override {}
  int GetPlateStocks(const char*, char**) override { return 0; }

 private:
  // Joins the stocks' codes with commas: two stocks with codes X and Y added to plate P give
  // "addPlate:P:X,Y". Each of the n pointers must be valid, as it is asked for its code here.
  int Log(const char* what, const char* plate, IStockObject** s, int n) {
    std::string line = std::string(what) + ":" + wp::FromCodePage(plate ? plate : "") + ":";
    for (int i = 0; i < n; ++i) line += std::string(i ? "," : "") + s[i]->GetStockCode();
    calls.push_back(line);
    return 1;
  }
};

// Keeps bare pointers to the sequences without taking references, so once a sequence is gone its
// entry is good for comparing only.
class RecordingNavigator final : public IStockNavigator {
 public:
  std::vector<IStockSequence*> removed, activated;
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Remove(IStockSequence* s) override { removed.push_back(s); }
  void SetActive(IStockSequence* s) override { activated.push_back(s); }
  // The answer is the last sequence activated; Remove only logs and does not change it.
  IStockSequence* GetActive() override { return activated.empty() ? nullptr : activated.back(); }
  void AddFront(IStockSequence*) override {}
};

// What an owner heard: the stock, and the list kind, number or pool.
struct Shown {
  // A bare pointer, with no reference taken; entries are compared by identity, not by the stock's
  // code.
  IStockObject* stock;
  int which;
  bool operator==(const Shown&) const = default;
};

// Both parameters are kept as they came, so whatever a pointer in them leads to is not preserved.
struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// One window takes on all four owner faces, so the same fixture can own any of these lists. The
// direct calls end up in shown and the window messages in heard, which means the order between a
// call and a message is not recorded.
class TestOwner final : public CWnd,
                        public DragonListOwner,
                        public DecisionListOwner,
                        public BoardListOwner,
                        public SignalListOwner {
 public:
  std::vector<Shown> shown;
  std::vector<Heard> heard;  // registered messages only
  int currentTab = 0;
  std::string boardName;  // UTF-8

  BOOL Make(int w = 900, int h = 600) {
    // The default size leaves room for the 700 by 400 rectangle that Create gives a list by
    // default.
    return CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, w, h), nullptr, 0);
  }
  // The last argument is dropped; only the stock and the kind are kept for comparison.
  void ShowItem(IStockObject* item, int kind, int) override { shown.push_back({item, kind}); }
  // The number -1 marks the call that carries none, so it can be told from the overload below in
  // the same vector.
  void ShowStock(IStockObject* stock) override { shown.push_back({stock, -1}); }
  void ShowStock(IStockObject* stock, int which) override { shown.push_back({stock, which}); }
  int GetCurrentTab() override { return currentTab; }
  void GetCurrentBoardName(CString* out) override { *out = boardName.c_str(); }
  // The messages of a name heard so far.
  std::vector<Heard> HeardOf(const char* name) const {
    // Registering the same name again returns the same id, so this finds the messages the lists
    // sent under that name without sharing a constant with them.
    const UINT id = RegisterWindowMessage(name);
    std::vector<Heard> out;
    for (const Heard& h : heard)
      if (h.message == id) out.push_back(h);
    return out;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // RegisterWindowMessage gives ids from 0xC000 to 0xFFFF, so system, WM_USER and WM_APP
    // messages fall outside and stay out of the log. The entry is made before the message is
    // handled, so messages sent during its handling come after it.
    if (message >= 0xC000 && message <= 0xFFFF) heard.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A cell as GetCellText gives it.
struct Cell {
  // The return value of GetCellText; CellById puts -2 here for a missing column.
  int code = 0;
  std::string text;  // UTF-8
  COLORREF colour = 0;
  int isText = 0;
  UINT flags = 0;
};

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy has to be taken before the first pointer is replaced, or TearDown would restore the
    // doubles.
    saved_ = Flow();
    Flow().receiver = &receiver_;
    Flow().host = &host_;
    Flow().groups = &groups_;
    Flow().navigator = &navigator_;
    RegisterFlowResources();
    // A failed assertion in SetUp keeps the test body from running without an owner window.
    ASSERT_TRUE(owner_.Make());
  }
  void TearDown() override {
    // The test may have destroyed the owner itself, hence the check. The window goes, with its
    // child windows, before the services are restored, so anything they ask for on the way out
    // still meets the doubles.
    if (owner_.m_hWnd) owner_.DestroyWindow();
    Flow() = saved_;
  }

  // Stock n: id n, code 600000 + n, name "股票n" (code page 936).
  IStockObject* Stock(int n) {
    // Four letters and six digits take 10 characters: n = 7 gives "SHHQ600007".
    char code[16];
    std::snprintf(code, sizeof code, "SHHQ%06d", 600000 + n);
    // Each stock is added on first use only, so repeated calls give the same one. The number must
    // stay below 10000, the size of made_.
    if (!made_[size_t(n)]) {
      receiver_.AddStock(uint32_t(n), code, wp::ToCodePage("股票" + std::to_string(n)));
      made_[size_t(n)] = true;
    }
    IStockObject* s = receiver_.GetStockById(uint32_t(n));
    // Gives back the reference the lookup took, so tests hold a borrowed pointer and must not
    // release it.
    s->Release();
    return s;
  }
  template <class List>
  void Create(List& list, const CRect& at = CRect(0, 0, 700, 400)) {
    // A failed ASSERT_TRUE leaves this function only; the test body goes on after it.
    ASSERT_TRUE(list.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, at, &owner_, 100));
    // Lets messages posted during creation be handled before the test looks at the list.
    wp::PumpMessages();
  }
  static Cell CellOf(CPoolListBase& list, int row, int column) {
    Cell c;
    CString text;
    // The fields are passed as outputs, so one that the list does not write keeps the default from
    // Cell.
    c.code = list.GetCellText(row, column, &text, &c.colour, &c.isText, &c.flags);
    c.text = text.str();
    return c;
  }
  // The cell of a column id (-1 when the list has no such column).
  static Cell CellById(CPoolListBase& list, int row, uint32_t id) {
    const int column = list.ColumnIndexOf(id);
    // The odd code and text make a wrong column id show up in a failed comparison.
    if (column < 0) return Cell{-2, "<none>", 0, 0, 0};
    return CellOf(list, row, column);
  }
  static std::vector<std::string> Column(CPoolListBase& list, uint32_t id, int rows) {
    std::vector<std::string> out;
    // Rows count from 1: rows = 3 reads rows 1, 2 and 3.
    for (int r = 1; r <= rows; ++r) out.push_back(CellById(list, r, id).text);
    return out;
  }
  static QImage GrabGrid(CPoolListBase& list) {
    // Invalidate marks the whole grid and UpdateWindow paints it at once, so the picture shows the
    // present state and not an earlier one.
    list.Grid().Invalidate(FALSE);
    list.Grid().UpdateWindow();
    return wp::ui::GrabWindow(list.Grid().m_hWnd);
  }
  static COLORREF Pixel(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
  }
  // Pixels of a colour within the rectangle; text is drawn smoothed, so
  // each channel may stray a little.
  static int CountNear(const QImage& image, const RECT& r, COLORREF colour, int tolerance = 40) {
    int n = 0;
    // The rectangle is cut to the image, and its right and bottom edges are left out as usual for
    // a RECT.
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, image.height()); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, image.width()); ++x) {
        const COLORREF p = Pixel(image, x, y);
        // All three channels must be near: with a wanted red of 255 and tolerance 40, 215 still
        // counts and 214 does not.
        n += std::abs(GetRValue(p) - GetRValue(colour)) <= tolerance &&
             std::abs(GetGValue(p) - GetGValue(colour)) <= tolerance &&
             std::abs(GetBValue(p) - GetBValue(colour)) <= tolerance;
      }
    return n;
  }
  // The state bytes a list saves.
  static std::vector<uint8_t> SavedState(CPoolListBase& list) {
    std::vector<uint8_t> bytes(4096);
    const int n = list.SaveState(bytes.data(), int(bytes.size()));
    // A negative answer becomes an empty result; otherwise the answer is taken as the number of
    // bytes written, which must fit the 4096 given.
    bytes.resize(size_t(std::max(n, 0)));
    return bytes;
  }

  // Flow() holds the addresses of this and the next three members during a test, so they have to
  // outlive the lists.
  ListHost host_;
  RecordingGroups groups_;
  RecordingNavigator navigator_;
  qn_test::ReceiverDouble receiver_;
  TestOwner owner_;

 private:
  FlowServices saved_;
  std::vector<bool> made_ = std::vector<bool>(10000, false);
};

}  // namespace flowtest
