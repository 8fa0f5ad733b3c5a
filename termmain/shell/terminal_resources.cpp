/*
 * Fills the wp::ui resource tables from data compiled in here: menus, strings, tool-bar layouts,
 * pictures, one accelerator and cursors, under a null first argument throughout.
 * RegisterTerminalResources is the entry; it runs the string and menu helpers of the unnamed
 * namespace, then walks TerminalToolBars() for the bars. The command id ties the tables together,
 * since one number may stand in several menus, in the string table and in the accelerator table.
 * LoadStringText reads strings back, so registration has to come before the first lookup that
 * expects a text.
 */
#include "terminal_resources.h"

#include "frame.h"
#include "resources.h"
#include "terminal_ids.h"

namespace {

using wp::ui::RegisterMenu;
using M = MenuItemTemplate;

// Shares id 0 with the items Popup makes; the missing MF_POPUP flag is what tells the two apart.
M Sep() { return M("", 0); }
// Children are built before their parent, so nested calls form the tree from the inside out. The
// list is taken by value and moved into the item.
M Popup(const char* text, std::vector<M> items) { return M(text, 0, MF_POPUP, std::move(items)); }

// Builds a new tree on each call. It is registered under two resource ids, so an edit here reaches
// both. Text after a tab, as in "自选股\tF6", only shows the key; the binding itself is in the
// accelerator table, and the two have to be changed together.
std::vector<M> MainMenu() {
  // Ids are plain numbers repeated by hand. For example 32826 (日线) stands here under 周期, in
  // IDR_MENU_PERIOD, in the K-line context menu and in the string table, so renumbering a command
  // means changing every place at once.
  return {
      Popup("系统(&S)",
            {M("连接服务器", 34585), M("脱机重连", 34746), M("断开服务器", 34586), Sep(), M("下载历史数据", 32901),
             Sep(), M("修改密码...", 34770), M("开通密码保护...", 34942), M("忘记密码...", 34943), Sep(),
             M("保存状态", 34894), M("读取状态", 34895), Sep(), M("自动升级", 32945), M("快速升级", 34945), Sep(),
             M("退出(&X)", ID_APP_EXIT)}),
      Popup("报价(&Q)",
            {M("所有股票", 32831), M("沪深A股", 34629), M("上证A股", 32937), M("上证B股", 34635), M("深证A股", 32939),
             M("深证B股", 32940), M("上证债券", 32941), M("深证债券", 32942), M("中小企业", 34645), M("沪深权证", 34646),
             M("基金行情", 34595), M("指数列表", 32836), Sep(), M("自选股\tF6", 34521),
             Popup("分组", {M("", 33260)}), Popup("板块", {M("", 33261)}), M("新建组", 34773), Sep(),
             Popup("涨幅排名", {M("上证A股", 34545), M("上证B股", 34546), M("深证A股", 34547), M("深证B股", 34548),
                                M("上证债券", 34549), M("深证债券", 34550), M("沪深A股", 34905)}),
             Popup("综合排名", {M("上证A股", 34525), M("上证B股", 34526), M("深证A股", 34528), M("深证B股", 34529),
                                M("上证债券", 34527), M("深证债券", 34530), M("沪深A股", 34907)})}),
      Popup("分析(&A)",
            {M("分时行情图", 32784), M("技术分析图", 32786), M("综合排名图", 32785), M("基本资料", 32787),
             M("动态选股", 34713), M("行业分析", 34714), Sep(),
             Popup("周期", {M("一分钟线", 34903), M("五分钟线", 32851), M("十五分钟线", 32852), M("三十分钟线", 32853),
                            M("六十分钟线", 32854), M("日线", 32826), M("周线", 32849), M("月线", 32850)}),
             Popup("多股同列", {M("一只股票", 34557), M("两只股票", 34558), M("四只股票", 34559), M("六只股票", 34560),
                                M("九只股票", 34561)}),
             Popup("主图指标", {M("", 33275)}), Popup("趋势指标", {M("", 33276)}), Popup("能量指标", {M("", 33277)}),
             Popup("量价指标", {M("", 34717)}), Popup("摆动指标", {M("", 33278)}), Popup("其它指标", {M("", 33279)}),
             Popup("布林指标", {M("", 34514)}), M("技术指标参数", 32870), Sep(), M("锁定K线", 34712),
             M("画线工具", 34748), Sep(), M("分时重放", 34892), M("行情重放", 34893)}),
      Popup("资讯(&I)",
            {M("首页", 34915), M("F10资讯", 34588), M("本站资讯信息", 34565), M("主力内参", 34916), Sep(),
             M("证券之星", 34281), M("搜狐行情", 34285), M("新浪行情", 34286), M("网易行情", 34287), Sep(),
             M("上海证券交易所", 34566), M("深圳证券交易所", 34567), M("香港交易所", 34568), M("证券时报", 34572),
             M("上海证券报", 34573), M("中国证券报", 34574), Sep(), M("我的信息", 34917), M("推荐好友", 34918),
             M("顶级分析师荐股", 34919), M("混庄罗盘测股", 34920), M("视频解盘", 34921)}),
      Popup("工具(&T)",
            {M("设置列表", 32943), M("颜色设定", 32800), M("股票列表字体", 34308), M("基本资料字体", 34309),
             M("指标排序计算", 34912), Sep(), M("记事本", 32845), M("计算器", 32825), Sep(),
             Popup("决策工具", {M("停板风向标", 34896), M("化龙池", 34897), M("市场全景图", 34901),
                                M("资金行为分析", 34913), M("板块轮值表", 34885), M("资金决策", 34930),
                                M("技术决策", 34931), M("信息决策", 34932)}),
             Popup("插件", {M("", 46000)})}),
      Popup("查看(&V)",
            {M("菜单条", ID_BAR_MENU), M("常用工具条", ID_BAR_MAIN), M("视图选择工具条", ID_BAR_VIEW),
             M("周期选择工具条", ID_BAR_PERIOD), M("股票选择工具条", ID_BAR_STOCK),
             M("常用工具栏文字标签", 34516), Sep(), M("全屏显示", 32865), M("传统风格", 34632),
             M("普通风格", 34633)}),
      Popup("帮助(&H)", {M("帮助...", 57670), M("新功能说明", 34612), Sep(), M("售后服务系统", 34908),
                         M("软件定位", 34910), Sep(), M("关于(&A)...", ID_APP_ABOUT)}),
  };
}

// Menus whose first pop-up a button or a view opens.
void RegisterPopups() {
  // Like the other menus in this function, this one has a single top-level item, and its commands
  // sit one level down. A command added beside that pop-up instead of inside it would not be part
  // of what opens.
  RegisterMenu(nullptr, IDR_MENU_SETTING,
               {Popup("Setting", {M("设置列表", 32943), M("颜色设定", 32800), M("技术指标参数", 32870),
                                  M("股票列表字体", 34308)})});
  // A command may have another label here: 32831 reads 股票列表 in this menu and 所有股票 in the main
  // menu.
  RegisterMenu(nullptr, IDR_MENU_VIEW,
               {Popup("View", {M("分时行情图", 32784), M("技术分析图", 32786), M("综合排名图", 32785),
                               M("基本资料", 32787), M("股票列表", 32831), M("首页", 34915)})});
  // These four ids each sit in a pop-up of their own in the main menu (主图指标, 趋势指标, 能量指标, 量价指标);
  // here they share one level, parted by separators.
  RegisterMenu(nullptr, IDR_MENU_TECH,
               {Popup("Tech", {M("", 33275), Sep(), M("", 33276), Sep(), M("", 33277), Sep(), M("", 34717)})});
  // The same eight periods in the same order as 周期 in the main menu. The K-line context menu lists
  // them in another order and adds four items.
  RegisterMenu(nullptr, IDR_MENU_PERIOD,
               {Popup("Period", {M("一分钟线", 34903), M("五分钟线", 32851), M("十五分钟线", 32852),
                                 M("三十分钟线", 32853), M("六十分钟线", 32854), M("日线", 32826), M("周线", 32849),
                                 M("月线", 32850)})});
  // The ids do not follow the order of the labels: 上证债券 is 34527 but comes after 34529, so an id
  // cannot be worked out from an item's position.
  RegisterMenu(nullptr, IDR_MENU_RANKING,
               {Popup("综合排名", {M("上证A股", 34525), M("上证B股", 34526), M("深证A股", 34528),
                                   M("深证B股", 34529), M("上证债券", 34527), M("深证债券", 34530),
                                   M("沪深A股", 34907)})});
  // Its item has the id used under 分组 in the main menu, so code that looks for 33260 can meet it
  // in either menu.
  RegisterMenu(nullptr, IDR_MENU_GROUPS, {Popup("分组", {M("", 33260)})});
  // Likewise 33261 is also the id under 板块 in the main menu.
  RegisterMenu(nullptr, IDR_MENU_BOARDS, {Popup("板块", {M("", 33261)})});
  // These are the ids of the 报价 menu, not those of the rankings. The label 上证A股 alone stands for
  // three commands: 32937 here, 34525 under 综合排名 and 34545 under 涨幅排名.
  RegisterMenu(nullptr, IDR_MENU_CLASSIFY,
               {Popup("分类股", {M("上证A股", 32937), M("上证B股", 34635), M("深证A股", 32939), M("深证B股", 32940),
                                 M("上证债券", 32941), M("深证债券", 32942), M("基金行情", 34595),
                                 M("沪深权证", 34646)})});
  // The views' context menus.
  RegisterMenu(nullptr, IDR_MENU_LIST,
               {Popup("SListView", {M("分时行情图", 32784), M("技术分析图", 32786), M("基本资料", 32787), Sep(),
                                    M("加入到自选股", 34762), M("从列表中删除", 34766),
                                    Popup("添加到分组", {M("", 34775)}), M("分组设定", 32871), Sep(),
                                    M("设置列表", 32943), M("指标排序计算", 34912)})});
  // PageUp and PageDown are display text here; the accelerator table registered below binds F6
  // alone. 32870 and the period ids are the main menu's commands with labels of their own, which
  // carry access keys.
  RegisterMenu(nullptr, IDR_MENU_KLINE,
               {Popup("GraphView",
                      {M("调整该指标参数(&D)...", 34583), Sep(), M("指标参数设置(&A)...", 32870),
                       M("指标窗指标", 34902), Sep(),
                       Popup("周期选择(&P)",
                             {M("日线(&D)", 32826), M("周线(&W)", 32849), M("月线(&M)", 32850),
                              M("一分钟线(&Y)", 34903), M("五分钟线(&W)", 32851), M("十五分钟线(&S)", 32852),
                              M("三十分钟线(&A)", 32853), M("六十分钟线(&L)", 32854), M("宝塔线3", 34641),
                              M("宝塔线5", 34642), M("宝塔线8", 34643), M("宝塔线13", 34644)}),
                       M("上一只股票(&E)\tPageUp", 32827), M("下一只股票(&N)\tPageDown", 32828), Sep(),
                       M("重新补历史数据", 34747), Sep(), M("平移K线", 34744), M("锁定K线", 34712),
                       Popup("复权设置(&R)", {M("不复权(&N)", 32819), M("向下复权(&D)", 32818)}),
                       Popup("K线形状(&M)", {M("蜡烛K线(&C)", 34580), M("美国线(&A)", 34581), M("宝塔线(&T)", 34582),
                                            M("波段精灵", 34898), M("中线精灵", 34899), M("价值精灵", 34900)}),
                       M("显示区域内最高最低价", 34911), Sep(), M("加入到自选股", 34762),
                       Popup("添加到分组", {M("新建组", 34773), M("分组1", 34775)})})});
  // Both ids occur in no other table of this file.
  RegisterMenu(nullptr, IDR_MENU_KLINE_LINE, {Popup("DrawLine", {M("颜色设置", 34740), M("删除", 34753)})});
  // 34775 is also the item under 添加到分组 in the list and K-line context menus.
  RegisterMenu(nullptr, IDR_MENU_REALTIME,
               {Popup("分时", {M("分时价格线", 34563), M("每笔成交明细", 34562), M("分钟成交明细", 34578),
                               M("大单成交明细", 34579), Sep(), M("技术分析图", 32786), Sep(),
                               M("加入到自选股", 34762), Popup("添加到分组", {M("", 34775)})})});
  // Three of the seven rankings in IDR_MENU_RANKING, with the same ids.
  RegisterMenu(nullptr, IDR_MENU_MULTISORT,
               {Popup("综合排名", {M("上证A股", 34525), M("深证A股", 34528), M("沪深A股", 34907)})});
  RegisterMenu(nullptr, IDR_MENU_F10, {Popup("基本资料", {M("技术分析图", 32786), M("分时行情图", 32784)})});
}

// Has the name of the wp::ui function it calls, hence the full qualification inside; an
// unqualified call would find this one, which takes no arguments.
void RegisterStrings() {
  // In a command's entry the line break parts the two texts: 32851 gives the prompt 五分钟线 and the
  // button text 5分. Not every menu command has an entry; 34746 has none, and LoadStringText
  // answers "" for it.
  wp::ui::RegisterStrings(nullptr, {
      {IDR_MAINFRAME, "MeriKorvane"},
      {IDR_CHILDFRAME, "快捷选择"},
      {45009, "正在连接服务器..."},
      {45010, "正在装载..."},
      {IDS_MAIN_TOOLBAR, "常用工具条"},
      {IDS_VIEW_TOOLBAR, "视图选择工具条"},
      {IDS_MENU_BAR, "菜单条"},
      {IDS_PERIOD_TOOLBAR, "周期选择工具条"},
      {IDS_STOCK_TOOLBAR, "股票选择工具条"},
      {IDS_PROGRAM_FAILED, "程序启动失败，请您重新安装本软件。"},
      {45695, "没有板块"},
      {45711, "没有分组"},
      {IDS_FAVOURITES, "自选股"},
      {45728, "更多板块(&M)..."},
      {45730, "更多分组(&M)..."},
      {IDS_UPDATER_FAILED, "启动升级程序失败!"},
      {IDS_CONFIRM_UPDATE, "自动升级将关闭所有工作窗口，如果您确定要升级，请点击确定，否则点取消!"},
      {IDS_PLUGINS_FAILED, "初始化插件系统失败"},
      // Commands: the status-bar prompt, then the short text of buttons.
      {34291, "常用设置\n常用设置"},
      {32788, "显示视图\n显示视图"},
      {34292, "技术指标\n技术指标"},
      {34293, "周期选择\n周期选择"},
      {34881, "综合排名\n综合排名"},
      {34880, "沪深指数\n沪深指数"},
      {34882, "多股同列\n多股同列"},
      {34883, "个股分析\n个股分析"},
      {34879, "接收数据\n接收数据"},
      {34889, "系统设置\n系统设置"},
      {32784, "显示股票分时行情图\n分时行情图"},
      {32786, "显示股票技术分析图\n技术分析图"},
      {32785, "显示股票综合排名图\n综合排名图"},
      {32787, "显示股票基本资料\n基本资料"},
      {34588, "查看F10资料\nF10资料"},
      {34903, "一分钟线\n1分"},
      {32851, "五分钟线\n5分"},
      {32852, "十五分钟线\n15分"},
      {32853, "三十分钟线\n30分"},
      {32854, "六十分钟线\n60分"},
      {32826, "日线\n日线"},
      {32849, "周线\n周线"},
      {32850, "月线\n月线"},
      {34521, "查看自选股\n自选股"},
      {34301, "分组列表\n分组"},
      {34300, "板块列表\n板块"},
      {32837, "分类显示\n分类"},
      {32836, "指数列表\n指数"},
      {34585, "连接服务器\n连接"},
      {34586, "断开服务器\n断开"},
      {32901, "下载历史数据\n下载"},
      {34770, "修改密码\n修改密码"},
      {34894, "保存当前视图的状态\n保存状态"},
      {34895, "读取保存的视图状态\n读取状态"},
      {34915, "资讯首页\n首页"},
      {57670, "帮助\n帮助"},
  });
}

}  // namespace

