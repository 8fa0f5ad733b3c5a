/*
 * Runs the handshake and the traffic with the chat program. Once a second a timer reads a window
 * handle from the handle file and sends that window a hello, until a LINK_LINKED record naming the
 * same handle arrives through WindowProc. After that, requests and views from that handle are
 * passed to provider_, which must outlive the window. Outgoing views are built in send_ and
 * compared with lastSent_.
 */
#include "chatmain_link_wnd.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "chat_records.h"
#include "host_object.h"
#include "messages.h"
#include "terminal_globals.h"

namespace {

// Set by the constructor and cleared by the destructor, so a new link can be created once the old
// window is gone.
CChatmainLinkWnd* g_link = nullptr;

// The handle file is the chat program's: a number and nothing we need
// beyond its first bytes.
constexpr size_t kHandleFileBytes = 64;

std::string HandleFilePath() {
  CHostServices* host = GetHost();
  if (!host || host->PluginFolder().empty()) return std::string();
  return host->PluginFolder() + "/" + CChatmainLinkWnd::kHandleFile;
}

}  // namespace

CChatmainLinkWnd* ChatmainLink() { return g_link; }

BOOL IsChatmainLinked() { return g_link && g_link->IsLinked(); }

BOOL CreateChatmainLink(IChatDataProvider* provider, CWnd* frame) {
  // An existing link counts as success and keeps its own provider; the one passed now is ignored.
  if (g_link) return TRUE;
  if (!frame || !frame->m_hWnd) return FALSE;
  auto* link = new CChatmainLinkWnd(provider);
  if (!link->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), frame, 0)) {
    delete link;
    return FALSE;
  }
  return TRUE;
}

CChatmainLinkWnd::CChatmainLinkWnd(IChatDataProvider* provider) : provider_(provider) {
  g_link = this;
  // Without the buffers the link still greets and links; it only has
  // nothing to send.
  try {
    send_.resize(kBufferSize);
    lastSent_.resize(kBufferSize);
    // Set only after both buffers have their size, so 0 tells SendCurrentView that it has nothing
    // to build in.
    capacity_ = kBufferSize;
  } catch (const std::bad_alloc&) {
    send_.clear();
    lastSent_.clear();
  }
}

CChatmainLinkWnd::~CChatmainLinkWnd() {
  if (g_link == this) g_link = nullptr;
}

int CChatmainLinkWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetTimer(kPollTimer, kPollMs, nullptr);
  return 0;
}

void CChatmainLinkWnd::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) {
    CWnd::OnTimer(id);
    return;
  }
  // The timer is not stopped by linking, so polling resumes by itself after an unlink.
  if (IsLinked()) return;
  ReadHandleFile();
}

void CChatmainLinkWnd::ReadHandleFile() {
  const std::string path = HandleFilePath();
  if (path.empty()) return;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return;
  char text[kHandleFileBytes + 1] = {};
  const size_t n = std::fread(text, 1, kHandleFileBytes, f);
  std::fclose(f);
  text[n] = 0;
  unsigned handle = 0;
  if (std::sscanf(text, "%u", &handle) != 1) return;
  // Must be set before the hello: SendRecord sends to it, and the answer may arrive while
  // SendMessage still waits.
  linked_ = HWND(handle);
  if (!linked_) return;
  const std::vector<uint8_t> hello = MakeLinkRecord(LINK_HELLO, uint32_t(m_hWnd));
  SendRecord(hello.data(), hello.size());
}

void CChatmainLinkWnd::SendRecord(const uint8_t* record, size_t size) {
  COPYDATASTRUCT cds;
  cds.dwData = 0;
  cds.cbData = DWORD(size);
  cds.lpData = const_cast<uint8_t*>(record);
  ::SendMessage(linked_, WM_COPYDATA, WPARAM(m_hWnd), reinterpret_cast<LPARAM>(&cds));
}

void CChatmainLinkWnd::SetLink(HWND handle, int flag) {
  linked_ = handle;
  linkedFlag_ = flag;
  lastSize_ = 0;
}

// LINK_LINKED and LINK_UNLINK are matched by the handle inside the record, requests and views by
// the sender, and these two also need an established link.
void CChatmainLinkWnd::OnLinkRecord(WPARAM from, const LinkRecord& r) {
  switch (r.type) {
    case LINK_LINKED:
      // Only the window the hello went to may say it is linked.
      if (linked_ != 0 && r.value == uint32_t(linked_)) SetLink(linked_, 1);
      return;
    case LINK_UNLINK:
      if (linked_ != 0 && r.value == uint32_t(linked_)) SetLink(0, 0);
      return;
    case LINK_REQUEST:
      if (!IsLinked() || from != WPARAM(linked_)) return;
      // The chat program goes on at once; the view follows as a record of
      // its own.
      if (InSendMessage()) ReplyMessage(0);
      SendCurrentView();
      return;
    case LINK_VIEW:
      if (!IsLinked() || from != WPARAM(linked_) || !provider_) return;
      // The data is WM_COPYDATA memory, valid only until this message is answered, so the provider
      // must use or copy it within the call.
      provider_->ExecuteCommandBuffer(r.data, int(r.dataLength));
      return;
    default:
      return;
  }
}

void CChatmainLinkWnd::SendCurrentView() {
  if (!provider_ || capacity_ == 0) return;
  // Clears what the previous view left, so bytes the provider skips are zero and equal views
  // compare equal.
  std::memset(send_.data(), 0, capacity_);
  const int room = int(capacity_ - kLinkHeaderSize);
  const int n = provider_->GetCurrentStockBuffer(send_.data() + kLinkHeaderSize, room);
  if (n < 0 || n > room) return;
  const size_t size = kLinkHeaderSize + size_t(n);
  PutLinkHeader(send_.data(), uint32_t(size), LINK_VIEW, uint32_t(n));
  // The same view again is not sent again.
  if (size == lastSize_ && std::memcmp(send_.data(), lastSent_.data(), size) == 0) return;
  std::memcpy(lastSent_.data(), send_.data(), size);
  // At least 12 here, so the 0 stored by SetLink matches no record and the next view is sent.
  lastSize_ = size;
  SendRecord(send_.data(), size);
}

LRESULT CChatmainLinkWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    LinkRecord record;
    if (cds && DecodeLinkRecord(static_cast<const uint8_t*>(cds->lpData), cds->cbData, record)) {
      OnLinkRecord(wParam, record);
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CChatmainLinkWnd::OnDestroy() {
  // The goodbye goes out while m_hWnd is still a valid window, as it is both the value and the
  // sender.
  if (IsLinked()) {
    const std::vector<uint8_t> goodbye = MakeLinkRecord(LINK_GOODBYE, uint32_t(m_hWnd));
    SendRecord(goodbye.data(), goodbye.size());
  }
  KillTimer(kPollTimer);
  CWnd::OnDestroy();
}

// The object must come from new, as in CreateChatmainLink, because the end of its window deletes
// it.
void CChatmainLinkWnd::PostNcDestroy() { delete this; }
