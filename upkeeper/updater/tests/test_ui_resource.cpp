// The resource service's look-ups: by language, through the language
// library first, the other Chinese language converted, the neutral one
// last; the template cache; menus, icons and fonts; and the texts of the
// session library read from worker threads.
#include <atomic>
#include <thread>
#include <vector>

#include "commctrl.h"
#include "dc.h"
#include "menu.h"
#include "message_box_log.h"
#include "updater_resource_ids.h"
#include "ui_test_util.h"
#include "updater_test_util.h"

namespace {

// Registers a dialog, a string, a menu and an icon under the program's module, asks the resource
// service for them and for the program's own resources, and compares texts, record fields, pixels
// and fonts with what the user's language calls for. Most of these resources exist in one language
// only, which forces the look-up onto its fall-back paths. Tests whose result depends on the
// language name it with REQUIRE_USER_LANGUAGE, so one locale alone does not cover them all.
// ResourceService(true) brings in the language library, whose entries overlap some of the
// program's.
constexpr UINT kOnlySimplifiedDialog = 60100;
constexpr UINT kOnlyNeutralString = 60200;
constexpr UINT kOnlySimplifiedMenu = 60300;
// The language library registers an icon under the same number, so its colour tells which module
// answered.
constexpr UINT kIcon = 200;

void RegisterTestResources() {
  DialogTemplate layout;
  layout.caption = "升级工具";
  layout.cx = 120;
  layout.cy = 60;
  layout.fontFace = "宋体";
  layout.items = {{"Static", "简体中文", -1, 5, 5, 100, 10, 0},
                  {"ComboBox", "", 1048, 5, 20, 60, 40, CBS_DROPDOWNLIST}};
  wp::ui::RegisterDialog(Program(), kOnlySimplifiedDialog, layout, LANG_ID_SIMPLIFIED_CHINESE);
  // Both records carry the same text, so a difference after conversion can come from the message
  // number alone.
  wp::ui::RegisterDialogInit(Program(), kOnlySimplifiedDialog,
                             {{1048, CB_ADDSTRING, "服务器"}, {1048, 0x0404, "服务器"}}, LANG_ID_SIMPLIFIED_CHINESE);
  // Language 0 is the neutral one, so no Chinese entry exists for this string whatever the user's
  // language is.
  wp::ui::RegisterString(Program(), kOnlyNeutralString, "neutral", 0);
  // The checked and grayed states are there to be lost: a test below expects the built menu to
  // have neither.
  wp::ui::RegisterMenu(Program(), kOnlySimplifiedMenu,
                       {{"文件", 0, MF_POPUP, {{"打开服务器", 101, MF_CHECKED}, {"", 0}, {"退出", 102, MF_GRAYED}}}},
                       LANG_ID_SIMPLIFIED_CHINESE);
  wp::ui::RegisterImage(Program(), kIcon, QUILL_TEST_DATA "/module_icon.png");
}

class UiResource : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestResources(); }
};

std::string Text(IUIResource& r, UINT id) {
  std::string s = "<none>";
  r.GetString(s, Program(), id);
  return s;
}

// Draws the icon on a white 16 by 16 bitmap and reads the pixel at (8, 8), so the icons are told
// apart by the one colour in their middle.
COLORREF IconColour(HICON icon) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateBitmap(16, 16, 1, 32, nullptr);
  CBitmap* old = dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, 16, 16, RGB(255, 255, 255));
  dc.DrawIcon(0, 0, icon);
  COLORREF c = dc.GetPixel(8, 8);
  // The bitmap is declared after dc and so destroyed before it, and GDI does not delete a bitmap
  // that is still selected into a device context.
  dc.SelectObject(old);
  return c;
}

// Goes by position because a popup such as 文件 has no command id to look it up by.
std::string MenuText(HMENU menu, int position) {
  CString text;
  CMenu::FromHandle(menu)->GetMenuString(UINT(position), text, MF_BYPOSITION);
  return text.GetString();
}

