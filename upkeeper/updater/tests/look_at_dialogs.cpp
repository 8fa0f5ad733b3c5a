// Shows the updater's popup and its three small dialogs on a real X display,
// as a user sees them, and takes a screenshot of the screen with each:
//
//   upkeeper_look_at_dialogs OUT_DIR
//
// It starts a display of its own (Xvfb with openbox), types into the
// password dialog through the X server, and writes OUT_DIR/info_wnd.png,
// password.png, password_empty.png, proxy_isa.png, proxy_socks5.png and
// server.png; then waits in the session library's OpenSessionAndWait for a
// sign centre that never answers and writes waiting.png during the wait;
// then the wizard's pages: wizard_login.png, wizard_products.png,
// wizard_download.png, wizard_finish.png and wizard_rollback.png.
// Needs Xvfb, openbox, xdotool and ImageMagick's import.
#include <QApplication>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "dc.h"
#include "info_popup.h"
#include "info_wnd.h"
#include "messages.h"
#include "object.h"
#include "text_codec.h"
#include "ui_language.h"
#include "ui_resource_manager.h"
#include "update_password_dlg.h"
#include "update_proxy_dlg.h"
#include "update_server_dlg.h"
#include "update_app.h"
#include "update_install.h"
#include "update_sheet.h"
#include "updater_resources.h"
#include "vantor_api.h"
#include "x11_display.h"

namespace {

std::string g_out;
std::string g_display;

void PumpFor(int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    QApplication::processEvents();
    wp::PumpMessages();
    QThread::msleep(20);
  }
}

void Shot(const std::string& name) {
  PumpFor(600);
  std::string path = g_out + "/" + name + ".png";
  int rc = QProcess::execute("import", {"-display", QString::fromStdString(g_display), "-window", "root",
                                        QString::fromStdString(path)});
  std::printf("%s %s\n", rc == 0 ? "wrote" : "could not write", path.c_str());
}

void Keys(const std::vector<std::string>& args) {
  quill::tools::RunXdotool(g_display, args, [] {
    QApplication::processEvents();
    wp::PumpMessages();
  });
  PumpFor(300);
}

ProxyInfo Record(int32_t type, const char* user, int32_t serverPort) {
  ProxyInfo r{};
  r.type = type;
  wp::CopyToField(r.host, sizeof r.host, "proxy.example.cn");
  wp::CopyToField(r.user, sizeof r.user, wp::ToCodePage(user));
  r.serverPort = serverPort;
  r.port = type == UPDATER_PROXY_ISA ? 8080 : 1080;
  return r;
}

// Log-in data naming one sign centre, as the log-in page gives it.
class Client : public IVantorClient {
 public:
  int port = 0;
  void* QueryInterface(int id) override { return id == VANTOR_IID_CLIENT ? this : nullptr; }
  int GetLoginInfo(SignCenterAddress** out, int* count, int* type, char user[256], char password[32],
                   int* length, int) override {
    *out = new SignCenterAddress[1]{};
    std::strcpy((*out)[0].host, "127.0.0.1");
    (*out)[0].port = port;
    *count = 1;
    *type = 0;
    std::strcpy(user, "10001");
    std::memcpy(password, "secret", 6);
    *length = 6;
    return 1;
  }
  void FreeBuffer(SignCenterAddress* a) override { delete[] a; }
  int OnTemporaryPassword(int, const char*) override { return 0; }
  int GetRegionId() override { return 0; }
  int SelectServer(uint32_t, const char*, int, ServerListRecord*, int*) override { return 0; }
  int AskPassword() override { return 0; }
  int IncludeTestServers() override { return 0; }
  void GetExtraSignData(uint8_t key[32], uint32_t* flags) override {
    std::memset(key, 0, 32);
    *flags = 0;
  }
  void ReleaseExtraSignData(const uint8_t*) override {}
};

