#include <gtest/gtest.h>

#include "command_registry.h"
#include "gdi.h"
#include "string_value.h"
#include "text_codec.h"

namespace {

CommandItemInfo Info(uint16_t type, uint32_t mask = COMMANDINFO_MASK_ALL, int commandId = 0) {
  CommandItemInfo info{};
  info.mask = mask;
  info.type = type;
  info.commandId = commandId;
  return info;
}

// A handler that disables or checks the items it is asked about and
// counts what it runs.
struct Handler : ICommandHandler {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Reserved3() override {}
  void UpdateCommandUI(ICommandItem* item) override {
    item->Enable(!disable);
    item->SetChecked(check);
  }
  void ExecCommand(ICommandItem* item) override { executed.push_back(item->GetCommandId()); }
  bool disable = false, check = false;
  std::vector<int> executed;
};

class CommandRegistry : public ::testing::Test {
 protected:
  void SetUp() override { DestroyCommandRegistry(); }
  void TearDown() override { DestroyCommandRegistry(); }
};

TEST_F(CommandRegistry, ChildrenOfTheRootGetIds46002Upwards) {
  Handler h;
  ICommandItem* root = GetCommandRegistry()->GetRootItem();
  EXPECT_EQ(root->AddChild(Info(COMMANDTYPE_MENU, COMMANDINFO_MASK_ALL, 7), &h), 0);
  EXPECT_EQ(root->AddChild(Info(COMMANDTYPE_MENU, COMMANDINFO_MASK_ALL, 8), &h), 0);
  CCommandRegistry* r = GetCommandRegistry();
  ASSERT_EQ(r->GetCount(), 2);
  EXPECT_EQ(r->GetItemAt(0)->RegistryId(), 46002);
  EXPECT_EQ(r->GetItemAt(1)->RegistryId(), 46003);
  EXPECT_EQ(r->GetItemAt(0)->GetCommandId(), 7);
  EXPECT_EQ(r->GetItemAt(0)->GetParent(), root);
  EXPECT_EQ(r->GetItemAt(2), nullptr);
  EXPECT_EQ(r->GetItemAt(-1), nullptr);
  EXPECT_EQ(r->FindItem(46003), r->GetItemAt(1));
  EXPECT_EQ(r->FindItem(46004), nullptr);
  root->Release();
}

TEST_F(CommandRegistry, AChildNeedsTheTypeMaskAndTheMenuType) {
  Handler h;
  ICommandItem* root = GetCommandRegistry()->GetRootItem();
  root->AddChild(Info(COMMANDTYPE_BUTTON), &h);
  root->AddChild(Info(COMMANDTYPE_MENU, COMMANDINFO_MASK_ALL & ~COMMANDINFO_MASK_TYPE), &h);
  root->AddChild(Info(COMMANDTYPE_SEPARATOR), &h);
  EXPECT_EQ(GetCommandRegistry()->GetCount(), 0);
  root->Release();
}

TEST_F(CommandRegistry, TheHandlerUpdatesAndRunsItsItems) {
  Handler h;
  ICommandItem* root = GetCommandRegistry()->GetRootItem();
  root->AddChild(Info(COMMANDTYPE_MENU, COMMANDINFO_MASK_ALL, 3), &h);
  root->AddChild(Info(COMMANDTYPE_MENU, COMMANDINFO_MASK_ALL, 4), nullptr);
  CCommandRegistry* r = GetCommandRegistry();

  CCmdUI ui;
  ui.m_nID = 46002;
  h.disable = true;
  h.check = true;
  r->UpdateCommandUI(&ui);
  EXPECT_FALSE(ui.enabled) << "a disabled item greys its entry";
  EXPECT_EQ(ui.checked, 1);
  h.disable = false;
  h.check = false;
  r->UpdateCommandUI(&ui);
  EXPECT_TRUE(ui.enabled);
  EXPECT_EQ(ui.checked, 0);

  EXPECT_TRUE(r->ExecuteCommand(46002));
  EXPECT_EQ(h.executed, std::vector<int>{3});
  EXPECT_FALSE(r->ExecuteCommand(46003)) << "no handler";
  EXPECT_FALSE(r->ExecuteCommand(46100)) << "no item";
  CCmdUI unknown;
  unknown.m_nID = 46100;
  r->UpdateCommandUI(&unknown);
  EXPECT_TRUE(unknown.enabled);
  root->Release();
}

TEST_F(CommandRegistry, AMenuItemsChildrenAreTheItemsOfItsEntries) {
  Handler h;
  ICommandItem* root = GetCommandRegistry()->GetRootItem();
  root->AddChild(Info(COMMANDTYPE_MENU, COMMANDINFO_MASK_ALL, 1), &h);
  CCommandRegistry* r = GetCommandRegistry();
  EXPECT_EQ(root->GetChildCount(), 0) << "no menu yet";
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 46002, "plug-in");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, 40000, "not an item");
  r->Root().SetMenu(menu);
  EXPECT_EQ(root->GetChildCount(), 3);
  EXPECT_EQ(root->GetChild(0), r->FindItem(46002));
  EXPECT_EQ(root->GetChild(1), nullptr) << "separator";
  EXPECT_EQ(root->GetChild(2), nullptr) << "an entry no item has";
  EXPECT_EQ(root->GetChild(3), nullptr);
  r->Root().SetMenu(nullptr);
  DestroyMenu(menu);
  root->Release();
}

