/*
 * Finds strings, menus, dialog layouts and pictures in the user's language and formats numbers and
 * dates for the updater's windows. The loaders ask GetUiModule for a language library, search it
 * and then the module itself; strings, menus and dialogs can go on to the other Chinese language,
 * converted by Convert through tables_. The constructor must have filled tables_ before text can
 * be converted, and Initialize must have run before the fonts and date formats are used. Dialog
 * records and libraries are cached for the manager's lifetime, each list under its own lock.
 */
#include "ui_resource_manager.h"

#include <cstdio>
#include <cstring>

#include "commctrl.h"
#include "gdi.h"
#include "menu.h"
#include "number_formats.h"
#include "paths.h"
#include "process.h"
#include "text_codec.h"
#include "ui_language.h"
#include "updater_message_box.h"
#include "updater_resource_ids.h"
#include "wnd.h"

namespace {

constexpr WORD kTraditional = LANG_ID_TRADITIONAL_CHINESE;
constexpr WORD kSimplified = LANG_ID_SIMPLIFIED_CHINESE;

// Read anew on each call, so a later change of language reaches new lookups, but not the fonts,
// date formats and dialog records already made.
WORD UserLanguage() { return UiLanguage().userLanguage; }

// Maps each character that the source code page holds as a double-byte
// character through the table; all others are kept.
std::string ConvertUtf8(std::string_view text, UINT fromPage, UINT toPage,
                        std::string (CTextTables::*convert)(std::string_view) const, const CTextTables& tables) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // One character: its length by its lead byte.
    const auto lead = uint8_t(text[i]);
    // The lead byte gives the UTF-8 length: 0xE4 starts a character of 3 bytes. A stray
    // continuation byte (0x80 to 0xBF) falls through to 1 and is stepped over alone.
    size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A character cut off by the end of the text is taken as the bytes that remain.
    n = std::min(n, text.size() - i);
    std::string_view ch = text.substr(i, n);
    i += n;
    if (uint8_t(ch[0]) < 0x80) {
      out += ch;
      continue;
    }
    // The table works on double-byte codes. The way back must give the same character, because a
    // code page conversion may put a substitute for one it lacks, and the substitute would then be
    // converted instead.
    std::string bytes = wp::ToCodePage(ch, fromPage);
    if (bytes.size() != 2 || wp::FromCodePage(bytes, fromPage) != ch) {
      out += ch;
      continue;
    }
    // The mapped bytes belong to the target page, so they are read with toPage. An empty result
    // means no usable character, and the original is kept rather than dropped.
    std::string converted = wp::FromCodePage((tables.*convert)(bytes), toPage);
    out += converted.empty() ? std::string(ch) : converted;
  }
  return out;
}

// fromLanguage is the language the text is in, not the one wanted. Whatever is not Simplified is
// taken as Traditional, so callers pass one of the two.
std::string Convert(const CTextTables& tables, WORD fromLanguage, std::string_view text) {
  return fromLanguage == kSimplified ? ConvertUtf8(text, CP_GBK, CP_BIG5, &CTextTables::GbToBig5, tables)
                                     : ConvertUtf8(text, CP_BIG5, CP_GBK, &CTextTables::Big5ToGb, tables);
}

// Dialog-init messages whose data is text.
bool IsTextInit(UINT message) {
  // GetDialogTemplate converts the data of these messages alone; that of others is left as it is,
  // since changing bytes that are not text would spoil them.
  return message == 0x143 || message == 0x180 || message == 0x401 || message == 0x403 || message == 0x1234;
}

// Turns "not found" into an empty text, which LoadStringBuffer treats as absent, so both cases
// move on to the next source.
std::string ResourceText(const char* s) { return s ? std::string(s) : std::string(); }

// Changes the items in place, submenus included, so it must be given a copy and not the resource's
// own list. Flag bits other than the three states survive.
void ClearStates(std::vector<MenuItemTemplate>& items) {
  for (MenuItemTemplate& item : items) {
    item.flags &= ~(MF_CHECKED | MF_GRAYED | MF_DISABLED);
    ClearStates(item.children);
  }
}

