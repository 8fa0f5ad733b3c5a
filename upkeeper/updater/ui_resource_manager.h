// The resource service of the updater: each text, dialog layout, menu and
// picture is looked for in the user's language, first in the module's
// language library (the program's file name + ".ui" in the program folder,
// loaded once), then in the module itself, then in the other Chinese
// language's resources converted between Simplified and Traditional
// characters, and finally in the neutral language. Also the number and
// date formats and the fonts of the updater's windows.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "text_tables.h"
#include "ui_resource.h"

class CUIResourceManager : public IUIResource {
 public:
  // Loads the two conversion tables and the cursors, and publishes itself
  // as the process's service.
  CUIResourceManager();
  ~CUIResourceManager() override;
  CUIResourceManager(const CUIResourceManager&) = delete;
  CUIResourceManager& operator=(const CUIResourceManager&) = delete;

  // Once at start-up, after the language state is set: the initials table,
  // the fonts and the date formats.
  void Initialize();

  IUIResource* QueryInterface(int interfaceId) override;
  void MapText(char* codes, char* alternative, const char* text, int mode) override;
  void GbToBig5(const char* source, char* target) override;
  int Big5ToGb(const char* source, char* target) override;
  void ConvertText(int direction, std::string_view source, std::string& target) override;
  int MessageBox(BOOL textIsBig5, const char* text, UINT type, UINT helpId) override;
  int MessageBoxEx(HWND owner, BOOL textIsBig5, const char* text, const char* caption, UINT type) override;
  BOOL GetString(std::string& out, HINSTANCE module, UINT id) override;
  int LoadStringBuffer(HINSTANCE module, UINT id, char* buffer, int size) override;
  HMENU LoadMenu(HINSTANCE module, LPCSTR name) override;
  const UITemplateRecord* GetDialogTemplate(HINSTANCE module, UINT id, BOOL copy) override;
  BOOL IsTraditional() override;
  HICON LoadIcon(HINSTANCE module, LPCSTR name) override;
  HICON LoadIconById(HINSTANCE module, UINT id) override;
  HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags) override;
  HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) override;
  HIMAGELIST LoadImageList(HINSTANCE module, LPCSTR bitmap, int cx, int grow, COLORREF mask) override;
  HIMAGELIST LoadImageListEx(HINSTANCE module, LPCSTR bitmap, int cx, int grow, COLORREF mask, UINT type,
                             UINT flags) override;
  int GetCharset() override;
  const char* GetFontName(int kind) override;
  void FormatBigNumber(char* buffer, size_t size, float value) override;
  void FormatDate(std::string& out, int year, int month, int day) override;
  void FormatDateValue(std::string& out, int yyyymmdd) override;
  void FormatYearMonth(std::string& out, int year, int month) override;
  void FormatYearMonthValue(std::string& out, int yyyymmdd) override;
  void FormatMonthDay(std::string& out, int month, int day) override;
  HFONT CreateFontCopy() override;
  HFONT GetFont() override;
  void ApplyFont(HWND window) override;
  void FormatVolume(std::string& out, float value, int width) override;
  void FormatOrdinalText(char* buffer, size_t size, BOOL flag, UINT number) override;
  WORD GetLanguageId() override;
  HINSTANCE GetUiModule(HINSTANCE module) override;
  void GetNumberScale(float value, float* multiplier, const char** format, const char** unit) override;
  void FormatNumber(char* buffer, size_t size, float value, int decimals) override;
  void FormatAmount(char* buffer, size_t size, float value) override;
  void FormatChineseNumber(int value, char* buffer, size_t size) override;
  void Reserved1(void*, void*) override {}
  void Reserved2(void*, void*, void*, void*) override {}

  // UTF-8 text with its Simplified characters made Traditional, and back;
  // characters outside the two code pages stay as they are.
  std::string ToTraditional(std::string_view text) const;
  std::string ToSimplified(std::string_view text) const;

 private:
  enum Font { kNormal, kVertical, kNormalBold, kVerticalBold, kFontCount };
  void CreateFonts();
  std::string FormatWith(int formatIndex, int a, int b, int c) const;

  CTextTables tables_;
  HCURSOR arrow_ = nullptr;
  HCURSOR sizeAll_ = nullptr;
  HFONT fonts_[kFontCount] = {};
  std::string dateFormats_[3];

  std::mutex templateLock_;
  std::vector<std::unique_ptr<UITemplateRecord>> templates_;

  std::mutex libraryLock_;
  // (module, its language library or null when it has none)
  std::vector<std::pair<HINSTANCE, HINSTANCE>> libraries_;
};
