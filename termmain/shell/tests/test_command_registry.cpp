/*
 * Checks the registry that gives plug-in commands their menu ids, and the tool bar that registers
 * its buttons there. Items get registry ids from 46002 upwards, while the handler sees the command
 * id the plug-in chose, so a picked menu id goes through the registry to the item and from there
 * to its handler. The registry is shared by the whole process, so the fixture destroys it around
 * each test to make the ids start afresh. The tool bar tests add string, picture and layout
 * resources under a module handle of their own.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "command_registry.h"
#include "command_toolbar.h"
#include "frame.h"
#include "gdi.h"
#include "resources.h"
#include "temp_folder.h"
#include "string_value.h"
#include "text_codec.h"

namespace {

// Fields not named here stay zero. The mask says which fields count, so a test can set a type and
// still withhold it by clearing its bit.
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
  // Constant counts, because handlers here are locals or fixture members and must not be deleted
  // by a Release.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Reserved3() override {}
  void UpdateCommandUI(ICommandItem* item) override {
    item->Enable(!disable);
    item->SetChecked(check);
  }
  // Records the plug-in's own command id, not the registry id: running 46002 in the test below
  // records 3.
  void ExecCommand(ICommandItem* item) override { executed.push_back(item->GetCommandId()); }
  bool disable = false, check = false;
  std::vector<int> executed;
};

class CommandRegistry : public ::testing::Test {
 protected:
  // Also destroyed before the test, so that a registry left by other code cannot shift the first
  // id from 46002.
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
  // An index equal to the count or below zero gives null, so callers can probe past the end.
  EXPECT_EQ(r->GetItemAt(2), nullptr);
  EXPECT_EQ(r->GetItemAt(-1), nullptr);
  EXPECT_EQ(r->FindItem(46003), r->GetItemAt(1));
  EXPECT_EQ(r->FindItem(46004), nullptr);
  root->Release();
}

TEST_F(CommandRegistry, AChildNeedsTheTypeMaskAndTheMenuType) {
  Handler h;
  ICommandItem* root = GetCommandRegistry()->GetRootItem();
  // Each of the three calls breaks one condition: a button type, a menu type whose mask bit is
  // cleared, and a separator type. None of them takes an id.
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
  // An item without a handler is still registered and takes 46003; only running it fails.
  root->AddChild(Info(COMMANDTYPE_MENU, COMMANDINFO_MASK_ALL, 4), nullptr);
  CCommandRegistry* r = GetCommandRegistry();

  CCmdUI ui;
  ui.m_nID = 46002;
  h.disable = true;
  h.check = true;
  // The registry asks the handler anew on each update, so changing the two flags between the calls
  // is enough to turn the result round.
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
  // The count is that of the menu's entries, not of the registered items: one item is registered,
  // yet the separator and the foreign entry 40000 count as well and give null as children.
  EXPECT_EQ(root->GetChildCount(), 3);
  EXPECT_EQ(root->GetChild(0), r->FindItem(46002));
  EXPECT_EQ(root->GetChild(1), nullptr) << "separator";
  EXPECT_EQ(root->GetChild(2), nullptr) << "an entry no item has";
  EXPECT_EQ(root->GetChild(3), nullptr);
  // The root lets go of the menu before it is destroyed, or it would keep a dead handle.
  r->Root().SetMenu(nullptr);
  DestroyMenu(menu);
  root->Release();
}

TEST_F(CommandRegistry, TextsAndFlagsOfAnItem) {
  CCommandItem item(nullptr, nullptr, nullptr);
  IString* caption = CreateStringValue(wp::ToCodePage(std::string(70, 'c')).c_str());
  item.SetCaption(caption);
  // Releasing the string right after the call is fine for the item, which keeps its own shortened
  // text; the 70 characters come back as 63 below.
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
  // The count starts at 0 and this call makes it 1. The first Release brings it back to 0 and the
  // second wraps it round, which does no harm to an item living on the stack.
  EXPECT_EQ(item.QueryInterface(IID_ICommandItem, &asItem), S_OK);
  EXPECT_EQ(item.Release(), 0u) << "counts, never deletes";
  EXPECT_EQ(item.Release(), ULONG(-1));
}

TEST_F(CommandRegistry, ImagesComeFromIconsBitmapsAndLists) {
  CCommandRegistry* r = GetCommandRegistry();
  CImageList source;
  source.Create(32, 32, ILC_COLOR32 | ILC_MASK, 0, 1);
  EXPECT_EQ(r->AddImageList(source.GetSafeHandle()), -1) << "an empty list";
  // 64 by 32 pixels make two 32 by 32 images, so the list goes from empty to two with one Add.
  std::vector<uint32_t> red(64 * 32, 0x00FF0000u);
  CBitmap strip;
  ASSERT_TRUE(strip.CreateBitmap(64, 32, 1, 32, red.data()));
  EXPECT_EQ(source.Add(&strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(r->AddImageList(source.GetSafeHandle()), 0);
  EXPECT_EQ(r->Images().GetImageCount(), 2);
  HICON icon = source.ExtractIcon(0);
  // AddImageList returned 0, the index of the first image it took over; with images 0 and 1
  // present the icon becomes 2.
  EXPECT_EQ(r->AddIcon(icon), 2);
  DestroyIcon(icon);
}

// A plug-in's tool bar: two buttons around a separator, their strings and
// the bar's picture, in a module of their own.
class CommandToolBar : public CommandRegistry {
 protected:
  void SetUp() override {
    CommandRegistry::SetUp();
    // The 0 between the two ids is the separator. It takes a place on the bar but no registry id.
    wp::ui::RegisterToolBar(kModule, kBar, ToolBarTemplate{16, 15, {501, 0, 502}});
    wp::ui::RegisterToolBar(kModule, kBarWithoutPicture, ToolBarTemplate{16, 15, {503}});
    wp::ui::RegisterStrings(kModule, {{501, "Opens the tool's window\nTool window"},
                                      {502, "No short text"}});
    // Longer than a tooltip's text buffer on purpose, to show where the text is cut.
    wp::ui::RegisterString(kModule, 503, "Status\n" + std::string(100, 'x'));
    // Two pictures of 16 by 15 side by side, one for each button; the separator needs none.
    QImage picture(32, 15, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const std::string path = folder_.path() + "/bar.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    wp::ui::RegisterImage(kModule, kBar, path);
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "frame"));
  }
  void TearDown() override {
    // The frame was made with new and deletes itself when its window is destroyed, so there is no
    // delete here.
    frame_->DestroyWindow();
    CommandRegistry::TearDown();
  }
  std::string Tip(CCommandToolBar& bar, UINT id, UINT flags = 0) {
    NMTTDISPINFO info{};
    info.hdr.code = TTN_NEEDTEXTA;
    info.hdr.idFrom = id;
    info.uFlags = flags;
    bar.SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info));
    return info.lpszText == info.szText ? std::string(info.szText) : std::string("<none>");
  }

  static inline const HINSTANCE kModule = reinterpret_cast<HINSTANCE>(uintptr_t(0x5150));
  static constexpr UINT kBar = 360, kBarWithoutPicture = 361;
  TempFolder folder_;
  CFrameWnd* frame_ = nullptr;
  Handler handler_;
};

TEST_F(CommandToolBar, ButtonsBecomeRegisteredItemsWithTheirShortTextsAsTooltips) {
  CCommandToolBar bar(&handler_);
  ASSERT_TRUE(bar.Create(frame_));
  ASSERT_TRUE(bar.LoadToolBar(kModule, kBar));
  ASSERT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItemID(0), 46002u);
  EXPECT_EQ(bar.GetItemID(1), 0u) << "a separator has no item";
  EXPECT_EQ(bar.GetItemID(2), 46003u);
  // The picture size plus 7 each way: 16 + 7 and 15 + 7.
  EXPECT_EQ(bar.GetButtonSize(), CSize(23, 22));
  EXPECT_EQ(bar.GetImageSize(), CSize(16, 15));
  CCommandRegistry* r = GetCommandRegistry();
  ASSERT_EQ(r->GetCount(), 2);

  ICommandItem* item = bar.GetItem();
  EXPECT_EQ(item->GetType(), COMMANDTYPE_TOOLBAR);
  EXPECT_EQ(item->GetChildCount(), 3);
  EXPECT_EQ(item->GetChild(1), nullptr);
  EXPECT_EQ(item->GetChild(3), nullptr);
  ICommandItem* first = item->GetChild(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetCommandId(), 501) << "the button's own id";
  EXPECT_EQ(first->GetType(), COMMANDTYPE_BUTTON);
  EXPECT_EQ(first->GetParent(), item);
  EXPECT_EQ(first->GetHandler(), &handler_);
  auto* button = dynamic_cast<CCommandItem*>(first);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Info().mask, 0xC00001FFu);
  EXPECT_EQ(button->Info().flags, 0xC8);

  IString* text = CreateStringValue(nullptr);
  first->GetTooltip(text);
  EXPECT_EQ(wp::FromCodePage(text->GetString()), "Tool window");
  item->GetChild(2)->GetTooltip(text);
  EXPECT_EQ(std::string(text->GetString()), "") << "no line feed, no tooltip";

  EXPECT_EQ(Tip(bar, 46002), "Tool window");
  EXPECT_EQ(Tip(bar, 46002, TTF_IDISHWND), "<none>") << "an id that is a window is not a button";

  // The bar's caption is its window's text.
  IString* caption = CreateStringValue(wp::ToCodePage("插件工具").c_str());
  item->SetCaption(caption);
  caption->Release();
  CString window;
  // The window text equals the literal as it stands, while the item hands its caption out in the
  // code page and needs FromCodePage.
  bar.GetWindowText(window);
  EXPECT_EQ(std::string(window.GetString()), "插件工具");
  item->GetCaption(text);
  EXPECT_EQ(wp::FromCodePage(text->GetString()), "插件工具");
  text->Release();

  // A button's command reaches the handler through the registry.
  EXPECT_TRUE(r->ExecuteCommand(46003));
  // 46003 is the second button, so the handler gets that button's own id.
  EXPECT_EQ(handler_.executed, std::vector<int>{502});
}

TEST_F(CommandToolBar, AMissingPictureFailsButKeepsTheButtonsAndTooltips) {
  CCommandToolBar bar(&handler_);
  ASSERT_TRUE(bar.Create(frame_));
  // The result covers the picture as well, so false does not mean an empty bar: the button is
  // registered and answers for its tooltip.
  EXPECT_FALSE(bar.LoadToolBar(kModule, kBarWithoutPicture));
  ASSERT_EQ(bar.GetCount(), 1);
  EXPECT_EQ(Tip(bar, bar.GetItemID(0)), std::string(79, 'x')) << "at most 79 characters";

  CCommandToolBar none(&handler_);
  ASSERT_TRUE(none.Create(frame_));
  // The first bar's button is already registered, so the count is compared with its earlier value,
  // not with zero.
  const int before = GetCommandRegistry()->GetCount();
  EXPECT_FALSE(none.LoadToolBar(kModule, 999));
  EXPECT_EQ(GetCommandRegistry()->GetCount(), before);
}

}  // namespace