// Goes through submenus as well and changes the texts only; the flags stay as they are in the
// template.
void ConvertMenu(std::vector<MenuItemTemplate>& items, const CTextTables& tables, WORD fromLanguage) {
  for (MenuItemTemplate& item : items) {
    item.text = Convert(tables, fromLanguage, item.text);
    ConvertMenu(item.children, tables, fromLanguage);
  }
}

// The ten ordinal words, read once.
struct OrdinalWords {
  std::once_flag once;
  // 15 bytes and a terminator each. A word that is missing or longer is not written by
  // LoadStringBuffer, so its slot stays an empty string.
  char words[10][16] = {};
};
// One set for the whole process, made on first use. It outlives the manager, and its words keep
// the language in which they were first read.
OrdinalWords& Ordinals() {
  static OrdinalWords w;
  return w;
}

// Also the callback of EnumChildWindows, hence its signature. FALSE in WM_SETFONT asks for no
// immediate redraw.
BOOL ApplyFontTo(HWND child, LPARAM font) {
  ::SendMessage(child, WM_SETFONT, WPARAM(font), FALSE);
  // TRUE keeps the enumeration going to the next window.
  return TRUE;
}

}  // namespace

CUIResourceManager::CUIResourceManager() {
  HINSTANCE program = wp::ui::ProgramModule();
  if (const std::string* t = wp::ui::FindBinary(IDR_GB_TO_BIG5, program)) tables_.LoadGbToBig5(*t);
  if (const std::string* t = wp::ui::FindBinary(IDR_BIG5_TO_GB, program)) tables_.LoadBig5ToGb(*t);
  arrow_ = ::LoadCursor(nullptr, IDC_ARROW);
  sizeAll_ = ::LoadCursor(nullptr, IDC_SIZEALL);
  // Published last, so that whoever gets the service finds the tables and cursors already set.
  SetUIResource(this);
}

CUIResourceManager::~CUIResourceManager() {
  // Withdraws the service only if it is still this object; a manager published later stays in
  // place.
  if (GetUIResource() == this) SetUIResource(nullptr);
  {
    // The records go before the libraries are freed, because a record that was not copied points
    // straight at a layout found in its library or module.
    std::lock_guard lock(templateLock_);
    templates_.clear();
  }
  std::vector<std::pair<HINSTANCE, HINSTANCE>> libraries;
  {
    std::lock_guard lock(libraryLock_);
    // Taken out under the lock and freed after it, so FreeLibrary does not run with libraryLock_
    // held.
    libraries.swap(libraries_);
  }
  // Modules without a language library are listed with null and have nothing to free.
  for (auto& [module, library] : libraries)
    if (library) FreeLibrary(library);
  for (HFONT& f : fonts_) {
    if (f) ::DeleteObject(f);
    f = nullptr;
  }
}

void CUIResourceManager::Initialize() {
  if (const std::string* t = wp::ui::FindBinary(IDR_INITIALS, wp::ui::ProgramModule())) tables_.LoadInitials(*t);
  CreateFonts();
  // The order is the index FormatWith uses: 0 full date, 1 year and month, 2 month and day. A
  // format that cannot be loaded stays empty, since GetString leaves its output alone on failure.
  const UINT ids[3] = {IDS_DATE_FORMAT, IDS_YEAR_MONTH_FORMAT, IDS_MONTH_DAY_FORMAT};
  for (int i = 0; i < 3; ++i) GetString(dateFormats_[i], wp::ui::ProgramModule(), ids[i]);
}

