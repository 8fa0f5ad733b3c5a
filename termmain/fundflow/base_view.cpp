/*
 * Shows the text of the current stock section by section, taking it from cache files first and
 * from a network service when that is connected. OnUpdate notices a new stock key and calls
 * ShowF10, which loads the cache and either shows it or sends its digests to the service. The
 * reply arrives as a registered window message and goes to OnF10Data, which unpacks, stores and
 * shows the blocks that changed. The members for key, provider, section and digests tie these
 * steps together, so the order in which they are set matters. Text is held in code page 936 and
 * converted on its way to the controls.
 */
#include "base_view.h"

#include <algorithm>
#include <cstring>

#include <QLoggingCategory>

#include "byte_io.h"
#include "dc.h"
#include "f10_cache.h"
#include "md5.h"
#include "menu.h"
#include "message_box.h"
#include "messages.h"
#include "profile.h"
#include "quotenet_api.h"
#include "resources.h"
#include "stock_info.h"
#include "terminal_globals.h"
#include "text_codec.h"
#include "view_messages.h"

// Lets the framework create the view from its runtime class, which needs the constructor to take
// no arguments.
IMPLEMENT_DYNCREATE(CBaseView, CView)

namespace {

Q_LOGGING_CATEGORY(lcF10View, "termmain.f10")

constexpr const char* kTitle = "F10基本信息";
constexpr const char* kBadCode = "股票代码有误，请重新输入!";
constexpr const char* kNoData = "没有对应F10数据\r\n";
constexpr const char* kTextUnpackFailed = "解压TITLE数据包出错。";
constexpr const char* kIndexUnpackFailed = "解压F10数据包出错。";
constexpr const char* kFirstLabel = "　巨潮F10 ▼ ";
constexpr const char* kBlankTab = "        ";
constexpr COLORREF kCurrentTab = RGB(255, 0, 0);
constexpr COLORREF kLabelColour = RGB(125, 125, 123);
// Below this client width OnSize hides the tabs and gives the whole area to the text.
constexpr int kNarrowestWithTabs = 762;
constexpr int kTextTop = 55;
constexpr int kLineY = 52;
constexpr UINT ID_FILE_PRINT = 57607, ID_FILE_PRINT_DIRECT = 57608, ID_FILE_PRINT_PREVIEW = 57609;

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// The four characters of a market code kept as a number.
std::string MarketTag(DWORD market) {
  std::string tag(4, '\0');
  // The lowest byte comes first: 0x44434241 gives "ABCD".
  for (int i = 0; i < 4; ++i) tag[size_t(i)] = char((market >> (8 * i)) & 0xFF);
  return tag;
}

std::string WorkDirectory() { return std::string(AfxGetProfile().GetWorkDirectory()); }

// "%s %s" of the stock's name (kept in code page 936) and its code.
CString Caption(const CStockInfo& stock) {
  return CString(wp::FromCodePage(stock.GetStockName()).c_str()) + " " + stock.GetStockCode();
}

void Digest(const std::string& data, uint8_t out[16]) {
  Md5Digest(reinterpret_cast<const uint8_t*>(data.data()), int(data.size()), out);
}

}  // namespace

