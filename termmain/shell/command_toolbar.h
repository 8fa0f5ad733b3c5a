// A tool bar whose buttons are command items: built from a tool-bar
// resource of a module (mostly a plug-in's), each button a registered item
// whose registry id is the button's command, run and updated by the
// handler the bar was made with. The bar itself answers as an item too.
#pragma once

#include <string>

#include "command_registry.h"
#include "gui_toolbar_wnd.h"

class CCommandToolBar : public CGuiToolBarWnd {
  DECLARE_DYNAMIC(CCommandToolBar)

 public:
  explicit CCommandToolBar(ICommandHandler* handler);
  ~CCommandToolBar() override;

  // The buttons of the module's tool-bar resource, its bitmap of the same
  // id and the buttons' tooltips from the module's strings. FALSE when the
  // resource or the bitmap is missing.
  BOOL LoadToolBar(HINSTANCE module, UINT resourceId);
  ICommandItem* GetItem() { return &item_; }

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // The bar's own item: its children are the buttons' items.
  class CBarItem : public CCommandItem {
   public:
    CBarItem(CCommandToolBar* bar, ICommandHandler* handler) : CCommandItem(nullptr, nullptr, handler), bar_(bar) {}
    int GetType() override { return COMMANDTYPE_TOOLBAR; }
    int GetChildCount() override;
    ICommandItem* GetChild(int index) override;
    void SetCaption(IString* text) override;
    void GetCaption(IString* out) override;
    void SetVisible(BOOL visible) override;
    // A member of the bar: it goes with the bar.
    void Destroy(int) override {}

   private:
    CCommandToolBar* bar_;
  };

  void LoadTooltips(HINSTANCE module);

  CBarItem item_;
  ICommandHandler* handler_;
};
