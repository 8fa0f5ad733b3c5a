// The link to the chat program: a hidden child window of the main frame
// that finds the chat program's window through the handle file it writes in
// the plug-in folder, greets it, and then answers its requests for the
// current view and opens the views it sends, all by WM_COPYDATA. At most
// one per process.
#pragma once

#include <cstdint>
#include <vector>

#include "chat_data_provider.h"
#include "wnd.h"

struct LinkRecord;

class CChatmainLinkWnd : public CWnd {
 public:
  static constexpr UINT_PTR kPollTimer = 1001;
  static constexpr UINT kPollMs = 1000;
  static constexpr size_t kBufferSize = 1 << 20;
  static constexpr const char kHandleFile[] = "chatmain.handle";

  explicit CChatmainLinkWnd(IChatDataProvider* provider);
  ~CChatmainLinkWnd() override;

  // The chat program's window (0 while none is known) and whether it said
  // it is linked.
  HWND LinkedHandle() const { return linked_; }
  BOOL IsLinked() const { return linked_ != 0 && linkedFlag_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  void PostNcDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ReadHandleFile();
  // from: the sender's handle, as the message carried it.
  void OnLinkRecord(WPARAM from, const LinkRecord& record);
  void SendRecord(const uint8_t* record, size_t size);
  void SendCurrentView();
  // A change of the link: the record sent last is forgotten, so the next
  // chat program gets the current view even when it did not change.
  void SetLink(HWND handle, int flag);

  HWND linked_ = 0;
  int linkedFlag_ = 0;
  IChatDataProvider* provider_;
  std::vector<uint8_t> send_, lastSent_;
  size_t capacity_ = 0;
  size_t lastSize_ = 0;
};

// Creates the link window as a hidden child of frame when none exists.
BOOL CreateChatmainLink(IChatDataProvider* provider, CWnd* frame);
// The link window exists, knows the chat program's window and was told it
// is linked.
BOOL IsChatmainLinked();
// The process's link window, or null.
CChatmainLinkWnd* ChatmainLink();