TEST_F(UiResource, WithoutALanguageLibraryTheModuleAnswersInTheUsersLanguage) {
  REQUIRE_USER_LANGUAGE(LANG_ID_SIMPLIFIED_CHINESE);
  ResourceService service;
  EXPECT_EQ(service->GetUiModule(Program()), nullptr);
  EXPECT_EQ(service->GetUiModule(Program()), nullptr) << "a missing library is not looked for again";
  EXPECT_EQ(service->GetUiModule(nullptr), nullptr);
  EXPECT_EQ(Text(*service, IDS_SUGGESTED_UPDATE_SERVER), "建议升级服务器");
  EXPECT_EQ(Text(*service, IDS_WAIT_FOR_SERVER), "正在等待服务器应答...请稍候");
  const UITemplateRecord* record = service->GetDialogTemplate(Program(), IDD_UPDATE_PASSWORD, TRUE);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->module, Program());
  EXPECT_EQ(record->data->caption, "密码错误，请重新输入密码");
  EXPECT_EQ(IconColour(service->LoadIconById(Program(), kIcon)), RGB(200, 0, 0));
}

TEST_F(UiResource, TheLanguageLibraryComesFirstAndTheModuleFillsIn) {
  REQUIRE_USER_LANGUAGE(LANG_ID_SIMPLIFIED_CHINESE);
  // With true the service finds a language library, where the service of the test above had none.
  ResourceService service(true);
  HINSTANCE library = service->GetUiModule(Program());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(service->GetUiModule(library), library) << "the library of a library is itself";
  EXPECT_EQ(Text(*service, IDS_SUGGESTED_UPDATE_SERVER), "语言库的升级服务器");
  EXPECT_EQ(Text(*service, 7001), "只在语言库里");
  // The library has no entry for this id, so the text comes from the program's own string table.
  EXPECT_EQ(Text(*service, IDS_SPARE_UPDATE_SERVER), "备用升级服务器");
  const UITemplateRecord* record = service->GetDialogTemplate(Program(), IDD_UPDATE_PASSWORD, FALSE);
  ASSERT_NE(record, nullptr);
  // The record keeps apart where the layout was found, the library, and which module was asked
  // for, the program. IDD_UPDATE_SERVER, checked further down, is not in the library, so there the
  // found module is the program.
  EXPECT_EQ(record->module, library);
  EXPECT_EQ(record->keyModule, Program());
  EXPECT_EQ(record->data->caption, "语言库的密码框");
  EXPECT_EQ(service->GetDialogTemplate(Program(), IDD_UPDATE_SERVER, FALSE)->module, Program());
  EXPECT_EQ(IconColour(service->LoadIconById(Program(), kIcon)), RGB(0, 0, 200)) << "the library's icon";
  // Neither module has an icon of this number, and the answer is null rather than some default
  // icon.
  EXPECT_EQ(service->LoadIconById(Program(), kIcon + 1), nullptr);
}

TEST_F(UiResource, AStringOnlyInTheNeutralLanguageIsFoundAndAMissingOneLeavesTheOutputAlone) {
  ResourceService service;
  EXPECT_EQ(Text(*service, kOnlyNeutralString), "neutral");
  std::string out = "kept";
  EXPECT_FALSE(service->GetString(out, Program(), 65000));
  EXPECT_EQ(out, "kept");
  char buffer[8] = "kept";
  EXPECT_EQ(service->LoadStringBuffer(Program(), 65000, buffer, sizeof buffer), 0);
}

TEST_F(UiResource, StringSizesAreTheBytesHandedOutAndATextThatDoesNotFitIsNotGiven) {
  REQUIRE_USER_LANGUAGE(LANG_ID_SIMPLIFIED_CHINESE);
  ResourceService service;
  const std::string text = "请输入密码";  // five characters, fifteen bytes
  // A null buffer asks for the size needed: 15 bytes of text and a terminator make 16. The call
  // that copies the text returns the same 16.
  EXPECT_EQ(service->LoadStringBuffer(Program(), IDS_INPUT_PASSWORD, nullptr, 0), int(text.size()) + 1);
  std::vector<char> fits(text.size() + 1);
  EXPECT_EQ(service->LoadStringBuffer(Program(), IDS_INPUT_PASSWORD, fits.data(), int(fits.size())),
            int(text.size()) + 1);
  EXPECT_EQ(std::string(fits.data()), text);
  // One byte short: 15 where 16 are needed. The result is 0, unlike the number formats, which
  // shorten their text to whole characters.
  std::vector<char> shortBuffer(text.size(), 'x');
  EXPECT_EQ(service->LoadStringBuffer(Program(), IDS_INPUT_PASSWORD, shortBuffer.data(), int(shortBuffer.size())), 0);
}