// RegisterWindowMessage gives the same number to everyone who registers the same string, which is
// how the sender's message reaches this handler.
CBaseView::CBaseView() : dataMessage_(RegisterWindowMessage(kStkReceiverDataMessage)) {
  // Registered only when no string is there yet, so a title supplied earlier is kept.
  if (!wp::ui::FindString(kTitleString)) wp::ui::RegisterString(nullptr, kTitleString, kTitle);
  SetTabFont(16);
  MapMessage(dataMessage_, [this](WPARAM kind, LPARAM packet) -> LRESULT {
    if (kind == DATAKIND_F10) OnF10Data(reinterpret_cast<const BYTE*>(packet));
    return 0;
  });
  MapMessage(WM_VIEW_GETTITLE, [](WPARAM size, LPARAM buffer) -> LRESULT {
    if (!buffer || size == 0) return 0;
    const char* title = wp::ui::FindString(kTitleString);
    // wParam is the size of the caller's buffer and bounds the copy; the length of the text is
    // returned.
    wp::CopyToField(reinterpret_cast<char*>(buffer), size_t(size), title ? title : kTitle, CP_UTF8);
    return LRESULT(std::strlen(reinterpret_cast<char*>(buffer)));
  });
  MapMessage(WM_VIEW_GETCOMMANDID, [](WPARAM, LPARAM out) -> LRESULT {
    if (out) *reinterpret_cast<int*>(out) = int(kCommandId);
    return 0;
  });
  MapMessage(WM_VIEW_COLORSCHANGED, [this](WPARAM, LPARAM) -> LRESULT {
    // The labels and the text control keep colours of their own, so repainting the view alone
    // would leave them in the old ones.
    ColourControls();
    Invalidate(TRUE);
    return 0;
  });
  MapCommand(ID_FILE_PRINT, [this] {
    CPrintInfo info;
    wp::ui::PrintDocument(*this, info);
  });
  MapCommand(ID_FILE_PRINT_DIRECT, [this] {
    CPrintInfo info;
    info.m_bDirect = TRUE;
    wp::ui::PrintDocument(*this, info);
  });
  MapCommand(ID_FILE_PRINT_PREVIEW, [this] { wp::ui::RunPrintPreview(*this); });
}

CBaseView::~CBaseView() = default;

// ---- the window and its controls ----

int CBaseView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  // Returning -1 makes the window's creation fail, so the view never runs with part of its
  // controls. The receiver is registered only after this, when the controls a packet writes to
  // exist.
  if (!CreateControls(client)) return -1;
  if (INetAsyncRequest* request = GetNetRequest()) {
    const int keys[] = {0};
    request->RegisterReceiver(m_hWnd, keys, 1);
  }
  return 0;
}

void CBaseView::OnDestroy() {
  if (INetAsyncRequest* request = GetNetRequest()) {
    const int keys[] = {0};
    // Withdrawn with the same key list it was registered with, while the window handle is still
    // valid.
    request->UnregisterReceiver(m_hWnd, keys, 1);
  }
  CView::OnDestroy();
}

BOOL CBaseView::CreateControls(const RECT& client) {
  for (int i = 0; i < kTabCount; ++i) {
    // Two rows of eight: tab 9 starts at x 62, y 28. These places are provisional, as OnSize moves
    // the tabs at the end.
    const int left = 2 + (i % 8) * 60, top = i < 8 ? 2 : 28;
    if (!tabs_[i].Create(kBlankTab, WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{left, top, left + 56, top + 20}, this,
                         kFirstTabId + UINT(i)))
      return FALSE;
    tabs_[i].SetLogFont(tabFont_);
    tabs_[i].SetFontBold(TRUE);
    // The index given here is what OnNotify reads back from the tab as the section to show.
    tabs_[i].SetNotifyLink(i, Colour(14));
    BackLabel(tabs_[i]);
  }
  if (!text_.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE,
                    RECT{client.left, kTextTop, client.right, client.bottom}, this, kTextId))
    return FALSE;
  if (!providerLabel_.Create(kFirstLabel, WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{35, 22, 130, 40}, this,
                             kProviderLabelId))
    return FALSE;
  providerLabel_.SetNotifyLink(kProviderLabelIndex, kLabelColour);
  BackLabel(providerLabel_);
  // The resize rule places the tabs at once.
  OnSize(SIZE_RESTORED, client.right - client.left, client.bottom - client.top);
  return TRUE;
}