// The window the popup and the dialogs stand over, as the wizard would.
class Owner : public CWnd {
 public:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, RGB(236, 233, 216));
  }
};

// A list as the update server sends it, for the product tree.
void FillList(UpdateList& list) {
  auto gb = [](const char* t) { return wp::ToCodePage(t); };
  list.products = {{15, "Calvore", gb("行情终端"), ""}};
  list.modules = {{15, 1, gb("主程序"), "001", 1, 0, 1},   {15, 2, gb("行情插件"), "001001", 0, 0, 1},
                  {15, 3, gb("帮助文档"), "002", 0, 0, 0}, {15, 4, gb("经典界面"), "003", 0, 1, 1},
                  {15, 5, gb("新界面"), "004", 0, 1, 0}};
  const char* names[] = {"termmain", "quotes.dat", "index.html", "classic.ui", "modern.ui"};
  for (uint32_t m = 1; m <= 5; ++m) {
    UpdateFileRecord f;
    f.module = m;
    f.fileId = 10 + m;
    f.package = 100 + m;
    f.folder = "$ROOT$\\";
    f.name = names[m - 1];
    f.fileSize = f.downloadSize = 1000 * m;
    list.files.push_back(f);
  }
  list.shortcuts = {{11, 11, "$DESKTOP$", gb("行情终端"), 1}, {11, 11, "$PROGRAM$\\Korvane", gb("行情终端"), 0}};
}

// The wizard's pages one after the other, each shown as the road shows it.
void LookAtWizard(const std::string& folder) {
  std::string root = folder + "/";
  std::filesystem::create_directories(root + "Plugins");
  std::FILE* f = std::fopen((root + "termmain").c_str(), "w");
  if (f) std::fclose(f);
  for (int i = 0; i < 3; ++i) {
    BackupInstallation({root, "termmain"}, 1700000000 + i * 86400 * 30);
  }
  CUpdateApp app;
  app.installRoot = root;
  app.tempFolder = root + "__upkeeper_temp/";
  app.exeFileName = "upkeeper";
  app.settings.updateServer = "自动选择数据中心";
  app.settings.signPort = "建议签名认证端口";
  app.settings.languageId = 2052;
  app.switches.userNumber = 10001;
  CUpdateSheet sheet(app);
  QTimer::singleShot(1500, [&] {
    sheet.loginPage.GetDlgItem(CUpdatePage1::IDC_PASSWORD)->SetFocus();
    Keys({"type", "--delay", "60", "secret"});
    Shot("wizard_login");
    FillList(sheet.list);
    sheet.SetActivePage(&sheet.productPage);
    Shot("wizard_products");
    sheet.chosenProducts = {15};
    sheet.SetActivePage(&sheet.downloadPage);
    sheet.downloadPage.KillTimer(kPageTimer);
    sheet.downloadPage.SetItemText(CUpdatePage3::IDC_MODULE, "行情插件");
    sheet.downloadPage.SetItemText(CUpdatePage3::IDC_FILE, "quotes.dat");
    sheet.downloadPage.SetItemText(CUpdatePage3::IDC_STATUS, "45.00％/2.0K");
    sheet.downloadPage.SetItemText(CUpdatePage3::IDC_COUNT, "1/3");
    sheet.downloadPage.SetBar(CUpdatePage3::IDC_FILE_PROGRESS, 45);
    sheet.downloadPage.SetBar(CUpdatePage3::IDC_TOTAL_PROGRESS, 33);
    Shot("wizard_download");
    sheet.finishPage.resultText = "您已正确地完成升级！\n\n谢谢使用升级工具！";
    sheet.SetActivePage(&sheet.finishPage);
    Shot("wizard_finish");
    sheet.SetActivePage(&sheet.rollbackPage);
    Shot("wizard_rollback");
    sheet.Quit(0);
  });
  sheet.Run();
}

}  // namespace