TEST_F(UiResource, TheServiceAnswersToItsThreeInterfaceIds) {
  ResourceService service;
  struct Case {
    int id;
    bool answers;
  };
  for (Case c : {Case{0, true}, Case{3, true}, Case{45, true}, Case{1, false}, Case{2, false}, Case{44, false},
                 Case{-1, false}})
    EXPECT_EQ(service->QueryInterface(c.id), c.answers ? &*service : nullptr) << c.id;
  // While a ResourceService exists, GetUIResource hands out the same object.
  EXPECT_EQ(GetUIResource(), &*service);
}

TEST_F(UiResource, TemplateRecordsAreKeptPerModuleIdAndCopyFlag) {
  ResourceService service;
  const UITemplateRecord* copied = service->GetDialogTemplate(Program(), IDD_UPDATE_PROXY, TRUE);
  const UITemplateRecord* shared = service->GetDialogTemplate(Program(), IDD_UPDATE_PROXY, FALSE);
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(shared, nullptr);
  EXPECT_NE(copied, shared);
  // The pointers have to match, not just the contents: the second request is answered with the
  // record that the first one made.
  EXPECT_EQ(service->GetDialogTemplate(Program(), IDD_UPDATE_PROXY, TRUE), copied);
  EXPECT_EQ(service->GetDialogTemplate(Program(), IDD_UPDATE_PROXY, FALSE), shared);
  if (GetUserDefaultLangID() == LANG_ID_SIMPLIFIED_CHINESE) {
    EXPECT_EQ(copied->flags, UITemplateRecord::kCopyAsked | UITemplateRecord::kOwnData | UITemplateRecord::kOwnInitData);
    EXPECT_EQ(shared->flags, 0u);
    // Without the copy flag the record points straight at the registered layout, so a change made
    // through it would reach every other user of that layout.
    EXPECT_EQ(shared->data, wp::ui::FindDialogIn(Program(), LANG_ID_SIMPLIFIED_CHINESE, IDD_UPDATE_PROXY));
  }
  // A Chinese user's layout is a copy under the copy flag; another user gets
  // the plain one without a copy.
  if (GetUserDefaultLangID() == LANG_ID_SIMPLIFIED_CHINESE || GetUserDefaultLangID() == LANG_ID_TRADITIONAL_CHINESE)
    EXPECT_NE(copied->data, shared->data);
  else
    EXPECT_EQ(copied->data, shared->data);
  ASSERT_NE(copied->initData, nullptr);
  // The size is asserted first because the next line reads element 0.
  ASSERT_EQ(copied->initData->size(), 4u);
  EXPECT_EQ((*copied->initData)[0].text, "22223");
  EXPECT_EQ(service->GetDialogTemplate(Program(), 65001, FALSE), nullptr);
}

TEST_F(UiResource, AMenuOfTheUsersLanguageIsBuiltWithoutItsItemStates) {
  REQUIRE_USER_LANGUAGE(LANG_ID_SIMPLIFIED_CHINESE);
  ResourceService service;
  HMENU menu = service->LoadMenu(Program(), MAKEINTRESOURCE(kOnlySimplifiedMenu));
  ASSERT_NE(menu, nullptr);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(MenuText(menu, 0), "文件");
  // The entry with an empty text and id 0 counts as well, which makes three items with the two
  // commands.
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuState(file, 101, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), 0u);
  EXPECT_EQ(GetMenuState(file, 102, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), 0u);
  // The loaded menu is the caller's to destroy, and its popup goes with it.
  DestroyMenu(menu);
}

