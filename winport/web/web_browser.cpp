// The browser window: a QWebEngineView hosted in a window of class
// "QuillWebBrowser", its page's signals turned into the control's events.
#include "web_browser.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <map>

#include <unistd.h>

#include "internet.h"
#include "resources.h"
#include "ui_qt.h"

Q_LOGGING_CATEGORY(lcWeb, "winport.web")

namespace wp::web {
namespace {

constexpr const char* kWindowClass = "QuillWebBrowser";

class Page;
class Application;

struct Browser {
  HWND hwnd = 0;
  QPointer<QWebEngineView> view;
  Page* page = nullptr;
  Application* application = nullptr;
  int inRequest = 0;  // inside a before-navigation handler
};

std::map<HWND, Browser*>& Browsers() {
  static auto* browsers = new std::map<HWND, Browser*>;
  return *browsers;
}

Browser* BrowserOf(HWND h) {
  auto it = Browsers().find(h);
  return it == Browsers().end() ? nullptr : it->second;
}

// The application object outlives its window while references remain; it
// then names no browser.
class Application final : public IDispatch {
 public:
  static constexpr IID kSelf = wp::MakeGuid("{6B1E2F5A-93C4-4D0B-8E27-5C1A9F3D7B60}");

  explicit Application(HWND h) : hwnd_(h) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kSelf) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return refs_.AddRef(); }
  ULONG Release() override {
    ULONG n = refs_.Release();
    if (n == 0) delete this;
    return n;
  }
  HWND Window() const { return hwnd_; }
  void Detach() { hwnd_ = 0; }

  // Null for an object this library did not make.
  static Application* From(IDispatch* d) {
    void* self = nullptr;
    if (!d || d->QueryInterface(kSelf, &self) != S_OK) return nullptr;
    auto* app = static_cast<Application*>(static_cast<IDispatch*>(self));
    app->Release();
    return app;
  }

 private:
  ~Application() = default;
  HWND hwnd_;
  wp::RefCount refs_;
};

NMWEBBROWSER Event(HWND h, UINT code) {
  NMWEBBROWSER e{};
  e.hdr.hwndFrom = h;
  e.hdr.idFrom = UINT_PTR(::GetDlgCtrlID(h));
  e.hdr.code = code;
  return e;
}

void Send(HWND h, NMWEBBROWSER& e) {
  HWND parent = ::GetParent(h);
  if (parent) ::SendMessage(parent, WM_NOTIFY, e.hdr.idFrom, reinterpret_cast<LPARAM>(&e));
}

class Page : public QWebEnginePage {
 public:
  explicit Page(HWND h, QObject* parent) : QWebEnginePage(parent), hwnd_(h) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame) return true;
    Browser* b = BrowserOf(hwnd_);
    if (!b) return false;
    QByteArray address = url.toString().toUtf8();
    NMWEBBROWSER e = Event(hwnd_, WBN_BEFORENAVIGATE2);
    e.url = address.constData();
    ++b->inRequest;
    Send(hwnd_, e);
    if ((b = BrowserOf(hwnd_))) --b->inRequest;
    return b && !e.cancel;
  }

  QWebEnginePage* createWindow(WebWindowType) override {
    IDispatch* answer = nullptr;
    NMWEBBROWSER e = Event(hwnd_, WBN_NEWWINDOW2);
    e.ppDisp = &answer;
    Send(hwnd_, e);
    QWebEnginePage* page = nullptr;
    if (answer) {
      Application* app = Application::From(answer);
      Browser* target = app ? BrowserOf(app->Window()) : nullptr;
      if (!e.cancel && target) page = target->page;
      answer->Release();
    }
    if (!page) qCDebug(lcWeb) << "new window refused";
    return page;
  }

  // The engine's own log of a page's console names the page's address,
  // whose query may carry the signed password digest: both go to the log
  // without it.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    QWebEnginePage::javaScriptConsoleMessage(
        level, QString::fromStdString(wp::AddressForLog(message.toStdString())), line,
        QString::fromStdString(wp::AddressForLog(source.toStdString())));
  }

 private:
  HWND hwnd_;
};

void Connect(Browser& b) {
  HWND h = b.hwnd;
  QObject::connect(b.page, &QWebEnginePage::titleChanged, [h](const QString& title) {
    QByteArray text = title.toUtf8();
    NMWEBBROWSER e = Event(h, WBN_TITLECHANGE);
    e.title = text.constData();
    Send(h, e);
  });
  QObject::connect(b.page, &QWebEnginePage::urlChanged, [h](const QUrl& url) {
    QByteArray address = url.toString().toUtf8();
    NMWEBBROWSER e = Event(h, WBN_NAVIGATECOMPLETE2);
    e.url = address.constData();
    Send(h, e);
  });
  QObject::connect(b.page, &QWebEnginePage::loadFinished, [h](bool ok) {
    Browser* now = BrowserOf(h);
    if (!now) return;
    QByteArray address = now->page->url().toString().toUtf8();
    NMWEBBROWSER e = Event(h, WBN_DOCUMENTCOMPLETE);
    e.url = address.constData();
    e.ok = ok ? TRUE : FALSE;
    Send(h, e);
  });
  QObject::connect(b.page, &QWebEnginePage::windowCloseRequested, [h] {
    NMWEBBROWSER e = Event(h, WBN_WINDOWCLOSING);
    Send(h, e);
  });
}