int main(int argc, char** argv) {
  g_out = argc > 1 ? argv[1] : "look";
  std::filesystem::create_directories(g_out);
  quill::tools::CX11Display display;
  if (!display.Start(g_out)) {
    std::fprintf(stderr, "no display: %s\n", display.Error().c_str());
    return 1;
  }
  g_display = display.Name();
  setenv("DISPLAY", g_display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("LANG", "zh_CN.UTF-8", 1);
  unsetenv("LC_ALL");
  QApplication app(argc, argv);
  InitUiLanguageState();
  RegisterUpdaterResources();
  CUIResourceManager resources;
  resources.Initialize();

  Owner owner;
  owner.CreateEx(0, nullptr, "升级工具", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                 CRect(400, 200, 1000, 640), nullptr, 0);
  PumpFor(500);

  // The waiting popup, made as the session library makes it.
  const CRuntimeClass* cls = CRuntimeClass::FromName("CInfoWnd");
  auto* popup = cls ? dynamic_cast<IInfoPopup*>(cls->CreateObject()) : nullptr;
  if (popup && popup->CreatePopup(owner.m_hWnd)) {
    popup->SetText(dynamic_cast<CInfoWnd*>(popup)->Text().c_str());
    Shot("info_wnd");
    DestroyWindow(popup->PopupWindow());
  }

  {
    CUpdatePasswordDlg password(&owner);
    password.Create(CUpdatePasswordDlg::IDD, &owner);
    password.ShowWindow(SW_SHOW);
    password.SetActiveWindow();
    password.GetDlgItem(CUpdatePasswordDlg::IDC_PASSWORD)->SetFocus();
    PumpFor(300);
    Keys({"type", "--delay", "80", "secret"});
    Shot("password");
    password.SetDlgItemText(CUpdatePasswordDlg::IDC_PASSWORD, "");
    // OK on an empty password: the box comes up over the dialog; Enter
    // through the server closes it again.
    QTimer::singleShot(800, [] {
      Shot("password_empty");
      Keys({"key", "Return"});
    });
    password.SendMessage(WM_COMMAND, IDOK);
    password.DestroyWindow();
  }

  using ProxyLook = std::tuple<int32_t, const char*, int32_t, const char*>;
  for (auto [type, user, port, name] :
       {ProxyLook{UPDATER_PROXY_ISA, "", 0, "proxy_isa"}, ProxyLook{PROXYTYPE_SOCKS5, "张三", 5, "proxy_socks5"}}) {
    ProxyInfo record = Record(type, user, port);
    CUpdateProxyDlg proxy(&record, &owner);
    proxy.Create(CUpdateProxyDlg::IDD, &owner);
    proxy.ShowWindow(SW_SHOW);
    Shot(name);
    proxy.DestroyWindow();
  }

  {
    CUpdateServerDlg server(&owner);
    server.m_serviceName = "升级服务";
    server.m_provinces = {{1, 2}, {2, 1}, {8, 3}, {31, 1}};
    server.Create(CUpdateServerDlg::IDD, &owner);
    server.ShowWindow(SW_SHOW);
    PumpFor(2200);
    Shot("server");
    server.DestroyWindow();
  }
  {
    // A sign centre that takes the connection and never answers: the wait
    // shows its popup until the log-on time-out.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    Client client;
    client.port = silent.serverPort();
    IVantorLibrary* library = GetVantorLibrary();
    ProxyInfo direct{};
    IVantorSession* session = library->Initialize(&client, &direct, "", 0, nullptr, owner.m_hWnd);
    QTimer::singleShot(1200, [] { Shot("waiting"); });
    uint32_t id = 0;
    char text[256] = {};
    int result = session->OpenSessionAndWait(51000, &id, 3, owner.m_hWnd, text, "正在连接升级服务器，请稍候……");
    std::printf("OpenSessionAndWait: %d %s\n", result, text);
    library->Shutdown();
  }
  owner.DestroyWindow();
  LookAtWizard(g_out + "/installation");
  return 0;
}
