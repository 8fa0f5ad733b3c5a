/*
 * Builds the updater's texts, dialog layouts and character tables in code and hands them to wp::ui
 * under the program's module handle. RegisterUpdaterResources is the entry point: it calls the
 * layout functions, each of which fills and returns a fresh DialogTemplate and shares no state
 * with the others. Strings and dialogs are filed under the Simplified Chinese language id, while
 * the tree image and the tables are registered without one. The tables are linked in by assembler
 * directives and measured by a pair of symbols around each. Registration has to run before
 * anything looks these ids up.
 */
#include "updater_resources.h"

#include <string>

#include "resources.h"
#include "ui_types.h"
#include "update_password_dlg.h"
#include "update_proxy_dlg.h"
#include "update_pages.h"
#include "update_server_dlg.h"
#include "updater_resource_ids.h"

// The character tables, linked in as they are generated (data/).
extern "C" const char upkeeper_table_gb_big5[], upkeeper_table_gb_big5_end[];
// Arrays of unknown size: sizeof can't be used on them, so a table's length is its end symbol
// minus its start symbol. extern "C" keeps the names unmangled, which they must be to match the
// labels the assembler block defines.
extern "C" const char upkeeper_table_big5_gb[], upkeeper_table_big5_gb_end[];
extern "C" const char upkeeper_table_initials[], upkeeper_table_initials_end[];

// Embeds a file as read-only data between the labels name and name_end, the start aligned to 16
// bytes. The zero byte comes after the end label, so it follows the data without counting in its
// length. .previous switches back to the section that was active before; without it, whatever the
// compiler emits next would land in .rodata. The file argument has to be a string literal, since
// it is joined with the text around it, and a dependency list written by the compiler does not
// name the embedded file.
#define UPKEEPER_INCBIN(name, file)                 \
  asm(".section .rodata\n"                          \
      ".global " #name "\n"                         \
      ".balign 16\n" #name ":\n"                    \
      ".incbin \"" file "\"\n"                      \
      ".global " #name "_end\n" #name "_end:\n"     \
      ".byte 0\n"                                   \
      ".previous\n")
// UPKEEPER_TABLE_DIR must itself be defined as a string literal, so that it joins with the file
// name into one path. A missing file stops the build at the assembler, and each name here must
// match a pair of declarations above.
UPKEEPER_INCBIN(upkeeper_table_gb_big5, UPKEEPER_TABLE_DIR "/gb_big5.bin");
UPKEEPER_INCBIN(upkeeper_table_big5_gb, UPKEEPER_TABLE_DIR "/big5_gb.bin");
UPKEEPER_INCBIN(upkeeper_table_initials, UPKEEPER_TABLE_DIR "/initials.bin");

