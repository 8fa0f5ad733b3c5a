// The F10 view: the company information ("基本资料") of the current stock
// as plain text in at most 16 sections, each behind a tab, from one of four
// providers. A stock's text and index are cached in two files per provider
// and replaced by kind-5 packets from the F10 service, which the view asks
// for whenever that service is connected.
#pragma once

#include <cstdint>
#include <string>

#include "colour_edit.h"
#include "doc_view.h"
#include "f10_records.h"
#include "link_label.h"
#include "print.h"

class CBaseView : public CView, public wp::ui::PrintClient {
  DECLARE_DYNCREATE(CBaseView)

 public:
  static constexpr UINT kCommandId = 32787;  // 基本资料
  static constexpr UINT kTitleString = 45474;
  static constexpr UINT kTextId = 2555;
  static constexpr UINT kFirstTabId = 2557;
  static constexpr UINT kProviderLabelId = 2554;
  static constexpr int kProviderLabelIndex = 123;
  static constexpr int kTabCount = 16;
  // The last shown provider when none is, and the buffers' when none are held.
  static constexpr uint16_t kNoProviderShown = 6;
  static constexpr uint16_t kNoBufferProvider = 7;

  CBaseView();
  ~CBaseView() override;

  // A new caption font; the text keeps its font until the next initial
  // update takes the profile's.
  void SetTextFont(const LOGFONT* font);
  void ShowF10(CString key, uint16_t provider);
  // 1 when the packet was taken.
  int OnF10Data(const BYTE* packet);
  BOOL LoadF10Files(uint16_t provider, const CString& key);
  BOOL WriteF10File(uint16_t provider, BOOL isIndex, const BYTE* data, uint32_t length, const char* key);
  CString GetF10Folder(uint16_t provider, const CString& key);
  void ShowSection(uint16_t section);
  void ShowTitles();
  void ResetF10();
  CString GetStockKey();
  void SetTabFont(int height);
  void ChooseProvider();

  // What the view holds and shows.
  const std::string& Key() const { return key_; }
  uint16_t LastShownProvider() const { return lastShown_; }
  uint16_t BufferProvider() const { return bufferProvider_; }
  uint16_t CurrentSection() const { return section_; }
  const CF10Content& Content() const { return content_; }
  const uint8_t* TextDigest() const { return textDigest_; }
  const uint8_t* IndexDigest() const { return indexDigest_; }
  const LOGFONT& CaptionLogFont() const { return captionLogFont_; }
  const LOGFONT& TabLogFont() const { return tabFont_; }
  CColourEdit& TextControl() { return text_; }
  CLinkLabel& Tab(int i) { return tabs_[i]; }
  CLinkLabel& ProviderLabel() { return providerLabel_; }

  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
  void OnDraw(CDC*) override {}

  // Printing: the caption and the section on show.
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  CWnd* PrintOwner() override { return this; }
  CString PrintDocumentName() override { return "F10"; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  BOOL CreateControls(const RECT& client);
  void ColourTab(int i);
  void BackLabel(CLinkLabel& label);
  void ColourControls();
  void ShowNoData();
  void SetControlText(std::string_view gbk);
  void AskService(const std::string& key, uint16_t provider);

  std::string key_;
  CF10Content content_;
  uint8_t textDigest_[16] = {};
  uint8_t indexDigest_[16] = {};
  uint16_t lastShown_ = kNoProviderShown;
  uint16_t bufferProvider_ = kNoBufferProvider;
  uint16_t section_ = 0;
  CFont captionFont_;
  LOGFONT captionLogFont_{};
  LOGFONT tabFont_{};
  CColourEdit text_;
  CLinkLabel tabs_[kTabCount];
  CLinkLabel providerLabel_;
  UINT dataMessage_;
};
