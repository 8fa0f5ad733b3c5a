#include "view_title.h"

#include <algorithm>
#include <cstring>

#include "resources.h"
#include "text_codec.h"

LRESULT CopyViewTitle(UINT stringId, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return 0;
  const char* title = wp::ui::FindString(stringId);
  if (!title) title = "";
  const size_t n = wp::CharBoundary(title, std::min(std::strlen(title), size_t(size) - 1), CP_UTF8);
  std::memcpy(out, title, n);
  out[n] = 0;
  return LRESULT(n);
}