void CBaseView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  // A size message can arrive while the window is being created, before the controls exist.
  if (!::IsWindow(text_.m_hWnd)) return;
  if (cx < kNarrowestWithTabs) {
    text_.MoveWindow(0, 0, cx, cy);
    for (CLinkLabel& tab : tabs_) tab.ShowWindow(SW_HIDE);
    return;
  }
  SetTabFont(cx / 75);
  const int a = cx / 15;
  // Each tab gets a column of a fifteenth of the width plus a gap b of 0 to 25 pixels. At a width
  // of 1500, a is 100 and b is 50 / 3 = 16, so the first tab stands at 750 - 400 - 48 = 302 and
  // the next at 418.
  const int b = std::clamp((cx / 2 - 4 * a - 300) / 3, 0, 25);
  for (int i = 0; i < kTabCount; ++i) {
    const int x = cx / 2 - 4 * a - 3 * b + (i % 8) * (a + b);
    // SWP_NOSIZE makes the two zeros for the size meaningless; only the position changes.
    tabs_[i].SetWindowPos(static_cast<const CWnd*>(nullptr), x, i < 8 ? 2 : 28, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    tabs_[i].SetLogFont(tabFont_);
    ColourTab(i);
    tabs_[i].ShowWindow(SW_SHOW);
  }
  // Starts at 55 and is 60 shorter than the client area, leaving 5 pixels free at the foot.
  text_.MoveWindow(0, kTextTop, cx, cy - 60);
}

void CBaseView::SetTabFont(int height) {
  LOGFONT f{};
  // Kept between 12 and 18: a width of 1500 asks for 20 and gets 18. Only the description is
  // stored here; the tabs take it when SetLogFont is called on them.
  f.lfHeight = std::clamp(height, 12, 18);
  f.lfWeight = FW_NORMAL;
  f.lfCharSet = GB2312_CHARSET;
  std::strncpy(f.lfFaceName, "宋体", sizeof f.lfFaceName - 1);
  tabFont_ = f;
}

void CBaseView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  text_.SetReadOnly(TRUE);
  text_.SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(20, 20));
  LOGFONT font{};
  AfxGetProfile().GetFontBaseView(&font);
  text_.SetFont(&font);
  text_.SetTextColour(Colour(14));
  text_.SetBkColour(Colour(13));
}

void CBaseView::SetTextFont(const LOGFONT* font) {
  if (!font) return;
  // The old font must be released before the same object can hold a new one. OnPaint always
  // selects it out again, so no device context still uses it here.
  captionFont_.DeleteObject();
  captionFont_.CreateFontIndirect(font);
  captionLogFont_ = *font;
  // Sent to the view's own window, not to the text control.
  if (::IsWindow(m_hWnd)) SendMessage(WM_SETFONT, WPARAM(captionFont_.GetSafeHandle()), TRUE);
}

void CBaseView::ColourTab(int i) {
  if (::IsWindow(tabs_[i].m_hWnd)) tabs_[i].SetTextColour(i == section_ ? kCurrentTab : Colour(14));
}

// The labels stand on the view's background, which is one colour: they
// fill themselves with it, so that a text they drop leaves nothing behind.
void CBaseView::BackLabel(CLinkLabel& label) {
  if (!::IsWindow(label.m_hWnd)) return;
  label.SetTransparent(FALSE);
  label.SetBkColour(Colour(13));
}

void CBaseView::ColourControls() {
  for (int i = 0; i < kTabCount; ++i) {
    ColourTab(i);
    BackLabel(tabs_[i]);
  }
  BackLabel(providerLabel_);
  if (::IsWindow(text_.m_hWnd)) {
    text_.SetBkColour(Colour(13));
    text_.SetTextColour(Colour(14));
  }
}

void CBaseView::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // The background is never erased for us: without a stock the view is still
  // filled, or it would show whatever stood there before.
  dc.FillSolidRect(&client, Colour(13));
  CStockInfo stock;
  if (AfxGetProfile().GetCurrentStock(&stock)) {
    // Until SetTextFont has been called there is no caption font, and the device context's own
    // font is used.
    CFont* old = captionFont_.GetSafeHandle() ? dc.SelectObject(&captionFont_) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(Colour(20));
    dc.TextOut(client.Width() - 250, 18, Caption(stock));
    if (old) dc.SelectObject(old);
  }
  CPen pen(PS_SOLID, 2, Colour(20));
  CPen* oldPen = dc.SelectObject(&pen);
  dc.MoveTo(0, kLineY);
  dc.LineTo(client.right, kLineY);
  dc.SelectObject(oldPen);
}

// ---- stock changes, providers and the cache ----

void CBaseView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  CView::OnActivateView(activate, activated, deactivated);
  // The stock may have changed while another view was active, so activation runs the same check as
  // an update.
  if (activate && activated == this) OnUpdate(nullptr, 0, nullptr);
}