void CUIResourceManager::CreateFonts() {
  LOGFONT lf{};
  ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  // The system's GUI font serves as the model; the charset is changed to the user's so that the
  // font chosen can show that language.
  lf.lfCharSet = BYTE(GetCharset());
  LOGFONT vertical = lf;
  // Angles are in tenths of a degree: -900 turns the line of text by 90 degrees so that it runs
  // downwards.
  vertical.lfEscapement = -900;
  vertical.lfOrientation = 900;
  std::memset(vertical.lfFaceName, 0, sizeof vertical.lfFaceName);
  // Kind 3 gives "@宋体" for a Simplified user; on Windows the @ marks a face whose Chinese glyphs
  // are turned for vertical text. The other languages get their usual face here.
  CopyToBuffer(vertical.lfFaceName, 32, GetFontName(3));
  // The bold pair is copied only now, so that it takes over the charset, the angles and the
  // vertical face, and differs in weight alone.
  LOGFONT bold = lf, verticalBold = vertical;
  bold.lfWeight = verticalBold.lfWeight = 700;
  fonts_[kNormal] = ::CreateFontIndirect(&lf);
  fonts_[kVertical] = ::CreateFontIndirect(&vertical);
  fonts_[kNormalBold] = ::CreateFontIndirect(&bold);
  fonts_[kVerticalBold] = ::CreateFontIndirect(&verticalBold);
}

std::string CUIResourceManager::ToTraditional(std::string_view text) const { return Convert(tables_, kSimplified, text); }

std::string CUIResourceManager::ToSimplified(std::string_view text) const { return Convert(tables_, kTraditional, text); }

// The accepted ids all give this same object. No reference is counted, so the pointer is good only
// as long as the manager lives.
IUIResource* CUIResourceManager::QueryInterface(int interfaceId) {
  return interfaceId == 0 || interfaceId == 3 || interfaceId == 45 ? this : nullptr;
}

void CUIResourceManager::MapText(char* codes, char* alternative, const char* text, int mode) {
  std::string source = text ? text : "";
  // Mode 1 converts to Simplified for any user, mode 2 only for a Traditional one; with other
  // modes the text goes in as it is. The lookup that follows takes GBK bytes.
  if (mode == 1 || (mode == 2 && IsTraditional())) source = ToSimplified(source);
  std::string c, a;
  tables_.MapText(wp::ToCodePage(source, CP_GBK), c, a);
  // Both hold at most 8 characters of one byte each.
  if (codes) CopyToBuffer(codes, 9, c);
  if (alternative) CopyToBuffer(alternative, 9, a);
}

// Works on code page bytes, unlike ToTraditional, which takes UTF-8. The target needs room for the
// source and its terminator.
void CUIResourceManager::GbToBig5(const char* source, char* target) {
  if (!source || !target) return;
  // The result is built in a string of its own first, so source and target may be the same buffer.
  std::string out = tables_.GbToBig5(source);
  // Each character keeps its byte count, so the text fits where it was.
  std::memcpy(target, out.c_str(), out.size() + 1);
}

// Returns the source length without the terminator, also when target is null and nothing is
// converted: 4 bytes of text give 4, and the buffer then needs 5.
int CUIResourceManager::Big5ToGb(const char* source, char* target) {
  if (!source) return 0;
  int length = int(std::strlen(source));
  if (!target) return length;
  std::string out = tables_.Big5ToGb(source);
  std::memcpy(target, out.c_str(), out.size() + 1);
  return length;
}

// Direction 0 is Simplified to Traditional and 1 the reverse, and each acts only if the user's
// language is the one converted to. Otherwise the text is copied unchanged.
void CUIResourceManager::ConvertText(int direction, std::string_view source, std::string& target) {
  // Filled apart from target, because source may be a view into the very string that is to be
  // replaced.
  std::string out;
  WORD user = UserLanguage();
  if (user == kTraditional && direction == 0) out = ToTraditional(source);
  else if (user == kSimplified && direction == 1) out = ToSimplified(source);
  else out = std::string(source);
  target = std::move(out);
}

// The flag tells which characters the text is written in: TRUE text is converted for a Simplified
// user, FALSE text for a Traditional one. A null text is shown as empty.
int CUIResourceManager::MessageBox(BOOL textIsBig5, const char* text, UINT type, UINT helpId) {
  std::string shown;
  ConvertText(textIsBig5 ? 1 : 0, text ? text : "", shown);
  return UpdaterMessageBox(shown.c_str(), type, helpId);
}