// The engine draws its pages in software here; Qt Quick's software scene
// graph then paints each finished frame as an image within the window's
// own raster painting. Its default, OpenGL, would have Qt compose the whole
// top-level window through OpenGL on every flush from the first view on,
// for good: without a graphics card that costs most of a processor while a
// quote list beside the page repaints a few cells. Before the first view,
// and only where the user chose no scene graph of his own.
void UseSoftwareSceneGraph() {
  static const bool done = [] {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
      QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
  }();
  (void)done;
}

// The engine's browser process refuses to start as root while its sandbox
// is on, and takes the whole program with it. Run as root, the sandbox goes
// (the engine reads its switches when the first view starts), and the log
// says so once.
void AllowRootWithoutSandbox() {
  static const bool done = [] {
    if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return true;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (QByteArray(" " + flags + " ").contains(" --no-sandbox ")) return true;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? QByteArray("--no-sandbox") : flags + " --no-sandbox");
    qCWarning(lcWeb) << "running as root: the web engine's sandbox is off (--no-sandbox)";
    return true;
  }();
  (void)done;
}

LRESULT BrowserProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Browser* b = BrowserOf(h);
  switch (message) {
    case WM_CREATE: {
      AllowRootWithoutSandbox();
      UseSoftwareSceneGraph();
      auto* created = new Browser;
      created->hwnd = h;
      created->view = new QWebEngineView;
      created->page = new Page(h, created->view);
      created->view->setPage(created->page);
      created->application = new Application(h);
      Browsers()[h] = created;
      Connect(*created);
      wp::ui::HostWidget(h, created->view);
      return 0;
    }
    case WM_NCDESTROY: {
      if (b) {
        Browsers().erase(h);
        b->application->Detach();
        b->application->Release();
        delete b;
      }
      return ::DefWindowProc(h, message, wParam, lParam);
    }
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    default: return wp::ui::HostedWindowProc(h, b ? b->view.data() : nullptr, message, wParam, lParam);
  }
}

BOOL CreateBrowser(CWnd* host, const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  RegisterWebBrowser();
  return host->CreateEx(0, kWindowClass, windowName ? windowName : "", style, rect, parent, id);
}

struct Registration {
  Registration() { wp::ui::RegisterControlFactory(kWebBrowserClassId, &CreateBrowser); }
} g_registration;

}  // namespace

void StartWebEngine() {
  static const bool started = [] {
    AllowRootWithoutSandbox();
    UseSoftwareSceneGraph();
    // A page of the browsers' profile brings the engine up; the engine
    // stays when the page goes.
    delete new QWebEnginePage;
    return true;
  }();
  (void)started;
}

void RegisterWebBrowser() {
  static bool done = [] {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &BrowserProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    wc.hInstance = AfxGetInstanceHandle();
    return ::RegisterClass(&wc) != 0;
  }();
  (void)done;
}

}  // namespace wp::web

using namespace wp::web;

CWnd* CWebBrowser2::CreateObject() { return new CWebBrowser2; }

BOOL CWebBrowser2::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                          CCreateContext*) {
  return CreateControl(kWebBrowserClassId, windowName, style, rect, parent, id);
}

void CWebBrowser2::Navigate(const char* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
  Browser* b = BrowserOf(m_hWnd);
  if (!b || !b->view || !url) return;
  QUrl target = QUrl::fromUserInput(QString::fromUtf8(url));
  if (b->inRequest) {
    // A handler of the navigation asks for another: start it afterwards.
    HWND h = m_hWnd;
    QTimer::singleShot(0, [h, target] {
      if (Browser* now = BrowserOf(h); now && now->view) now->view->load(target);
    });
    return;
  }
  b->view->load(target);
}

void CWebBrowser2::Refresh() {
  if (Browser* b = BrowserOf(m_hWnd); b && b->view) b->view->reload();
}

IDispatch* CWebBrowser2::GetApplication() {
  Browser* b = BrowserOf(m_hWnd);
  if (!b) return nullptr;
  b->application->AddRef();
  return b->application;
}

void CWebBrowser2::SetVisible(BOOL visible) {
  if (m_hWnd) ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

CString CWebBrowser2::GetLocationURL() const {
  Browser* b = BrowserOf(m_hWnd);
  return b && b->page ? CString(b->page->url().toString().toUtf8().constData()) : CString();
}

CString CWebBrowser2::GetLocationName() const {
  Browser* b = BrowserOf(m_hWnd);
  return b && b->page ? CString(b->page->title().toUtf8().constData()) : CString();
}