// Turns the null of an unknown id into "", so callers can use the result without a check but
// cannot tell a missing string from an empty one. The result must not be freed, as it may be a
// literal.
const char* LoadStringText(UINT id) {
  const char* text = wp::ui::FindString(id);
  return text ? text : "";
}

// File names are appended to programFolder as they are, so it has to end with a slash: "/opt/t/"
// gives "/opt/t/res/app_icon.png". The folder of the first call stays in force, since later calls
// return before they read theirs.
void RegisterTerminalResources(const std::string& programFolder) {
  static bool done = false;
  if (done) return;
  // Set before the work starts, so a call that arrives during registration returns too instead of
  // registering twice.
  done = true;
  RegisterStrings();
  // One id serves several kinds of resource: IDR_MAINFRAME names this menu, a string, the
  // accelerators and the application's picture, each registered through its own function.
  RegisterMenu(nullptr, IDR_MAINFRAME, MainMenu());
  RegisterMenu(nullptr, IDR_MENUBAR, MainMenu());
  RegisterPopups();
  // Each bar gives two entries under one resource id, its layout and its picture.
  for (const ToolBarArt& bar : TerminalToolBars()) {
    ToolBarTemplate layout;
    layout.buttonWidth = bar.width;
    layout.buttonHeight = bar.height;
    // Only the first member of each button entry, its id, goes into the layout, in the order of
    // bar.buttons.
    for (const auto& b : bar.buttons) layout.ids.push_back(b.first);
    wp::ui::RegisterToolBar(nullptr, bar.resourceId, layout);
    // The id is part of the file name, so a bar with resource id 400 needs res/toolbar_400.png; a
    // changed id needs a renamed picture.
    wp::ui::RegisterImage(nullptr, bar.resourceId,
                          programFolder + "res/toolbar_" + std::to_string(bar.resourceId) + ".png");
  }
  // FVIRTKEY makes the key a virtual-key code, and with no modifier flag it is F6 alone. 34521 is
  // the command whose menu text shows that key.
  wp::ui::RegisterAccelerators(nullptr, IDR_MAINFRAME, {{FVIRTKEY, VK_F6, 34521}});
  wp::ui::RegisterImage(nullptr, IDR_MAINFRAME, programFolder + "res/app_icon.png");
  wp::ui::RegisterImage(nullptr, IDB_NOTICE_BACK, programFolder + "res/notice_back.png");
  wp::ui::RegisterImage(nullptr, IDB_QUICK_SEARCH, programFolder + "res/quick_search.png");
  // The K-line chart's cursors: drawing (its pencil's tip), a line's handle,
  // a line, drag-scrolling.
  wp::ui::RegisterCursor(nullptr, 361, programFolder + "res/cursor_361.png", 1, 30);
  // These three share the point 16, 16, unlike the pencil's 1, 30, and the number is again part of
  // the name: 362 reads res/cursor_362.png.
  for (unsigned cursor : {362u, 365u, 372u})
    wp::ui::RegisterCursor(nullptr, cursor, programFolder + "res/cursor_" + std::to_string(cursor) + ".png", 16, 16);
}