int CUIResourceManager::MessageBoxEx(HWND owner, BOOL textIsBig5, const char* text, const char* caption, UINT type) {
  std::string shownText, shownCaption;
  ConvertText(textIsBig5 ? 1 : 0, text ? text : "", shownText);
  // Without a caption the application's name stands in and is converted under the same flag as the
  // text.
  ConvertText(textIsBig5 ? 1 : 0, caption ? std::string(caption) : wp::ApplicationName(), shownCaption);
  return UpdaterSystemMessageBox(owner, shownText.c_str(), shownCaption.c_str(), type);
}

// Returns the bytes needed or written, terminator included, and 0 for failure: "OK" gives 3, and a
// buffer of 2 is refused. A text that does not fit lets the search go on, so a shorter one from a
// later source may be returned.
int CUIResourceManager::LoadStringBuffer(HINSTANCE module, UINT id, char* buffer, int size) {
  // One try: an empty text counts as absent, and with a buffer a text that
  // does not fit it with its terminator does too.
  auto handOut = [&](const std::string& text) -> int {
    if (text.empty()) return 0;
    int need = int(text.size()) + 1;
    if (!buffer) return need;
    if (need > size) return 0;
    std::memcpy(buffer, text.c_str(), size_t(need));
    return need;
  };
  WORD user = UserLanguage();
  if (HINSTANCE library = GetUiModule(module))
    if (int n = handOut(ResourceText(wp::ui::FindStringIn(library, user, id)))) return n;
  if (int n = handOut(ResourceText(wp::ui::FindStringIn(module, user, id)))) return n;
  if (user == kTraditional || user == kSimplified) {
    WORD other = user == kTraditional ? kSimplified : kTraditional;
    // The size is checked on the converted text, since that is what goes into the buffer.
    if (const char* s = wp::ui::FindStringIn(module, other, id))
      if (int n = handOut(Convert(tables_, other, s))) return n;
  }
  // Last the system's own choice: the neutral text, else any language's.
  return handOut(ResourceText(wp::ui::FindString(id, module ? module : wp::ui::ProgramModule())));
}