TEST_F(UiResource, FontsAndCharsetFollowTheUsersLanguage) {
  REQUIRE_USER_LANGUAGE(LANG_ID_SIMPLIFIED_CHINESE);
  ResourceService service;
  EXPECT_EQ(service->GetCharset(), 134);
  EXPECT_FALSE(service->IsTraditional());
  EXPECT_EQ(service->GetLanguageId(), LANG_ID_SIMPLIFIED_CHINESE);
  const char* faces[] = {"宋体", "楷体", "隶书", "@宋体", "黑体", "Arial"};
  for (int kind = 0; kind < 6; ++kind) EXPECT_STREQ(service->GetFontName(kind), faces[kind]) << kind;
  LOGFONT normal{}, copy{};
  ASSERT_GT(GetObject(service->GetFont(), sizeof normal, &normal), 0);
  EXPECT_EQ(normal.lfCharSet, 134);
  HFONT own = service->CreateFontCopy();
  // This has to stop the test: if both handles were the same, the DeleteObject below would delete
  // the service's own font, which the windows further down still need.
  ASSERT_NE(own, service->GetFont());
  ASSERT_GT(GetObject(own, sizeof copy, &copy), 0);
  EXPECT_EQ(std::string(copy.lfFaceName), std::string(normal.lfFaceName));
  EXPECT_EQ(copy.lfHeight, normal.lfHeight);
  DeleteObject(own);
  // Every window under the one given takes the normal font.
  uitest::Host host;
  ASSERT_TRUE(host.Make());
  CWnd child, grandChild;
  ASSERT_TRUE(child.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 50, 50), &host, 1));
  // Its parent is child and not host, so ApplyFont passes only if it reaches beyond the direct
  // children.
  ASSERT_TRUE(grandChild.CreateEx(0, "Static", "字", WS_CHILD, CRect(0, 0, 20, 20), &child, 2));
  service->ApplyFont(host.m_hWnd);
  EXPECT_EQ(HFONT(grandChild.SendMessage(WM_GETFONT)), service->GetFont());
  EXPECT_EQ(HFONT(host.SendMessage(WM_GETFONT)), service->GetFont());
}

TEST_F(UiResource, DatesUseTheFormatsOfTheStringTable) {
  ResourceService service;
  std::string s;
  // No language is required here, since 年, 月 and 日 are written alike in both scripts.
  service->FormatDate(s, 2024, 1, 2);
  EXPECT_EQ(s, "2024年01月02日");
  // The packed value is year * 10000 + month * 100 + day, so 20231231 splits into 2023, 12 and 31.
  service->FormatDateValue(s, 20231231);
  EXPECT_EQ(s, "2023年12月31日");
  service->FormatYearMonth(s, 2024, 3);
  EXPECT_EQ(s, "2024年03月");
  // The day in the packed value, 15, is dropped.
  service->FormatYearMonthValue(s, 20240315);
  EXPECT_EQ(s, "2024年03月");
  service->FormatMonthDay(s, 3, 5);
  EXPECT_EQ(s, "03月05日");
}

TEST_F(UiResource, WorkerThreadsReadTheSessionTextsWhileTheWindowThreadAsksForLayouts) {
  ResourceService service;
  // The workers only count their failures, and the total is checked once on the main thread.
  std::atomic<int> wrong{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        std::string s;
        // The remainder walks through the ids 20000 to 20012, so the threads read different texts
        // at the same moment.
        if (!service->GetString(s, Program(), 20000 + UINT(round % 13)) || s.empty()) ++wrong;
        if (!service->GetString(s, Program(), IDS_WAIT_FOR_SERVER)) ++wrong;
        else if (s.find("请稍候") == std::string::npos && s.find("請稍候") == std::string::npos) ++wrong;
      }
    });
  // Layouts are asked for on this thread alone, and round % 2 alternates the copy flag, so both
  // kinds of record are requested while the workers read.
  for (int round = 0; round < 200; ++round)
    if (!service->GetDialogTemplate(Program(), IDD_UPDATE_SERVER, round % 2)) ++wrong;
  // The workers use service and wrong by reference, so they must have ended before wrong is read
  // and before either goes out of scope.
  for (auto& w : workers) w.join();
  EXPECT_EQ(wrong, 0);
}

