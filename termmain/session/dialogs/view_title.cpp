/*
 * Answers the frame's questions to a view through handlers mapped on the view's window, with the
 * buffer size in WPARAM and the address in LPARAM.
 */
#include "view_title.h"

#include <algorithm>
#include <cstring>

#include "resources.h"
#include "text_codec.h"
#include "view_messages.h"

LRESULT AnswerViewTitle(WPARAM size, LPARAM buffer, const char* title) {
  auto* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return 0;
  const char* text = title ? title : "";
  // One byte is kept for the terminator. With size 6 and two three-byte characters, the limit is 5
  // and the cut falls at 3.
  const size_t n = wp::CharBoundary(text, std::min(std::strlen(text), size_t(size) - 1), CP_UTF8);
  std::memcpy(out, text, n);
  out[n] = 0;
  return LRESULT(n);
}

void MapViewQuestions(CWnd& view, const char* title, UINT commandId, std::function<void()> recolour) {
  // The handler keeps the pointer, not the text, so the title must outlive the view.
  view.MapMessage(WM_VIEW_GETTITLE, [title](WPARAM size, LPARAM buffer) { return AnswerViewTitle(size, buffer, title); });
  view.MapMessage(WM_VIEW_GETCOMMANDID, [commandId](WPARAM, LPARAM out) -> LRESULT {
    if (auto* id = reinterpret_cast<int*>(out)) *id = int(commandId);
    return 0;
  });
  CWnd* target = &view;
  view.MapMessage(WM_VIEW_COLORSCHANGED, [target, recolour](WPARAM, LPARAM) -> LRESULT {
    if (recolour) recolour();
    else target->Invalidate(TRUE);
    return 0;
  });
}

LRESULT CopyViewTitle(UINT stringId, WPARAM size, LPARAM buffer) {
  return AnswerViewTitle(size, buffer, wp::ui::FindString(stringId));
}