BOOL CUIResourceManager::GetString(std::string& out, HINSTANCE module, UINT id) {
  // Any exception, such as a failed allocation, becomes FALSE; out is assigned only at the very
  // end and so keeps its old value on failure.
  try {
    int size = LoadStringBuffer(module, id, nullptr, 0);
    if (size == 0) return FALSE;
    // The first call measures, the second fetches. For "OK" size is 3, the buffer holds 4, n is 3
    // again, and the resize to 2 drops the terminator.
    std::string buffer(size_t(size) + 1, '\0');
    int n = LoadStringBuffer(module, id, buffer.data(), size + 1);
    if (n == 0) return FALSE;
    buffer.resize(size_t(n - 1));
    out = std::move(buffer);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

HMENU CUIResourceManager::LoadMenu(HINSTANCE module, LPCSTR name) {
  // A menu asked for by a string name skips the language search and goes straight to the system;
  // only numeric ids are looked up per language.
  if (!IS_INTRESOURCE(name)) return ::LoadMenu(module, name);
  UINT id = UINT(uintptr_t(name));
  WORD user = UserLanguage();
  const std::vector<MenuItemTemplate>* found = nullptr;
  if (HINSTANCE library = GetUiModule(module)) found = wp::ui::FindMenuIn(library, user, id);
  if (!found) found = wp::ui::FindMenuIn(module, user, id);
  if (found) {
    // Built item by item: the items' states are not carried over.
    std::vector<MenuItemTemplate> items = *found;
    ClearStates(items);
    return ::LoadMenuIndirect(items);
  }
  if (user == kTraditional || user == kSimplified) {
    WORD other = user == kTraditional ? kSimplified : kTraditional;
    if (const auto* menu = wp::ui::FindMenuIn(module, other, id)) {
      std::vector<MenuItemTemplate> items = *menu;
      ConvertMenu(items, tables_, other);
      return ::LoadMenuIndirect(items);
    }
  }
  return ::LoadMenu(module, name);
}

// The record belongs to the manager and stays at its address until the destructor, even as the
// list grows. It is made in the language of the first request and reused from then on.
const UITemplateRecord* CUIResourceManager::GetDialogTemplate(HINSTANCE module, UINT id, BOOL copy) {
  // Only the low 16 bits count: 65637 (0x10065) finds the same dialog as 101 (0x65).
  const WORD key = WORD(id);
  // Requests with and without copy get separate records, so a caller who asked for a copy does not
  // share its record with one who did not.
  const UINT copyFlag = copy ? UITemplateRecord::kCopyAsked : 0;
  // Held for the whole search, so two threads cannot make the same record twice. GetUiModule takes
  // libraryLock_ inside it; code holding libraryLock_ must therefore not take this lock, or the
  // two could deadlock.
  std::lock_guard lock(templateLock_);
  for (const auto& r : templates_)
    if (r->keyModule == module && r->id == key && (r->flags & UITemplateRecord::kCopyAsked) == copyFlag)
      return r.get();

  auto record = std::make_unique<UITemplateRecord>();
  record->keyModule = module;
  record->id = key;
  record->flags = copyFlag;
  // Takes a layout and its init data as they are, or as copies of the record's own.
  auto take = [&](HINSTANCE from, const DialogTemplate* data, const DialogInitData* init, bool copyIt) {
    // The place the layout came from, which may be the language library; keyModule remains the
    // module the caller named, as the cache is searched by it.
    record->module = from;
    if (copyIt) {
      record->ownData = std::make_unique<DialogTemplate>(*data);
      record->data = record->ownData.get();
      record->flags |= UITemplateRecord::kOwnData;
      if (init) {
        record->ownInitData = std::make_unique<DialogInitData>(*init);
        record->initData = record->ownInitData.get();
        record->flags |= UITemplateRecord::kOwnInitData;
      }
    } else {
      record->data = data;
      record->initData = init;
    }
  };
  WORD user = UserLanguage();
  HINSTANCE library = GetUiModule(module);
  if (const DialogTemplate* t = library ? wp::ui::FindDialogIn(library, user, key) : nullptr) {
    take(library, t, wp::ui::FindDialogInitIn(library, user, key), copy);
  } else if (const DialogTemplate* t = wp::ui::FindDialogIn(module, user, key)) {
    take(module, t, wp::ui::FindDialogInitIn(module, user, key), copy);
  } else if (const DialogTemplate* plain = wp::ui::FindDialog(key, module ? module : wp::ui::ProgramModule())) {
    // 0 for a user of neither Chinese language, which skips the conversion and leads to the plain
    // layout.
    WORD other = user == kTraditional ? kSimplified : user == kSimplified ? kTraditional : 0;
    const DialogTemplate* source = other ? wp::ui::FindDialogIn(module, other, key) : nullptr;
    if (source) {
      // A copy even if none was asked for, because the texts are rewritten below and the resource
      // itself must not change.
      take(module, source, wp::ui::FindDialogInitIn(module, other, key), true);
      DialogTemplate& t = *record->ownData;
      t.caption = Convert(tables_, other, t.caption);
      for (DialogItem& item : t.items) item.text = Convert(tables_, other, item.text);
      if (record->ownInitData)
        for (DialogInitEntry& e : *record->ownInitData)
          if (IsTextInit(e.message)) e.text = Convert(tables_, other, e.text);
    } else {
      take(module, plain, wp::ui::FindDialogInit(key, module ? module : wp::ui::ProgramModule()), false);
    }
  } else {
    // A dialog not found is not remembered, so the next request searches again.
    return nullptr;
  }
  templates_.push_back(std::move(record));
  return templates_.back().get();
}

BOOL CUIResourceManager::IsTraditional() { return UserLanguage() == kTraditional; }

HICON CUIResourceManager::LoadIcon(HINSTANCE module, LPCSTR name) {
  // Pictures have no conversion step: if the library lacks the icon, the module's own is used. A
  // null module has no library and goes directly to the system call.
  if (HINSTANCE library = GetUiModule(module))
    if (HICON icon = ::LoadIcon(library, name)) return icon;
  return ::LoadIcon(module, name);
}

HICON CUIResourceManager::LoadIconById(HINSTANCE module, UINT id) { return LoadIcon(module, MAKEINTRESOURCE(id)); }

HANDLE CUIResourceManager::LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (HINSTANCE library = GetUiModule(module))
    if (HANDLE image = ::LoadImage(library, name, type, cx, cy, flags)) return image;
  return ::LoadImage(module, name, type, cx, cy, flags);
}

HCURSOR CUIResourceManager::LoadCursor(HINSTANCE module, LPCSTR name) {
  if (HINSTANCE library = GetUiModule(module))
    if (HCURSOR cursor = ::LoadCursor(library, name)) return cursor;
  return ::LoadCursor(module, name);
}

HIMAGELIST CUIResourceManager::LoadImageList(HINSTANCE module, LPCSTR bitmap, int cx, int grow, COLORREF mask) {
  // Type 0 is IMAGE_BITMAP and flags 0 ask for no special loading.
  return LoadImageListEx(module, bitmap, cx, grow, mask, 0, 0);
}

HIMAGELIST CUIResourceManager::LoadImageListEx(HINSTANCE module, LPCSTR bitmap, int cx, int grow, COLORREF mask,
                                               UINT type, UINT flags) {
  if (HINSTANCE library = GetUiModule(module))
    if (HIMAGELIST list = ImageList_LoadImage(library, bitmap, cx, grow, mask, type, flags)) return list;
  return ImageList_LoadImage(module, bitmap, cx, grow, mask, type, flags);
}

int CUIResourceManager::GetCharset() {
  WORD user = UserLanguage();
  // Win32 charset numbers: 136 is Big5, 134 is GB2312 and 0 is ANSI.
  return user == kTraditional ? 136 : user == kSimplified ? 134 : 0;
}

// The names are constants, so callers neither free nor change them. A Simplified user gets a face
// for kinds 0 to 4 and Arial beyond; for a Traditional one only kind 1 differs.
const char* CUIResourceManager::GetFontName(int kind) {
  WORD user = UserLanguage();
  if (user == kSimplified) {
    static constexpr const char* kFaces[] = {"宋体", "楷体", "隶书", "@宋体", "黑体"};
    return kind >= 0 && kind < 5 ? kFaces[kind] : "Arial";
  }
  if (user == kTraditional) return kind == 1 ? "DFKai-SB" : "PMingLiU";
  return "Arial";
}

void CUIResourceManager::FormatBigNumber(char* buffer, size_t size, float value) {
  CopyToBuffer(buffer, size, BigNumberText(value));
}

// formatIndex is not checked and must be 0 to 2. Callers with only two numbers pass 0 as the
// third.
std::string CUIResourceManager::FormatWith(int formatIndex, int a, int b, int c) const {
  return FormatNumbers(dateFormats_[formatIndex], {a, b, c});
}

void CUIResourceManager::FormatDate(std::string& out, int year, int month, int day) { out = FormatWith(0, year, month, day); }

void CUIResourceManager::FormatDateValue(std::string& out, int yyyymmdd) {
  // 20240315 gives 2024; the remainder 315 gives month 3, and the last two digits are day 15.
  FormatDate(out, yyyymmdd / 10000, yyyymmdd % 10000 / 100, yyyymmdd % 100);
}

void CUIResourceManager::FormatYearMonth(std::string& out, int year, int month) { out = FormatWith(1, year, month, 0); }

void CUIResourceManager::FormatYearMonthValue(std::string& out, int yyyymmdd) {
  FormatYearMonth(out, yyyymmdd / 10000, yyyymmdd % 10000 / 100);
}

void CUIResourceManager::FormatMonthDay(std::string& out, int month, int day) { out = FormatWith(2, month, day, 0); }

// Makes a new font that the caller has to delete, unlike GetFont, whose handle stays the
// manager's. Null if the normal font was never created.
HFONT CUIResourceManager::CreateFontCopy() {
  LOGFONT lf{};
  if (!fonts_[kNormal] || ::GetObject(fonts_[kNormal], sizeof lf, &lf) == 0) return nullptr;
  return ::CreateFontIndirect(&lf);
}

HFONT CUIResourceManager::GetFont() { return fonts_[kNormal]; }

void CUIResourceManager::ApplyFont(HWND window) {
  if (!window) return;
  LPARAM font = reinterpret_cast<LPARAM>(fonts_[kNormal]);
  // The window first, since EnumChildWindows visits its children at every depth but not the window
  // itself.
  ApplyFontTo(window, font);
  ::EnumChildWindows(window, &ApplyFontTo, font);
}

void CUIResourceManager::FormatVolume(std::string& out, float value, int width) { out = VolumeText(value, width); }

void CUIResourceManager::FormatOrdinalText(char* buffer, size_t size, BOOL flag, UINT number) {
  HINSTANCE program = wp::ui::ProgramModule();
  OrdinalWords& ordinals = Ordinals();
  // call_once keeps other threads waiting until all ten words are in place. The ids are
  // consecutive, so word i has the first id plus i.
  std::call_once(ordinals.once, [&] {
    for (UINT i = 0; i < 10; ++i)
      LoadStringBuffer(program, IDS_ORDINAL_WORD_FIRST + i, ordinals.words[i], int(sizeof ordinals.words[i]));
  });
  std::string prefix;
  GetString(prefix, program, flag ? IDS_ORDINAL_PREFIX : IDS_ORDINAL_PREFIX_PLAIN);
  // 0 has no word: it is written as a number, as those above 10 are.
  std::string text = number >= 1 && number <= 10 ? prefix + ordinals.words[number - 1]
                                                  : prefix + std::to_string(number);
  CopyToBuffer(buffer, size, text);
}

WORD CUIResourceManager::GetLanguageId() { return UserLanguage(); }

HINSTANCE CUIResourceManager::GetUiModule(HINSTANCE module) {
  if (!module) return nullptr;
  {
    std::lock_guard lock(libraryLock_);
    for (const auto& [m, library] : libraries_)
      if (m == module || (library && library == module)) return library;
    // Entered before the load, so a second caller finds the entry and uses the module itself
    // instead of loading the library again.
    libraries_.emplace_back(module, nullptr);
  }
  // Loaded outside the lock; until then (and for good when it fails) the
  // module has no library.
  char path[256] = {};
  DWORD n = GetModuleFileName(module, path, sizeof path);
  std::string file(path, n);
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return nullptr;
  // A module at /opt/app/main gives main.ui in the program folder, whatever folder the module is
  // in.
  std::string libraryPath = UiLanguage().programFolder + file.substr(slash + 1) + ".ui";
  HINSTANCE library = FileExists(libraryPath.c_str()) ? LoadLibrary(libraryPath.c_str()) : nullptr;
  if (!library) return nullptr;
  std::lock_guard lock(libraryLock_);
  // Searched again, because other threads may have added entries while the lock was released.
  for (auto& [m, l] : libraries_)
    if (m == module) {
      l = library;
      return library;
    }
  return library;
}

void CUIResourceManager::GetNumberScale(float value, float* multiplier, const char** format, const char** unit) {
  NumberScale s = NumberScaleOf(value);
  if (multiplier) *multiplier = s.multiplier;
  if (format) *format = s.format;
  // Left untouched when the scale has no unit, so the caller should set its own default before the
  // call.
  if (unit && s.unit) *unit = s.unit;
}

void CUIResourceManager::FormatNumber(char* buffer, size_t size, float value, int decimals) {
  CopyToBuffer(buffer, size, NumberText(value, decimals));
}

void CUIResourceManager::FormatAmount(char* buffer, size_t size, float value) {
  CopyToBuffer(buffer, size, AmountText(value));
}

void CUIResourceManager::FormatChineseNumber(int value, char* buffer, size_t size) {
  CopyToBuffer(buffer, size, ChineseNumberText(value));
}