// ---- a Traditional Chinese user (the test command runs these as zh_TW) ----

TEST(TraditionalUser, GetsSimplifiedOnlyDialogsConvertedOnce) {
  REQUIRE_USER_LANGUAGE(LANG_ID_TRADITIONAL_CHINESE);
  // No fixture does this here, so the test registers the resources itself.
  RegisterTestResources();
  ResourceService service;
  // The two copy flags have separate records, and both must hold converted text, even the one
  // requested without a copy.
  for (BOOL copy : {TRUE, FALSE}) {
    const UITemplateRecord* record = service->GetDialogTemplate(Program(), kOnlySimplifiedDialog, copy);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->data->caption, "升級工具");
    EXPECT_EQ(record->data->items[0].text, "簡體中文");
    EXPECT_EQ(record->data->fontFace, "宋体") << "the font's name stays";
    ASSERT_NE(record->initData, nullptr);
    EXPECT_EQ((*record->initData)[0].text, "服務器");
    EXPECT_EQ((*record->initData)[1].text, "服务器") << "not a text message";
    // The same pointer comes back, so the second request does not convert the layout again.
    EXPECT_EQ(service->GetDialogTemplate(Program(), kOnlySimplifiedDialog, copy), record);
  }
  // The conversion must work on a copy: the registered layout stays Simplified for later look-ups.
  EXPECT_EQ(wp::ui::FindDialogIn(Program(), LANG_ID_SIMPLIFIED_CHINESE, kOnlySimplifiedDialog)->caption, "升级工具");
}

TEST(TraditionalUser, GetsSimplifiedStringsAndMenusConvertedAndNeutralOnesAsTheyAre) {
  REQUIRE_USER_LANGUAGE(LANG_ID_TRADITIONAL_CHINESE);
  RegisterTestResources();
  ResourceService service;
  EXPECT_EQ(Text(*service, IDS_SUGGESTED_UPDATE_SERVER), "建議升級服務器");
  EXPECT_EQ(Text(*service, kOnlyNeutralString), "neutral");
  // The size is that of the converted text: seven characters of three bytes and a terminator make
  // 22.
  EXPECT_EQ(service->LoadStringBuffer(Program(), IDS_SUGGESTED_UPDATE_SERVER, nullptr, 0),
            int(std::string("建議升級服務器").size()) + 1);
  HMENU menu = service->LoadMenu(Program(), MAKEINTRESOURCE(kOnlySimplifiedMenu));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MenuText(menu, 0), "文件");
  // 文件 is the same in both scripts, so this item inside the popup is the one that shows the
  // conversion reaching submenus.
  EXPECT_EQ(MenuText(GetSubMenu(menu, 0), 0), "打開服務器");
  DestroyMenu(menu);
  EXPECT_EQ(service->GetCharset(), 136);
  EXPECT_TRUE(service->IsTraditional());
  EXPECT_STREQ(service->GetFontName(0), "PMingLiU");
  EXPECT_STREQ(service->GetFontName(1), "DFKai-SB");
  std::string s;
  // The first argument names the script of the input, 0 for Simplified and 1 for Traditional; this
  // user's conversion applies to 0 alone.
  service->ConvertText(0, "简体中文", s);
  EXPECT_EQ(s, "簡體中文");
  service->ConvertText(1, "简体中文", s);
  EXPECT_EQ(s, "简体中文") << "Traditional text is left to a Traditional user";
  service->ConvertText(0, "个A体,中文", s);
  EXPECT_EQ(s, "個A體,中文") << "characters next to plain letters too";
  s = "升级工具";
  // Input and output are the same string here, so the input must not be cleared before it has been
  // read.
  service->ConvertText(0, s, s);
  EXPECT_EQ(s, "升級工具") << "in place";
  MessageBoxLog boxes;
  // The text is a literal, not a string table entry, and is still converted before it is shown.
  service->MessageBox(FALSE, "请输入密码", MB_OK, 0);
  EXPECT_EQ(boxes.Last(), "請輸入密碼");
}

}  // namespace
