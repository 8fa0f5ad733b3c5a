// Internal: the items of list boxes and combo boxes, and the list box
// behaviour the combo box's drop-down list reuses.
#pragma once

#include <string>
#include <vector>

#include "control_util.h"

namespace wp::ui {

struct ListItem {
  std::string text;
  DWORD_PTR data = 0;
  bool selected = false;
  int height = 0;  // owner-drawn variable heights
};

struct ListModel {
  std::vector<ListItem> items;
  bool sorted = false;
  bool hasStrings = true;
  // Index of the new item (LB_ERR when the index is out of range).
  int Insert(int index, const char* text, DWORD_PTR data);
  int Add(const char* text, DWORD_PTR data);
  bool Remove(int index);
  int Find(int startAfter, const char* text, bool exact) const;
  bool Valid(int i) const { return i >= 0 && i < int(items.size()); }
};

// The list box of a combo box: a pop-up list box window whose items are the
// combo's and whose owner-drawn items are painted by the combo's parent.
struct ComboLink {
  HWND combo = 0;
  ListModel* model = nullptr;
  int* current = nullptr;
};
void LinkListToCombo(HWND list, const ComboLink& link);
int ListHotItem(HWND list);
void SetListHotItem(HWND list, int index);
int ListItemAt(HWND list, QPoint client);
int ListItemHeight(HWND list);

}  // namespace wp::ui