void CBaseView::OnUpdate(CView*, LPARAM, CObject*) {
  if (::IsWindow(m_hWnd) && IsWindowVisible()) SetFocus();
  CStockInfo stock;
  if (!AfxGetProfile().GetCurrentStock(&stock)) return;
  const CString key = GetStockKey();
  // Updates for the stock already held end here, so repeated activations neither reload the cache
  // nor ask the service again.
  if (key.GetString() == key_) return;
  key_ = key.GetString();
  // Must come before ShowF10, which does nothing when asked for the provider it showed last; the
  // reset clears that memory so that the new stock is loaded.
  if (lastShown_ != kNoProviderShown) ResetF10();
  ShowF10(key, kDefaultF10Provider);
  Invalidate(TRUE);
}

CString CBaseView::GetStockKey() {
  CStockInfo stock;
  if (!AfxGetProfile().GetCurrentStock(&stock)) return CString();
  // A four-character tag and a six-digit code make the ten characters ShowF10 asks for at least.
  // The tag is cut at its first zero byte, so a market of fewer characters gives a shorter key.
  return CString(MarketTag(stock.GetMarket()).c_str()) + stock.GetStockCode();
}

void CBaseView::ResetF10() {
  // The stock key is left alone, so a later OnUpdate for the same stock does not fill the view
  // again.
  lastShown_ = kNoProviderShown;
  section_ = 0;
  content_.Clear();
  SetControlText({});
  for (CLinkLabel& tab : tabs_)
    if (::IsWindow(tab.m_hWnd)) tab.SetText("");
}

void CBaseView::ShowF10(CString key, uint16_t provider) {
  // The provider is remembered before the checks below, so a call that ends early also counts as
  // shown, and repeating it does nothing until ResetF10 or another provider.
  if (provider == lastShown_) return;
  lastShown_ = provider;
  // ChooseProvider passes an empty key to mean the current stock.
  if (key.IsEmpty()) key = GetStockKey();
  const std::string k = key.GetString();
  // Too short to be a key, as when no stock is chosen: dropped without a message, unlike a
  // malformed key of full length.
  if (k.size() < 10) return;
  if (!IsF10Key(k)) {
    AfxMessageBox(kBadCode, MB_OK);
    return;
  }
  if (!FindF10Provider(provider)) provider = kDefaultF10Provider;
  if ((!content_.HasText() && !content_.HasIndex()) || provider != bufferProvider_) {
    // The buffers' provider changes only when the load succeeds, so a failed load does not relabel
    // text that is still held from another one.
    if (LoadF10Files(provider, key)) bufferProvider_ = provider;
  }
  INetAsyncRequest* request = GetNetRequest();
  if (!request || !request->IsServiceConnected(SERVICEID_F10)) {
    // With nobody to ask, whatever the cache gave is shown at once; ShowTitles does nothing if
    // that has no sections.
    ShowTitles();
    return;
  }
  // The service answers with what is newer than the cache, or with the
  // bare header when the cache is current; only then is anything shown.
  if (content_.HasText() && content_.HasIndex()) {
    Digest(content_.Text(), textDigest_);
    Digest(content_.Index(), indexDigest_);
  }
  AskService(k, provider);
}

void CBaseView::AskService(const std::string& key, uint16_t provider) {
  INetAsyncRequest* request = GetNetRequest();
  if (!request) return;
  quill::f10::RequestRecord record;
  record.key = key;
  std::memcpy(record.textDigest, textDigest_, 16);
  std::memcpy(record.indexDigest, indexDigest_, 16);
  const std::vector<uint8_t> bytes = quill::f10::BuildRequestRecord(record);
  // A request that cannot be sent is only logged, and the view keeps what it shows.
  if (!request->RequestF10(provider, bytes.data(), int(bytes.size())))
    qCInfo(lcF10View) << "F10 request for" << key.c_str() << "not sent";
}

CString CBaseView::GetF10Folder(uint16_t provider, const CString& key) {
  return CString(F10Folder(WorkDirectory(), provider, key.GetString()).c_str());
}

