/*
 * Builds a tool bar from a module's resource, with command items of the registry as its buttons.
 * LoadToolBar puts each item's registry id on the bar and keeps the resource id inside the item as
 * the key to its string. LoadTooltips then walks the buttons through the bar's own item, so it has
 * to run after SetButtons. For a tooltip request, OnNotify goes from the registry id back to the
 * item. The bar's own item passes caption and visibility on to the window once that exists.
 */
#include "command_toolbar.h"

#include <cstring>
#include <string>

#include "frame.h"
#include "gdi.h"
#include "resources.h"
#include "string_value.h"
#include "text_codec.h"

IMPLEMENT_DYNAMIC(CCommandToolBar, CGuiToolBarWnd)

namespace {

// What every button of such a bar carries.
constexpr uint32_t kButtonMask = 0xC00001FF;
// Of the flags the items test, this sets only the visible bit (8); the disabled (1) and checked
// (4) bits are clear, so a new button starts enabled and unchecked.
constexpr uint16_t kButtonFlags = 0xC8;

}  // namespace

CCommandToolBar::CCommandToolBar(ICommandHandler* handler) : item_(this, handler), handler_(handler) {}

CCommandToolBar::~CCommandToolBar() = default;

BOOL CCommandToolBar::LoadToolBar(HINSTANCE module, UINT resourceId) {
  const ToolBarTemplate* layout = wp::ui::FindToolBar(resourceId, module);
  if (!layout) return FALSE;
  CCommandRegistry* registry = GetCommandRegistry();
  std::vector<UINT> ids;
  for (UINT id : layout->ids) {
    if (id == 0) {
      ids.push_back(ID_SEPARATOR);
      continue;
    }
    CommandItemInfo info{};
    info.mask = kButtonMask;
    info.flags = kButtonFlags;
    info.type = COMMANDTYPE_BUTTON;
    info.commandId = int(id);
    auto* button = new CToolButtonItem(&info, &item_, handler_, this);
    // In a fresh registry, resource ids 300, 0, 301 become 46002, a separator and 46003 on the
    // bar. The registry owns these items, so they stay there even if a later step fails.
    button->SetRegistryId(registry->AllocateCommandId());
    registry->AddItem(button);
    ids.push_back(UINT(button->RegistryId()));
  }
  BOOL ok = SetButtons(ids.data(), int(ids.size()));
  if (ok) {
    SetSizes(CSize(layout->buttonWidth + 7, layout->buttonHeight + 7),
             CSize(layout->buttonWidth, layout->buttonHeight));
    CBitmap bitmap;
    const std::string image = wp::ui::FindImage(resourceId, module);
    ok = !image.empty() && bitmap.LoadImageFile(image.c_str()) &&
         SetBitmap(static_cast<HBITMAP>(bitmap.m_hObject));
  }
  LoadTooltips(module);
  return ok;
}

// A button's string is its status text, a line feed and its short text;
// the short text becomes its tooltip.
void CCommandToolBar::LoadTooltips(HINSTANCE module) {
  for (int i = 0; i < GetCount(); ++i) {
    auto* button = dynamic_cast<CCommandItem*>(item_.GetChild(i));
    if (!button || button->GetType() != COMMANDTYPE_BUTTON || button->GetCommandId() == 0) continue;
    char text[260] = {};
    if (::LoadString(module, UINT(button->GetCommandId()), text, sizeof text) <= 0) continue;
    // The last line feed counts: "Open a file\nOpen" gives "Open". A string without one leaves the
    // tooltip empty.
    const char* tip = std::strrchr(text, '\n');
    if (!tip) continue;
    IString* value = CreateStringValue(wp::ToCodePage(tip + 1).c_str());
    button->SetTooltip(value);
    // SetTooltip has copied the text into the item's own field, so the string is no longer needed.
    value->Release();
  }
}

BOOL CCommandToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm && nm->code == TTN_NEEDTEXTA) {
    auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
    const UINT id = UINT(nm->idFrom);
    // With TTF_IDISHWND set, idFrom is a window handle and not a command id, so it must not be
    // looked up.
    if (!(info->uFlags & TTF_IDISHWND) && id >= UINT(CCommandRegistry::kFirstCommandId) &&
        id <= UINT(CCommandRegistry::kLastCommandId)) {
      CCommandItem* button = GetCommandRegistry()->FindItem(int(id));
      if (button && button->GetType() == COMMANDTYPE_BUTTON) {
        const CommandItemInfo& item = button->Info();
        const std::u16string wide(item.tooltip, std::char_traits<char16_t>::length(item.tooltip));
        // At most 79 characters, cut between characters.
        std::u16string shortened = wide.substr(0, 79);
        if (!shortened.empty() && shortened.back() >= 0xD800 && shortened.back() < 0xDC00) shortened.pop_back();
        // The limit in bytes is the tighter one for Chinese text: at 3 bytes a character in UTF-8,
        // 26 characters (78 bytes) fit into the 80-byte szText with its terminator.
        const std::string text = wp::TruncateBytes(wp::Utf8FromUtf16(shortened), sizeof info->szText - 1, CP_UTF8);
        std::memset(info->szText, 0, sizeof info->szText);
        std::memcpy(info->szText, text.data(), text.size());
        info->lpszText = info->szText;
        *result = 0;
        return TRUE;
      }
    }
  }
  return CGuiToolBarWnd::OnNotify(wParam, lParam, result);
}

// ---- the bar's own item -----------------------------------------------------

int CCommandToolBar::CBarItem::GetChildCount() { return bar_->m_hWnd ? bar_->GetCount() : 0; }

// Separators count in GetChildCount but give null here, as does an id the registry does not know,
// so a caller walking the bar must test each result.
ICommandItem* CCommandToolBar::CBarItem::GetChild(int index) {
  if (!bar_->m_hWnd || index < 0 || index >= bar_->GetCount()) return nullptr;
  const UINT id = bar_->GetItemID(index);
  if (id == 0 || id == ID_SEPARATOR) return nullptr;
  return GetCommandRegistry()->FindItem(int(id));
}

void CCommandToolBar::CBarItem::SetCaption(IString* text) {
  CCommandItem::SetCaption(text);
  if (bar_->m_hWnd && text && text->GetString()) bar_->SetWindowText(wp::FromCodePage(text->GetString()).c_str());
}

// Reads the window's title and not the item's record, so without a window the answer is empty even
// after SetCaption.
void CCommandToolBar::CBarItem::GetCaption(IString* out) {
  if (!out) return;
  CString text;
  if (bar_->m_hWnd) bar_->GetWindowText(text);
  out->SetString(wp::ToCodePage(text.GetString()).c_str());
}

void CCommandToolBar::CBarItem::SetVisible(BOOL visible) {
  CCommandItem::SetVisible(visible);
  if (!bar_->m_hWnd) return;
  // The frame is preferred because ShowControlBar also lays out the frame again, which a plain
  // ShowWindow does not.
  if (CFrameWnd* frame = bar_->m_pDockSite ? bar_->m_pDockSite : bar_->GetParentFrame()) {
    frame->ShowControlBar(bar_, visible, FALSE);
  } else {
    bar_->ShowWindow(visible ? SW_SHOW : SW_HIDE);
  }
}