TEST_F(CommandRegistry, TextsAndFlagsOfAnItem) {
  CCommandItem item(nullptr, nullptr, nullptr);
  IString* caption = CreateStringValue(wp::ToCodePage(std::string(70, 'c')).c_str());
  item.SetCaption(caption);
  caption->Release();
  IString* out = CreateStringValue(nullptr);
  item.GetCaption(out);
  EXPECT_EQ(std::string(out->GetString()), std::string(63, 'c')) << "64 units with the terminator";
  IString* tip = CreateStringValue(wp::ToCodePage("提示").c_str());
  item.SetTooltip(tip);
  tip->Release();
  item.GetTooltip(out);
  EXPECT_EQ(wp::FromCodePage(out->GetString()), "提示");
  out->Release();

  EXPECT_TRUE(item.IsEnabled());
  item.Enable(FALSE);
  EXPECT_FALSE(item.IsEnabled());
  item.SetChecked(TRUE);
  EXPECT_TRUE(item.IsChecked());
  item.SetVisible(TRUE);
  EXPECT_TRUE(item.IsVisible());
  EXPECT_EQ(item.Info().flags, COMMANDFLAG_DISABLED | COMMANDFLAG_CHECKED | COMMANDFLAG_VISIBLE);
  short x = 0, y = 0;
  EXPECT_EQ(item.SetPosition(3, -4), 0);
  item.GetPosition(&x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, -4);
  void* asItem = nullptr;
  EXPECT_EQ(item.QueryInterface(IID_ICommandItem, &asItem), S_OK);
  EXPECT_EQ(item.Release(), 0u) << "counts, never deletes";
  EXPECT_EQ(item.Release(), ULONG(-1));
}

TEST_F(CommandRegistry, ImagesComeFromIconsBitmapsAndLists) {
  CCommandRegistry* r = GetCommandRegistry();
  CImageList source;
  source.Create(32, 32, ILC_COLOR32 | ILC_MASK, 0, 1);
  EXPECT_EQ(r->AddImageList(source.GetSafeHandle()), -1) << "an empty list";
  std::vector<uint32_t> red(64 * 32, 0x00FF0000u);
  CBitmap strip;
  ASSERT_TRUE(strip.CreateBitmap(64, 32, 1, 32, red.data()));
  EXPECT_EQ(source.Add(&strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(r->AddImageList(source.GetSafeHandle()), 0);
  EXPECT_EQ(r->Images().GetImageCount(), 2);
  HICON icon = source.ExtractIcon(0);
  EXPECT_EQ(r->AddIcon(icon), 2);
  DestroyIcon(icon);
}

}  // namespace