BOOL CBaseView::LoadF10Files(uint16_t provider, const CString& key) {
  const std::string k = key.GetString();
  if (!IsF10Key(k) || !FindF10Provider(provider)) return FALSE;
  return LoadF10CacheFiles(WorkDirectory(), provider, k, &content_) ? TRUE : FALSE;
}

BOOL CBaseView::WriteF10File(uint16_t provider, BOOL isIndex, const BYTE* data, uint32_t length, const char* key) {
  // Empty data is turned away, so a cached file is never replaced by an empty one through this
  // method.
  if (!data || length == 0 || !key || !IsF10Key(key)) return FALSE;
  const std::string_view bytes(reinterpret_cast<const char*>(data), length);
  if (WriteF10CacheFile(WorkDirectory(), provider, isIndex != FALSE, bytes, key)) return TRUE;
  qCWarning(lcF10View) << "F10 cache file of" << key << "not written";
  return FALSE;
}

// ---- packets ----

int CBaseView::OnF10Data(const BYTE* packet) {
  quill::f10::PacketHeader h;
  std::string why;
  const F10PacketCheck check = CheckF10Packet(packet, key_, &h, &why);
  if (check == F10PacketCheck::kRefused) {
    qCInfo(lcF10View) << "F10 packet not taken:" << why.c_str();
    return 0;
  }
  if (check == F10PacketCheck::kNoData) {
    // A bare header has two meanings: with text and index held it says they are current, so they
    // are shown; with either missing there is nothing to show but the notice.
    if (content_.HasText() && content_.HasIndex()) {
      ShowTitles();
      return 1;
    }
    ShowNoData();
    return 0;
  }
  // The packed text follows the header and the packed index follows the text: with 3000 packed
  // bytes of text, the index starts 3000 bytes after this point.
  const uint8_t* blocks = packet + quill::f10::kPacketHeaderSize;
  std::string text;
  if (!UnpackF10Block(h.method, blocks, h.textPacked, h.textRaw, &text)) {
    AfxMessageBox(kTextUnpackFailed, MB_OK);
    // Nothing has been changed yet, so a text block that fails to unpack leaves content, digests
    // and providers as they were.
    return 0;
  }
  // The providers change only with a block taken, so that what is held is
  // always the provider's it is said to be.
  lastShown_ = bufferProvider_ = h.provider;
  bool changed = false;
  uint8_t digest[16];
  Digest(text, digest);
  // An equal digest means the text is the one already known, which saves a file write and a
  // redraw.
  if (std::memcmp(digest, textDigest_, 16) != 0) {
    std::memcpy(textDigest_, digest, 16);
    // The result is not needed: a failed write costs only the cached copy, and the text in memory
    // is still used.
    WriteF10File(h.provider, FALSE, reinterpret_cast<const BYTE*>(text.data()), uint32_t(text.size()), h.key.c_str());
    content_.SetText(std::move(text));
    changed = true;
  }
  if (h.indexPacked == 0) return 1;
  std::string index;
  if (!UnpackF10Block(h.method, blocks + h.textPacked, h.indexPacked, h.indexRaw, &index)) {
    AfxMessageBox(kIndexUnpackFailed, MB_OK);
    return 0;
  }
  Digest(index, digest);
  if (std::memcmp(digest, indexDigest_, 16) != 0) {
    std::memcpy(indexDigest_, digest, 16);
    WriteF10File(h.provider, TRUE, reinterpret_cast<const BYTE*>(index.data()), uint32_t(index.size()),
                 h.key.c_str());
    content_.SetIndex(std::move(index));
    changed = true;
  }
  // Shown once both blocks are in place, since the index is what divides the text into sections.
  if (changed) ShowTitles();
  return 1;
}

void CBaseView::ShowNoData() {
  for (CLinkLabel& tab : tabs_) {
    if (!::IsWindow(tab.m_hWnd)) continue;
    tab.SetText("");
    tab.SetTextColour(Colour(14));
  }
  // SetControlText expects code page 936 and converts from it, so the literal is converted to that
  // first.
  SetControlText(wp::ToCodePage(kNoData));
}

// ---- sections ----

