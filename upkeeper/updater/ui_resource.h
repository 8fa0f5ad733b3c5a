// The updater's one way to its texts, dialog layouts, menus, pictures and
// fonts, in the user's language: IUIResource. Every caller reaches the one
// service through GetUIResource(), from any thread (the session library's
// worker reads its texts here). Texts are UTF-8; GbToBig5, Big5ToGb and
// their tables work on code-page bytes (936 and 950).
//
// No window code here: the session library includes this without linking
// the window library.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "resources.h"
#include "ui_types.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

// A dialog layout as the service hands it out: found once per (module asked
// for, id, copy flag) and kept until the service goes.
struct UITemplateRecord {
  enum : UINT { kCopyAsked = 1, kOwnData = 2, kOwnInitData = 4 };
  const DialogTemplate* data = nullptr;
  const DialogInitData* initData = nullptr;  // null: the layout has none
  HINSTANCE module = nullptr;                // where the layout was found
  HINSTANCE keyModule = nullptr;             // the module asked for
  WORD id = 0;
  UINT flags = 0;
  std::unique_ptr<DialogTemplate> ownData;
  std::unique_ptr<DialogInitData> ownInitData;
};

// The slots keep their order; QueryInterface answers for 0, 3 and 45.
struct IUIResource {
  virtual IUIResource* QueryInterface(int interfaceId) = 0;
  // The initials of a text (at least 9 bytes each; alternative may be
  // null). Mode 1 reads the text as Traditional first, mode 2 does so for
  // a Traditional-Chinese user.
  virtual void MapText(char* codes, char* alternative, const char* text, int mode) = 0;
  // Code page 936 to 950 bytes; target may be the source. The target holds
  // at least as many bytes as the source and its terminator.
  virtual void GbToBig5(const char* source, char* target) = 0;
  // Code page 950 to 936 bytes, as above; the source length.
  virtual int Big5ToGb(const char* source, char* target) = 0;
  // Direction 0: the text is Simplified, 1: Traditional. A user of the
  // other Chinese language gets it converted, everyone else a copy. The
  // target may be the string the source views.
  virtual void ConvertText(int direction, std::string_view source, std::string& target) = 0;
  virtual int MessageBox(BOOL textIsBig5, const char* text, UINT type, UINT helpId) = 0;
  // A null caption is the application's name.
  virtual int MessageBoxEx(HWND owner, BOOL textIsBig5, const char* text, const char* caption, UINT type) = 0;
  // 1 with the text, 0 (out untouched) when no language has the string.
  virtual BOOL GetString(std::string& out, HINSTANCE module, UINT id) = 0;
  // The text's bytes + 1; without a buffer the size it needs. 0 when no
  // language has it (or it does not fit the buffer).
  virtual int LoadStringBuffer(HINSTANCE module, UINT id, char* buffer, int size) = 0;
  virtual HMENU LoadMenu(HINSTANCE module, LPCSTR name) = 0;
  virtual const UITemplateRecord* GetDialogTemplate(HINSTANCE module, UINT id, BOOL copy) = 0;
  virtual BOOL IsTraditional() = 0;
  virtual HICON LoadIcon(HINSTANCE module, LPCSTR name) = 0;
  virtual HICON LoadIconById(HINSTANCE module, UINT id) = 0;
  virtual HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags) = 0;
  virtual HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) = 0;
  virtual HIMAGELIST LoadImageList(HINSTANCE module, LPCSTR bitmap, int cx, int grow, COLORREF mask) = 0;
  virtual HIMAGELIST LoadImageListEx(HINSTANCE module, LPCSTR bitmap, int cx, int grow, COLORREF mask, UINT type,
                                     UINT flags) = 0;
  virtual int GetCharset() = 0;
  virtual const char* GetFontName(int kind) = 0;
  // The formats into a caller's buffer write at most size - 1 bytes, cut on
  // a whole character, and terminate.
  virtual void FormatBigNumber(char* buffer, size_t size, float value) = 0;
  virtual void FormatDate(std::string& out, int year, int month, int day) = 0;
  virtual void FormatDateValue(std::string& out, int yyyymmdd) = 0;
  virtual void FormatYearMonth(std::string& out, int year, int month) = 0;
  virtual void FormatYearMonthValue(std::string& out, int yyyymmdd) = 0;
  virtual void FormatMonthDay(std::string& out, int month, int day) = 0;
  virtual HFONT CreateFontCopy() = 0;
  virtual HFONT GetFont() = 0;
  virtual void ApplyFont(HWND window) = 0;
  virtual void FormatVolume(std::string& out, float value, int width) = 0;
  virtual void FormatOrdinalText(char* buffer, size_t size, BOOL flag, UINT number) = 0;
  virtual WORD GetLanguageId() = 0;
  virtual HINSTANCE GetUiModule(HINSTANCE module) = 0;
  // unit is left alone for values below 10^5.
  virtual void GetNumberScale(float value, float* multiplier, const char** format, const char** unit) = 0;
  virtual void FormatNumber(char* buffer, size_t size, float value, int decimals) = 0;
  virtual void FormatAmount(char* buffer, size_t size, float value) = 0;
  virtual void FormatChineseNumber(int value, char* buffer, size_t size) = 0;
  virtual void Reserved1(void*, void*) = 0;
  virtual void Reserved2(void*, void*, void*, void*) = 0;
  virtual ~IUIResource() = default;
};

// The process's service, or null before it is made. Set by the service
// itself.
IUIResource* GetUIResource();
void SetUIResource(IUIResource* service);