namespace {

// The language id 2052 is 0x0804: primary language 4 in the low ten bits and sublanguage 2 above
// them, 2 * 1024 + 4.
constexpr WORD kSimplified = LANG_ID_SIMPLIFIED_CHINESE;

// Registers the string table in a single call. Several ids carry meaning by position: the province
// names run without a gap from 25000, the undefined region, to 25031, and the ordinal words for
// one to ten run from 32879 to 32888, so the word for n has the id 32878 + n (three is 32881).
// Insert nothing inside these runs, or the ids after that point name the wrong word.
void RegisterStrings(HINSTANCE program) {
  // Many texts are printf formats, so a changed or translated text must keep the same conversions
  // in the same order: %d and %u take an int and an unsigned, %s a string, %.1f a double. The
  // full-width percent sign in the progress texts is an ordinary character to printf and needs no
  // doubling, unlike the ASCII one. Texts that end in a colon or a line break leave room for more
  // text after them.
  wp::ui::RegisterStrings(program, kSimplified, {
      {IDS_SOCKETS_INIT_FAILED, "Windows 通信端口初始化失败。"},
      // The session library's texts: sign process, communication layer,
      // sign-centre replies.
      {20000, "连接签名服务失败，错误代码：%d"},
      {20001, "服务器发送的信息包校验失败，请重试"},
      {20002, "哈希校验失败，请重试"},
      {20003, "签名服务未知哈希校验算法。"},
      {20004, "连接代理服务器失败。"},
      {20005, "连接已中断，错误代码：%d"},
      {20006, "连接到代理服务器出现错误，错误代码：%d"},
      {20007, "申请签名时发送数据失败，错误代码：%d"},
      {20008, "申请签名时发生套接字错误，错误代码：%d"},
      {20009, "申请签名时接收数据失败，错误代码：%d"},
      {20010, "申请签名时接收数据失败，包长度不符"},
      {20011, "签名服务未知加密算法。"},
      {20012, "签名服务包序列错误，请重试"},
      {20013, "未知签名错误，错误ID: "},
      {20014, "未知的安全层错误,错误ID:"},
      {20015, "通信层：由于关键服务断线，系统此时禁止连接服务器！"},
      {20016, "正在等待服务器应答...请稍候"},
      {20017, "被服务器踢出"},
      {20018, "拨号不成功"},
      {20019, "不认识的握手数据！"},
      {20020, "创建套接字失败！"},
      {20021, "服务器登录数据版本不匹配！"},
      {20022, "服务器数据不正确！"},
      {20023, "连接代理服务器失败！"},
      {20024, "签名过程错误："},
      {20025, "签名过程错误：用户取消"},
      {20026, "签名过程:内部错误"},
      {20027, "签名过程 未定义的错误:%d"},
      {20029, "和服务器的连接中断"},
      {20030, "用户放弃选择服务器"},
      {20031, "签名过程:签名回调数据错误"},
      {20032, "修改密码过程中:%s"},
      {20033, "服务器协议不正确"},
      {20034, "重定向方案不正确"},
      {20035, "连接服务器失败<%d>"},
      {20036, "没有任何可选择的服务器"},
      {20037, "签名过程:找不到提供此服务的服务器"},
      {20038, "与服务器的连接超时！"},
      {20039, "请求超时！"},
      {20040, "通信层：操作成功！"},
      {20041, "通信层：未知错误！"},
      {20042, "通信层：参数错误！"},
      {20043, "通信层：会话未登录完成！"},
      {20044, "通信层：会话不存在！"},
      {20045, "通信层：会话的服务类型错误！"},
      {20046, "通信层：请求Id错误！"},
      {20047, "通信层：应答错误！"},
      {20048, "通信层：请求被对方取消！"},
      {20049, "通信层：服务端没有这个服务！"},
      {20050, "通信层：调用超时！"},
      {20051, "通信层：建立会话失败！"},
      {20052, "通信层：请求被取消！"},
      {20053, "通信层：未定义错误！"},
      {21001, "无法识别的加密算法"},
      {21002, "无法识别的服务类型"},
      {21003, "无权申请此项服务"},
      {21004, "系统错误"},
      {21005, "通讯状态错误，请重试"},
      {21006, "对不起，无此用户，请检查卡号是否正确。"},
      {21007, "对不起，您的密码有误，请重新输入密码。"},
      {21008, "通讯过程中发生随机数错误，请重试"},
      {21009, "通讯包错误，请重试"},
      {21010, "通讯过程错误，请重试"},
      {21012, "用户没有合适的QQ服务器"},
      {21013, "签名服务与功能服务器的通讯包不应该加密"},
      {21014, "未知的校验算法"},
      {21015, "通讯校验失败"},
      {21016, "功能服务器请求包ID非法"},
      {21017, "签名服务与功能服务器的通讯包不应该校验"},
      {21018, "客户端软件过旧，请尝试升级"},
      {21025, "您所提供的是临时密码，系统要求您通过软件重新设置密码"},
      {21026, "您修改密码的期限已过，请联系您的服务商重设密码"},
      {21027, "密码过短，密码至少需要6个字符"},
      {21028, "密码过长，密码最多可以包含50个个字符"},
      {21029, "强制修改密码时，新旧密码不能一样"},
      {21031, "网络不可用或者目标地址无效，请检查您的网络是否正常。\r\n\r\n错误代码：%d"},
      {21032, "服务器没有响应，连接尝试失败，请稍候再试。\r\n\r\n错误代码：%d"},
      {21033, "无法连接服务器，请稍候再试。\r\n\r\n错误代码：%d"},
      {21034, "对不起，网络无法连接，请检查您的网络是否正确。\r\n\r\n错误代码：%d"},
      {21035, "连接失败，请您稍后再试。\r\n\r\n错误代码：%d"},
      {21036, "无法连接签名中心，请稍候再试。\r\n\r\n错误代码：%d"},
      // Provinces of the server lists.
      {25000, "系统未定义区域"},
      {25001, "北京"}, {25002, "上海"}, {25003, "天津"}, {25004, "重庆"}, {25005, "安徽"},
      {25006, "福建"}, {25007, "甘肃"}, {25008, "广东"}, {25009, "广西"}, {25010, "贵州"},
      {25011, "海南"}, {25012, "河北"}, {25013, "河南"}, {25014, "黑龙江"}, {25015, "湖北"},
      {25016, "湖南"}, {25017, "吉林"}, {25018, "江苏"}, {25019, "江西"}, {25020, "辽宁"},
      {25021, "内蒙"}, {25022, "宁夏"}, {25023, "青海"}, {25024, "山东"}, {25025, "山西"},
      {25026, "陕西"}, {25027, "四川"}, {25028, "新疆"}, {25029, "西藏"}, {25030, "云南"},
      {25031, "浙江"},
      {IDS_INPUT_PASSWORD, "请输入密码"},
      {IDS_ERROR, "错误"},
      {IDS_READ_CHECK_FAILED, "读取“%s”校验信息，失败！"},
      // Placeholders of the ordinal words; a language library brings its own.
      {IDS_ORDINAL_PREFIX, "第"},
      {IDS_ORDINAL_PREFIX_PLAIN, "第"},
      {32879, "一"}, {32880, "二"}, {32881, "三"}, {32882, "四"}, {32883, "五"},
      {32884, "六"}, {32885, "七"}, {32886, "八"}, {32887, "九"}, {32888, "十"},
      {IDS_DATE_FORMAT, "%04d年%02d月%02d日"},
      {IDS_YEAR_MONTH_FORMAT, "%04d年%02d月"},
      {IDS_MONTH_DAY_FORMAT, "%02d月%02d日"},
      {IDS_APP_NAME, "Calvore"},
      {IDS_SERVER_COUNTDOWN, "系统将在%u秒后选择当前服务器并进入接收状态"},
      {IDS_SUGGESTED_UPDATE_SERVER, "建议升级服务器"},
      {IDS_SPARE_UPDATE_SERVER, "备用升级服务器"},
      {IDS_SUGGESTED_SIGN_PORT, "建议签名认证端口"},
      {IDS_COPY_UPDATER_FAILED, "拷贝临时目录下的升级工具失败"},
      {104, "升级工具"},
      {32873, "服务端协议不正确，严重错误，退出程序"},
      {32874, "正在下载升级工具"},
      {32875, "生成失败\r\n请确定其它程序是否关闭,\r\n请删除临时目录(__upkeeper_temp)，重新启动升级工具"},
      {61223, "服务端连接异常中断,关闭连接"},
      {61224, "无法使用代理服务器,关闭连接"},
      {61230, "："},
      {61231, "正在进行自升级...."},
      {61233, "请选择升级的语言版本"},
      {61234, "通信错误"},
      {61235, "无法创建套接字，建议您重新启动计算机"},
      {61236, "系统严重错误"},
      {61237, "正在连接服务器..."},
      {61238, "请选择文件"},
      {61239, "请选择升级的文件——剩余%d秒"},
      {61240, "超时未选择，退出程序"},
      {61241, "警告"},
      {61242, "简体中文"},
      {61245, "位置"},
      {61246, "快捷方式"},
      {61250, "请注意"},
      {61252, "请删除临时目录(__upkeeper_temp)，重新启动升级工具"},
      {61253, "%.2f％/%.1fK"},
      {61254, "会话异常中断"},
      {61255, "服务端协议不正确"},
      {61256, "被服务器踢出系统"},
      {61257, "服务端发来不正确的数据包"},
      {61258, "数据格式不正确"},
      {61259, "请求文件序列出现错误"},
      {61260, "解压缩文件失败"},
      {61261, "生成临时文件失败"},
      {61262, "请求超时"},
      {61263, "通信层出现异常错误"},
      {61264, "服务器取消了这个请求"},
      {61265, "找不到服务承受者"},
      {61266, "0％/%.1fK"},
      {61267, "生成文件失败\r\n"},
      {61268, "请确定"},
      {61269, "程序是否关闭"},
      {61270, "读取时发生错误\r\n"},
      {61271, "生成文件发生错误\r\n"},
      {61272, "打开失败\r\n"},
      {61273, "您没有正确完成升级！\n\n谢谢使用升级工具！"},
      {61275, "文件头部信息不正确\r\n"},
      {61276, "正在查询文件列表..."},
      {61277, "错误：申请的信息流无法被服务端识别，您可能需要升级您的软件"},
      {61278, "错误：申请的信息流长度与服务端无法匹配，您可能需要升级您的软件"},
      {61279, "错误：客户端发送的信息流服务端无法识别，您可能需要升级您的软件"},
      {61281, "错误：服务端处理时发生了内存异常错误"},
      {61282, "错误：升级文件未找到，请重新升级"},
      {61283, "错误：通信时发生了未知的错误"},
      {61284, "您已正确地完成升级！\n\n谢谢使用升级工具！"},
      {IDS_AUTO_DATA_CENTRE, "自动选择数据中心"},
      {IDS_UNICOM_DATA_CENTRE, "联通数据中心"},
      {IDS_TELECOM_DATA_CENTRE, "电信数据中心"},
  });
}

// A small box with one password field. The right edges line up at 188: the edit is 44 + 144 and
// the Cancel button 132 + 56, so widening one means moving the other.
DialogTemplate PasswordLayout() {
  DialogTemplate t;
  t.caption = "密码错误，请重新输入密码";
  t.cx = 200;
  t.cy = 64;
  // Adds to the style the template starts with; a plain assignment would drop those defaults.
  t.style |= DS_CENTER;
  // The order of the items is also the tab order: edit, OK, Cancel. The id -1 marks a label that
  // no code addresses, the ampersands make O and C the buttons' access keys, and BS_DEFPUSHBUTTON
  // lets Enter in the edit press OK.
  t.items = {
      {"Static", "密码：", -1, 12, 16, 30, 10, SS_LEFT},
      {"Edit", "", CUpdatePasswordDlg::IDC_PASSWORD, 44, 14, 144, 14,
       ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {"Button", "[&O]确定", IDOK, 70, 40, 56, 15, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
      {"Button", "[&C]取消", IDCANCEL, 132, 40, 56, 15, BS_PUSHBUTTON | WS_TABSTOP},
  };
  return t;
}

// Holds the controls of every proxy type at once. The domain row (y 126 to 139) and the port note
// (y 128 to 152) cover the same area, as do the Windows log-on box (148 to 158) and the note's
// last lines, so the two sets can't be read together and one has to be hidden while the other
// shows.
DialogTemplate ProxyLayout() {
  using D = CUpdateProxyDlg;
  DialogTemplate t;
  t.caption = "配置代理服务器";
  t.cx = 280;
  t.cy = 214;
  t.style |= DS_CENTER;
  // WS_GROUP on the HTTP button opens the radio group and WS_GROUP on the host edit closes it, so
  // the five proxy types exclude one another. A new type belongs between these two items; placed
  // later, it would fall into another group and could be checked together with one of the five.
  // The server port is a CBS_DROPDOWNLIST, which takes no typed text, so the user can pick only
  // from rows added to it.
  t.items = {
      {"Button", "使用代理服务器", D::IDC_USE_PROXY, 10, 8, 120, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
      {"Button", "代理类型", -1, 10, 22, 260, 42, BS_GROUPBOX},
      {"Button", "HTTP 1.0/1.1", D::IDC_HTTP, 18, 34, 62, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
      {"Button", "SOCKS4", D::IDC_SOCKS4, 84, 34, 48, 10, BS_AUTORADIOBUTTON},
      {"Button", "SOCKS4A", D::IDC_SOCKS4A, 136, 34, 52, 10, BS_AUTORADIOBUTTON},
      {"Button", "SOCKS5", D::IDC_SOCKS5, 192, 34, 48, 10, BS_AUTORADIOBUTTON},
      {"Button", "微软ISA防火墙", D::IDC_ISA, 18, 48, 90, 10, BS_AUTORADIOBUTTON},
      {"Static", "代理服务器地址：", -1, 10, 74, 66, 10, SS_LEFT},
      {"Edit", "", D::IDC_HOST, 78, 72, 116, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP},
      {"Static", "端口：", -1, 200, 74, 26, 10, SS_LEFT},
      {"Edit", "", D::IDC_PORT, 226, 72, 44, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {"Button", "使用身份认证", D::IDC_AUTHENTICATE, 10, 94, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
      {"Static", "帐号:", D::IDC_USER_LABEL, 18, 110, 26, 10, SS_LEFT},
      {"Edit", "", D::IDC_USER, 46, 108, 86, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {"Static", "密码:", D::IDC_PASSWORD_LABEL, 148, 110, 26, 10, SS_LEFT},
      {"Edit", "", D::IDC_PASSWORD, 176, 108, 94, 13, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {"Static", "域:", D::IDC_DOMAIN_LABEL, 18, 128, 26, 10, SS_LEFT},
      {"Edit", "", D::IDC_DOMAIN, 46, 126, 86, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {"Button", "使用当前Windows用户身份连接ISA代理", D::IDC_WINDOWS_LOGON, 10, 148, 200, 10,
       BS_AUTOCHECKBOX | WS_TABSTOP},
      {"Static",
       "如果您的互联网提供商或者代理服务器对外连接的时候有端口限制，您可以要求服务器端只使用特定的端口进行服务。",
       D::IDC_PORT_NOTE, 10, 128, 260, 24, SS_LEFT},
      {"Button", "限制服务器端端口为：", D::IDC_RESTRICT_PORT, 10, 158, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
      {"ComboBox", "", D::IDC_SERVER_PORT, 112, 156, 70, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
      {"Button", "确定", IDOK, 150, 190, 56, 15, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
      {"Button", "取消", IDCANCEL, 214, 190, 56, 15, BS_PUSHBUTTON | WS_TABSTOP},
  };
  return t;
}

// The layout of the region and server choice: a list, a line of text below it and two buttons.
DialogTemplate ServerLayout() {
  DialogTemplate t;
  t.caption = "请选择您所处的区域";
  t.cx = 220;
  t.cy = 170;
  t.style |= DS_CENTER;
  // The list has LBS_NOTIFY, so its parent hears of selection changes and double clicks, but not
  // LBS_SORT, so rows keep the order in which they are added and a row's index can stand for its
  // place in the source list. The line under it has an id of its own because its text can be
  // replaced at run time.
  t.items = {
      {"ListBox", "", CUpdateServerDlg::IDC_SERVERS, 10, 10, 200, 112,
       LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
      {"Static", "请选择服务器", CUpdateServerDlg::IDC_COUNTDOWN, 10, 128, 200, 10, SS_LEFT},
      {"Button", "确定(&O)", IDOK, 90, 146, 56, 15, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
      {"Button", "取消(&C)", IDCANCEL, 154, 146, 56, 15, BS_PUSHBUTTON | WS_TABSTOP},
  };
  return t;
}


// Holds two forms on one page: user number, e-mail, mobile and alias with a password, and the
// broker's account and branch. They share the same space, for example the user number edit at y 52
// to 65 and the account edit at y 54 to 67.
DialogTemplate LoginLayout() {
  using P = CUpdatePage1;
  DialogTemplate t;
  t.caption = "登录";
  t.cx = 300;
  t.cy = 206;
  // Assigned rather than added to, unlike the pop-up dialogs: a wizard page has to be a child
  // window, and DS_CONTROL lets the Tab key pass between its controls and those of the window
  // around it.
  t.style = WS_CHILD | DS_CONTROL;
  // The server and sign port boxes are CBS_DROPDOWN, so an address can be typed as the group's
  // caption promises; the language and branch boxes accept only listed rows. The four log-in types
  // form one radio group opened by WS_GROUP on the user number. The edits between the buttons
  // don't break the group, but a WS_GROUP on one of them would.
  t.items = {
      {"Button", "选择服务器（如果使用自定义，请直接输入“域名:端口”或“IP:端口”", -1, 6, 2, 288, 34, BS_GROUPBOX},
      {"ComboBox", "", P::IDC_SERVER, 12, 16, 130, 80, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
      {"ComboBox", "", P::IDC_SIGN_PORT, 146, 16, 82, 60, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
      {"ComboBox", "", P::IDC_LANGUAGE, 232, 16, 56, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
      {"Button", "登录信息(请选择登录方式，并输入密码）", P::IDC_LOGIN_GROUP, 6, 40, 288, 104, BS_GROUPBOX},
      {"Button", "用 户 号：", P::IDC_TYPE_NUMBER, 14, 54, 58, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
      {"Edit", "", P::IDC_USER_NUMBER, 76, 52, 120, 13, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP},
      {"Button", "EMail地址：", P::IDC_TYPE_EMAIL, 14, 70, 58, 10, BS_AUTORADIOBUTTON},
      {"Edit", "", P::IDC_EMAIL, 76, 68, 120, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {"Button", "手机号：", P::IDC_TYPE_MOBILE, 14, 86, 58, 10, BS_AUTORADIOBUTTON},
      {"Edit", "", P::IDC_MOBILE, 76, 84, 120, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {"Button", "登陆别名：", P::IDC_TYPE_ALIAS, 14, 102, 58, 10, BS_AUTORADIOBUTTON},
      {"Edit", "", P::IDC_ALIAS, 76, 100, 120, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {"Static", "用户密码：", P::IDC_PASSWORD_LABEL, 24, 120, 48, 10, SS_LEFT},
      {"Edit", "", P::IDC_PASSWORD, 76, 118, 120, 13, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {"Static", "资金帐号：", P::IDC_ACCOUNT_LABEL, 14, 56, 48, 10, SS_LEFT},
      {"Edit", "", P::IDC_ACCOUNT, 76, 54, 120, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {"Static", "营业部：", P::IDC_BRANCH_LABEL, 14, 76, 48, 10, SS_LEFT},
      {"ComboBox", "", P::IDC_BRANCH, 76, 74, 150, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
      {"Static", "", P::IDC_SIGN_UP_TEXT, 200, 54, 88, 20, SS_LEFT},
      {"Button", "免费注册", P::IDC_SIGN_UP, 214, 76, 60, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {"Button", "配置网络代理", P::IDC_PROXY, 6, 150, 70, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {"Button", "恢复到以前版本", P::IDC_ROLLBACK, 82, 150, 76, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {"Static", "开始升级前，请您确认相关程序已经正常关闭！", P::IDC_NOTE, 6, 170, 288, 10, SS_LEFT},
      {"Static", "", P::IDC_STATUS, 6, 182, 288, 10, SS_LEFT},
      {"msctls_progress32", "", P::IDC_PROGRESS, 6, 194, 288, 8, 0},
  };
  // Sets the starting visibility of every control here, since the table leaves WS_VISIBLE out. The
  // account and branch controls, the status line and the progress bar start hidden and the rest is
  // shown. A control added to the table is therefore visible unless its id joins this condition; a
  // new broker field left out of it would be drawn over the other form.
  for (auto& item : t.items)
    if (item.id == P::IDC_ACCOUNT_LABEL || item.id == P::IDC_ACCOUNT || item.id == P::IDC_BRANCH_LABEL ||
        item.id == P::IDC_BRANCH || item.id == P::IDC_STATUS || item.id == P::IDC_PROGRESS)
      item.style &= ~WS_VISIBLE;
    else
      item.style |= WS_VISIBLE;
  return t;
}

// The page with the product tree. It has the same 300 by 206 size as the other four wizard pages,
// so they all fit one frame.
DialogTemplate ProductLayout() {
  using P = CUpdatePage2;
  DialogTemplate t;
  t.caption = "选择升级的产品";
  t.cx = 300;
  t.cy = 206;
  t.style = WS_CHILD | DS_CONTROL;
  // TVS_LINESATROOT is what gives the top-level products their expand buttons; TVS_HASBUTTONS
  // alone gives them only to deeper levels. TVS_SHOWSELALWAYS keeps the selection marked when the
  // focus moves away. TVS_CHECKBOXES is not set, so the tree makes no check boxes of its own. The
  // test-version box is the one item without WS_VISIBLE and has to be shown by code.
  t.items = {
      {"Static", "请选择需要升级的产品和模块：", -1, 6, 4, 288, 10, SS_LEFT | WS_VISIBLE},
      {"SysTreeView32", "", P::IDC_TREE, 6, 16, 288, 160,
       TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
      {"Button", "智能下载（比较文件差异）", P::IDC_SMART, 6, 184, 140, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
      {"Button", "下载测试版", P::IDC_TEST, 160, 184, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
  };
  return t;
}

// The progress page, with the current file in the upper half and the whole run in the lower.
DialogTemplate DownloadLayout() {
  using P = CUpdatePage3;
  DialogTemplate t;
  t.caption = "下载过程中";
  t.cx = 300;
  t.cy = 206;
  t.style = WS_CHILD | DS_CONTROL;
  // The fixed labels have the id -1; the empty statics beside them have real ids because their
  // text is filled in at run time. The two bars differ only in id and height on the page: the
  // file's at y 66, the total at y 108.
  t.items = {
      {"Static", "模块：", -1, 10, 20, 40, 10, SS_LEFT | WS_VISIBLE},
      {"Static", "", P::IDC_MODULE, 52, 20, 240, 10, SS_LEFT | WS_VISIBLE},
      {"Static", "文件：", -1, 10, 36, 40, 10, SS_LEFT | WS_VISIBLE},
      {"Static", "", P::IDC_FILE, 52, 36, 240, 10, SS_LEFT | WS_VISIBLE},
      {"Static", "", P::IDC_STATUS, 10, 52, 200, 10, SS_LEFT | WS_VISIBLE},
      {"msctls_progress32", "", P::IDC_FILE_PROGRESS, 10, 66, 280, 10, WS_VISIBLE},
      {"Static", "总进度：", -1, 10, 94, 40, 10, SS_LEFT | WS_VISIBLE},
      {"Static", "", P::IDC_COUNT, 52, 94, 100, 10, SS_LEFT | WS_VISIBLE},
      {"msctls_progress32", "", P::IDC_TOTAL_PROGRESS, 10, 108, 280, 10, WS_VISIBLE},
  };
  return t;
}

// The last page: the result text, the list of shortcuts and two options.
DialogTemplate FinishLayout() {
  using P = CUpdatePage4;
  DialogTemplate t;
  t.caption = "升级完成";
  t.cx = 300;
  t.cy = 206;
  t.style = WS_CHILD | DS_CONTROL;
  // A list view in LVS_REPORT style shows nothing until columns are added, and a template can't
  // describe them, so code has to do it before filling rows. The restart box lacks WS_VISIBLE and
  // stays hidden until it is shown by code, while the start box is visible from the beginning.
  t.items = {
      {"Static", "", P::IDC_RESULT, 6, 6, 288, 40, SS_LEFT | WS_VISIBLE},
      {"Static", "系统将创建以下快捷方式：", -1, 6, 52, 288, 10, SS_LEFT | WS_VISIBLE},
      {"SysListView32", "", P::IDC_SHORTCUTS, 6, 64, 288, 100, LVS_REPORT | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
      {"Button", "立即重启计算机", P::IDC_RESTART, 6, 172, 200, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
      {"Button", "启动 ... 应用程序", P::IDC_START, 6, 186, 200, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
  };
  return t;
}

// The rollback page, with room for at most three choices.
DialogTemplate RollbackLayout() {
  using P = CPageRollback;
  DialogTemplate t;
  t.caption = "恢复到以前的版本";
  t.cx = 300;
  t.cy = 206;
  t.style = WS_CHILD | DS_CONTROL;
  // The radio buttons take the consecutive ids IDC_FIRST to IDC_FIRST + 2, so the choice at index
  // i is IDC_FIRST + i, and those ids must stay free of other controls. Only the first has
  // WS_GROUP, which makes the three exclude one another. Their texts are empty and have to be set
  // at run time.
  t.items = {
      {"Static", "", P::IDC_LABEL, 10, 10, 280, 10, SS_LEFT | WS_VISIBLE},
      {"Button", "", P::IDC_FIRST, 20, 28, 200, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE},
      {"Button", "", P::IDC_FIRST + 1, 20, 44, 200, 10, BS_AUTORADIOBUTTON | WS_VISIBLE},
      {"Button", "", P::IDC_FIRST + 2, 20, 60, 200, 10, BS_AUTORADIOBUTTON | WS_VISIBLE},
      {"Static", "", P::IDC_RESULT, 10, 84, 280, 40, SS_LEFT | WS_VISIBLE},
  };
  return t;
}

}  // namespace

// Registers everything under one module handle, which lookups have to use as well. A new dialog
// needs its layout function above and a line here.
void RegisterUpdaterResources() {
  HINSTANCE program = wp::ui::ProgramModule();
  RegisterStrings(program);
  wp::ui::RegisterDialog(program, IDD_UPDATE_PASSWORD, PasswordLayout(), kSimplified);
  wp::ui::RegisterDialog(program, IDD_UPDATE_PROXY, ProxyLayout(), kSimplified);
  // Initial rows for the port list, each given as control id, message and text. The box has no
  // CBS_SORT, so they keep this order: 22223 has index 0 and 80 has index 3.
  wp::ui::RegisterDialogInit(program, IDD_UPDATE_PROXY,
                             {{CUpdateProxyDlg::IDC_SERVER_PORT, CB_ADDSTRING, "22223"},
                              {CUpdateProxyDlg::IDC_SERVER_PORT, CB_ADDSTRING, "5188"},
                              {CUpdateProxyDlg::IDC_SERVER_PORT, CB_ADDSTRING, "443"},
                              {CUpdateProxyDlg::IDC_SERVER_PORT, CB_ADDSTRING, "80"}},
                             kSimplified);
  wp::ui::RegisterDialog(program, IDD_UPDATE_SERVER, ServerLayout(), kSimplified);
  wp::ui::RegisterDialog(program, IDD_UPDATE_LOGIN, LoginLayout(), kSimplified);
  // The same wording is registered as IDS_SUGGESTED_SIGN_PORT. This is a separate literal, so a
  // change to one has to be repeated in the other.
  wp::ui::RegisterDialogInit(program, IDD_UPDATE_LOGIN,
                             {{CUpdatePage1::IDC_SIGN_PORT, CB_ADDSTRING, "建议签名认证端口"}}, kSimplified);
  wp::ui::RegisterDialog(program, IDD_UPDATE_PRODUCTS, ProductLayout(), kSimplified);
  wp::ui::RegisterDialog(program, IDD_UPDATE_DOWNLOAD, DownloadLayout(), kSimplified);
  wp::ui::RegisterDialog(program, IDD_UPDATE_FINISH, FinishLayout(), kSimplified);
  wp::ui::RegisterDialog(program, IDD_UPDATE_ROLLBACK, RollbackLayout(), kSimplified);
  wp::ui::RegisterImage(program, IDB_TREE_STATES, ":/upkeeper/tree_states.png");
  // The explicit length matters: built from the start pointer alone, the string would end at the
  // first zero byte of the table.
  auto bytes = [](const char* begin, const char* end) { return std::string(begin, size_t(end - begin)); };
  wp::ui::RegisterBinary(program, IDR_GB_TO_BIG5, bytes(upkeeper_table_gb_big5, upkeeper_table_gb_big5_end));
  wp::ui::RegisterBinary(program, IDR_BIG5_TO_GB, bytes(upkeeper_table_big5_gb, upkeeper_table_big5_gb_end));
  wp::ui::RegisterBinary(program, IDR_INITIALS, bytes(upkeeper_table_initials, upkeeper_table_initials_end));
}