void CBaseView::ShowTitles() {
  if (content_.SectionCount() < 1) return;
  ShowSection(section_);
  // With 5 sections, tabs 0 to 4 get titles and 5 to 15 are emptied; with 20, only the first 16
  // have a tab.
  const int titles = std::min(content_.SectionCount(), kTabCount);
  // Tabs past the titles are emptied: a text of fewer sections must not
  // leave another text's titles behind it.
  for (int i = 0; i < kTabCount; ++i)
    if (::IsWindow(tabs_[i].m_hWnd))
      tabs_[i].SetText(i < titles ? CString(wp::FromCodePage(content_.Section(i).title).c_str()) : CString());
}

void CBaseView::ShowSection(uint16_t section) {
  if (!content_.HasText() || !content_.HasIndex()) return;
  if (section <= kTabCount) section_ = section;
  // A section the text does not have leaves the control's text as it is.
  if (section_ < content_.SectionCount()) SetControlText(content_.SectionText(section_));
}

void CBaseView::SetControlText(std::string_view gbk) {
  if (::IsWindow(text_.m_hWnd)) text_.SetWindowText(wp::FromCodePage(gbk).c_str());
}

BOOL CBaseView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header || header->code != CLinkLabel::kNotifyCode) return CView::OnNotify(wParam, lParam, result);
  if (header->idFrom == kProviderLabelId) {
    ChooseProvider();
    return TRUE;
  }
  if (header->idFrom >= kFirstTabId && header->idFrom < kFirstTabId + kTabCount) {
    // Ids 2557 to 2572 map onto the 16 tabs, so id 2560 is tabs_[3].
    const int k = tabs_[header->idFrom - kFirstTabId].GetItemIndex();
    if (k >= 0 && k < kTabCount && k != section_) {
      // Done while section_ still names the old tab; once ShowSection has run, the old tab could
      // no longer be found.
      if (section_ < kTabCount) tabs_[section_].SetTextColour(Colour(14));
      tabs_[k].SetTextColour(kCurrentTab);
      ShowSection(uint16_t(k));
      // ShowSection returns early when no content is held; setting the section here keeps it in
      // step with the tab just coloured.
      section_ = uint16_t(k);
    }
    return TRUE;
  }
  return CView::OnNotify(wParam, lParam, result);
}

void CBaseView::ChooseProvider() {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  const F10Provider* providers = F10Providers();
  for (int i = 0; i < kF10ProviderCount; ++i) menu.AppendMenu(MF_STRING, providers[i].menuId, providers[i].menuText);
  CRect label;
  // The menu is placed in screen coordinates, which GetWindowRect gives.
  providerLabel_.GetWindowRect(&label);
  const UINT chosen = UINT(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, label.left,
                                               label.bottom, this));
  // TPM_RETURNCMD makes the call return the chosen id instead of sending a command, and 0 when the
  // menu is dismissed.
  const F10Provider* p = FindF10ProviderByMenu(chosen);
  if (!p) return;
  providerLabel_.SetText(p->labelText);
  ShowF10("", p->number);
}

// ---- printing ----

void CBaseView::OnPrint(CDC* dc, CPrintInfo* info) {
  CString text;
  // Printing takes the text from the control, so it prints what is on show, the no-data notice
  // included.
  if (::IsWindow(text_.m_hWnd)) text_.GetWindowText(text);
  CRect page = info->m_rectDraw;
  CFont font;
  // A sixtieth of the page height but at least 12: a page 3000 units high gives 50, one of 600
  // gives 12. The negative sign asks for character height rather than cell height.
  font.CreateFont(-std::max(page.Height() / 60, 12), 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0,
                  "宋体");
  CFont* old = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  CStockInfo stock;
  if (AfxGetProfile().GetCurrentStock(&stock)) {
    const CString caption = Caption(stock);
    const int height = dc->GetTextExtent(caption).cy;
    dc->TextOut(page.left, page.top, caption);
    // The text starts two caption heights down, which leaves a blank line under the caption.
    page.top += height * 2;
  }
  dc->DrawText(text, &page, DT_LEFT | DT_TOP | DT_WORDBREAK);
  // The local font must be out of the device context before it is destroyed at the end of the
  // method.
  dc->SelectObject(old);
}
