// Printing into PDF files through Qt's PDF writer, the print dialog and the
// print preview window.
#include "print.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "gdi_private.h"
#include "message_box.h"
#include "ui_log.h"
#include "ui_qt.h"
#include "wnd.h"
#include "wnd_private.h"

namespace wp::ui {
namespace {

constexpr int kPrintDpi = 300;
// As a maximum page, this means the client has not said how many pages there are.
constexpr UINT kUnknownLength = 0xFFFF;

// Replaces the built-in print dialog when set.
PrintDialogHook g_dialogHook = nullptr;
// The path accepted in the last print dialog, offered again for the next job while the program
// runs.
QString g_lastOutput;

// Used for both the PDF writer and the preview pictures, so the two share one printable area: A4
// less 10 mm on each side, 190 by 277 mm upright.
QPageLayout PageLayoutFor(bool landscape) {
  return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

// Gives the top-level window around the owner as dialog parent, or null, which leaves the dialog
// without one.
QWidget* OwnerWidget(CWnd* owner) {
  WindowImpl* w = owner ? WindowImpl::From(owner->m_hWnd) : nullptr;
  return w && w->widget ? w->widget->window() : nullptr;
}

// The document's name as a file name: no folders, no control characters.
QString FileNameOf(const CString& name) {
  QString n = QString::fromUtf8(name.GetString()).trimmed();
  for (QChar& c : n)
    if (c == '/' || c == '\\' || c.unicode() < 0x20) c = '_';
  // An empty name or one that stands for a folder becomes "Print". "a/b" has turned into "a_b" by
  // now and ends as "a_b.pdf".
  if (n.isEmpty() || n == "." || n == "..") n = "Print";
  return n + ".pdf";
}

QString DefaultOutput(PrintClient& client) {
  // The last accepted path wins even if another document is being printed.
  if (!g_lastOutput.isEmpty()) return g_lastOutput;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The home folder stands in when there is no documents folder on disk.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  return QDir(folder).filePath(FileNameOf(client.PrintDocumentName()));
}

// The owner takes no input while a modal window of the printing is up.
class OwnerDisabled {
 public:
  // hwnd_ is kept only if this object did the disabling. An owner that was already disabled is
  // therefore not enabled by the destructor, and nested guards work.
  explicit OwnerDisabled(CWnd* owner) : hwnd_(owner ? owner->m_hWnd : 0) {
    if (hwnd_ && ::IsWindowEnabled(hwnd_)) ::EnableWindow(hwnd_, FALSE);
    else hwnd_ = 0;
  }
  ~OwnerDisabled() {
    // The owner may have been destroyed while the window was up.
    if (hwnd_ && ::IsWindow(hwnd_)) ::EnableWindow(hwnd_, TRUE);
  }

 private:
  HWND hwnd_;
};

// Edits info in place, but only after OK; on cancel it is left untouched and FALSE is returned.
BOOL ShowPrintDialog(CWnd* owner, CPrintInfo& info) {
  QDialog box(OwnerWidget(owner));
  box.setWindowTitle(QString::fromUtf8("打印"));
  auto* grid = new QGridLayout;
  auto* path = new QLineEdit(QString::fromUtf8(info.m_strOutputFile.GetString()));
  path->setObjectName("outputFile");
  auto* browse = new QPushButton(QString::fromUtf8("浏览(&B)..."));
  grid->addWidget(new QLabel(QString::fromUtf8("输出文件:")), 0, 0);
  grid->addWidget(path, 0, 1);
  grid->addWidget(browse, 0, 2);
  QObject::connect(browse, &QPushButton::clicked, &box, [&] {
    QString chosen = QFileDialog::getSaveFileName(&box, QString::fromUtf8("打印到文件"), path->text(),
                                                  QString::fromUtf8("PDF 文件 (*.pdf)"));
    if (!chosen.isEmpty()) path->setText(chosen);
  });
  auto* portrait = new QRadioButton(QString::fromUtf8("纵向(&P)"));
  auto* landscape = new QRadioButton(QString::fromUtf8("横向(&L)"));
  (info.m_bLandscape ? landscape : portrait)->setChecked(true);
  auto* orientation = new QHBoxLayout;
  orientation->addWidget(portrait);
  orientation->addWidget(landscape);
  orientation->addStretch();
  grid->addWidget(new QLabel(QString::fromUtf8("方向:")), 1, 0);
  grid->addLayout(orientation, 1, 1, 1, 2);
  auto* all = new QRadioButton(QString::fromUtf8("全部(&A)"));
  auto* some = new QRadioButton(QString::fromUtf8("页码(&G)"));
  auto* from = new QSpinBox;
  auto* to = new QSpinBox;
  // Without a known length the page boxes run up to 9999, and the end page starts at the first
  // page instead of a made-up last one.
  bool known = info.GetMaxPage() != kUnknownLength;
  for (QSpinBox* s : {from, to}) s->setRange(int(info.GetMinPage()), int(known ? info.GetMaxPage() : 9999));
  from->setValue(int(info.GetFromPage()));
  to->setValue(int(known ? info.GetToPage() : info.GetMinPage()));
  all->setChecked(true);
  auto* range = new QHBoxLayout;
  range->addWidget(all);
  range->addWidget(some);
  range->addWidget(from);
  range->addWidget(new QLabel(QString::fromUtf8("至")));
  range->addWidget(to);
  range->addStretch();
  grid->addWidget(new QLabel(QString::fromUtf8("页码范围:")), 2, 0);
  grid->addLayout(range, 2, 1, 1, 2);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, [&] {
    // OK does nothing while the path is blank, so an accepted dialog has a file name.
    if (!path->text().trimmed().isEmpty()) box.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  auto* top = new QVBoxLayout(&box);
  top->addLayout(grid);
  top->addWidget(buttons);
  // Held until the function returns, so the owner is enabled again on both the OK and the cancel
  // path.
  OwnerDisabled disabled(owner);
  if (box.exec() != QDialog::Accepted) return FALSE;
  QString out = path->text().trimmed();
  // "report" becomes "report.pdf"; a name with another suffix is kept as typed.
  if (QFileInfo(out).suffix().isEmpty()) out += ".pdf";
  info.m_strOutputFile = out.toUtf8().constData();
  info.m_bLandscape = landscape->isChecked() ? TRUE : FALSE;
  // The two ends may be entered in either order: 8 to 3 is stored as 3 to 8. Otherwise info keeps
  // the range it came with.
  if (some->isChecked()) info.SetPageRange(UINT(std::min(from->value(), to->value())), UINT(std::max(from->value(), to->value())));
  return TRUE;
}

// A printing context on a picture of the page (the preview's).
void BindPreview(CDC& dc, std::shared_ptr<QImage> page) {
  DcImpl* d = LookupDc(dc.m_hDC);
  // Read before the call below, since moving page into an argument could empty it before another
  // argument is evaluated.
  QRect r = page->rect();
  BindImage(*d, std::move(page), QPoint(0, 0), r);
  // These flags are set as CreatePrintDC sets them, so the picture counts as a printing context
  // and not as a memory one.
  d->memory = false;
  d->printing = true;
}

std::shared_ptr<QImage> BlankPage(bool landscape, int dpi) {
  QRect paint = PageLayoutFor(landscape).paintRectPixels(dpi);
  // At least one pixel each way, as a QImage without size cannot be drawn on.
  auto page = std::make_shared<QImage>(std::max(1, paint.width()), std::max(1, paint.height()),
                                       QImage::Format_RGB32);
  page->fill(Qt::white);
  // Qt keeps resolution per metre: 96 dpi gives 96 / 0.0254 = 3779.5, rounded to 3780.
  page->setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  page->setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  return page;
}

// Draws and closes one page. The caller must have set m_nCurPage, run OnPrepareDC and started the
// page.
void PrintPage(PrintClient& client, CDC& dc, CPrintInfo& info) {
  // The drawing area is reset for each page, so what a client cut from it on the previous page
  // does not carry over.
  info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
  client.OnPrint(&dc, &info);
  dc.EndPage();
}

}  // namespace

// An override can set the page range on info and then call DoPreparePrinting, whose dialog starts
// from those values.
BOOL PrintClient::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(*this, info); }
void PrintClient::OnBeginPrinting(CDC*, CPrintInfo*) {}
void PrintClient::OnPrepareDC(CDC*, CPrintInfo* info) {
  // With an unknown length, this default lets page 1 through and stops at page 2. A client that
  // finds its end while printing must override it to go on.
  if (info && info->GetMaxPage() == kUnknownLength) info->m_bContinuePrinting = info->m_nCurPage == 1;
}
void PrintClient::OnEndPrinting(CDC*, CPrintInfo*) {}

// A null hook brings the built-in dialog back.
void SetPrintDialogHook(PrintDialogHook hook) { g_dialogHook = hook; }

// Fills in an output path first, so the dialog has one to show. Preview and direct jobs then go on
// without a dialog. A cancelled dialog returns FALSE and its path is not remembered.
BOOL DoPreparePrinting(PrintClient& client, CPrintInfo* info) {
  if (!info) return FALSE;
  if (info->m_strOutputFile.IsEmpty()) info->m_strOutputFile = DefaultOutput(client).toUtf8().constData();
  if (info->m_bPreview || info->m_bDirect) return TRUE;
  BOOL ok = g_dialogHook ? g_dialogHook(client.PrintOwner(), *info) : ShowPrintDialog(client.PrintOwner(), *info);
  if (ok) g_lastOutput = QString::fromUtf8(info->m_strOutputFile.GetString());
  return ok;
}

// Turns an existing context into a PDF printing context. It fails on an unknown context or an
// empty path; trouble with writing the file is noticed later, when PrintDocument starts a page.
BOOL CreatePrintDC(CDC& dc, const char* path, BOOL landscape) {
  DcImpl* d = LookupDc(dc.m_hDC);
  if (!d || !path || !*path) return FALSE;
  auto writer = std::make_unique<QPdfWriter>(QString::fromUtf8(path));
  writer->setResolution(kPrintDpi);
  writer->setPageLayout(PageLayoutFor(landscape));
  writer->setCreator(QString::fromStdString(wp::ApplicationName()));
  // Bound by raw pointer while writer still owns the object; the move below hands over ownership
  // without moving the QPdfWriter itself, so the pointer stays good.
  BindDevice(*d, writer.get());
  d->pdf = std::move(writer);
  d->memory = false;
  d->printing = true;
  d->pageOpen = false;
  d->pagesStarted = 0;
  return TRUE;
}

// Runs a job in a fixed order: OnPreparePrinting, OnBeginPrinting, then OnPrepareDC and OnPrint
// per page, then OnEndPrinting. A cancelled or failed setup returns before OnBeginPrinting; after
// it, the loop's early exits still reach OnEndPrinting and EndDoc.
BOOL PrintDocument(PrintClient& client, CPrintInfo& info) {
  info.m_bPreview = FALSE;
  if (!client.OnPreparePrinting(&info)) return FALSE;
  // An overridden OnPreparePrinting need not have called DoPreparePrinting, so the path may still
  // be empty.
  if (info.m_strOutputFile.IsEmpty()) info.m_strOutputFile = DefaultOutput(client).toUtf8().constData();
  CDC dc;
  if (!CreatePrintDC(dc, info.m_strOutputFile.GetString(), info.m_bLandscape)) return FALSE;
  dc.StartDoc(client.PrintDocumentName().GetString());
  client.OnBeginPrinting(&dc, &info);
  bool written = true;
  // Keeps the last page from falling below the first: from 5 to 0 gives 5, so one page is still
  // asked for.
  UINT last = std::max(info.GetFromPage(), info.GetToPage());
  for (UINT page = info.GetFromPage(); page <= last; ++page) {
    info.m_nCurPage = page;
    // Set anew before OnPrepareDC, which clears it to end the job.
    info.m_bContinuePrinting = TRUE;
    client.OnPrepareDC(&dc, &info);
    // Tested before StartPage, so a client that stops here leaves no blank page at the end.
    if (!info.m_bContinuePrinting) break;
    if (dc.StartPage() < 0) {
      written = false;
      break;
    }
    PrintPage(client, dc, info);
    // Page numbers end at 0xFFFF, even if the range asks for more.
    if (page == kUnknownLength) break;
  }
  client.OnEndPrinting(&dc, &info);
  dc.EndDoc();
  if (!written) {
    qCWarning(lcUiGdi).noquote() << "cannot write the print file" << info.m_strOutputFile.GetString();
    CString text = CString("无法写入打印文件: ") + info.m_strOutputFile;
    CWnd* owner = client.PrintOwner();
    ::MessageBox(owner ? owner->m_hWnd : 0, text.GetString(), nullptr, MB_OK | MB_ICONSTOP);
  }
  return written ? TRUE : FALSE;
}

// Draws one page into a picture. A page outside the range, or one the client declines, gives a
// null image.
QImage PreviewPage(PrintClient& client, CPrintInfo& info, UINT page, int dpi) {
  CDC dc;
  BindPreview(dc, BlankPage(info.m_bLandscape, dpi));
  info.m_nCurPage = page;
  info.m_bContinuePrinting = TRUE;
  client.OnPrepareDC(&dc, &info);
  // The range is checked after OnPrepareDC because the client may settle its page count in there.
  if (!info.m_bContinuePrinting || page < info.GetMinPage() || page > info.GetMaxPage()) return QImage();
  DcImpl* d = LookupDc(dc.m_hDC);
  // A second reference, which keeps the picture available whatever EndDoc does to the context.
  std::shared_ptr<QImage> image = d->image;
  dc.StartPage();
  PrintPage(client, dc, info);
  dc.EndDoc();
  return *image;
}

void RunPrintPreview(PrintClient& client) {
  CPrintInfo info;
  info.m_bPreview = TRUE;
  if (!client.OnPreparePrinting(&info)) return;
  constexpr int kPreviewDpi = 96;
  // This context lives from OnBeginPrinting to OnEndPrinting for the client to measure on; the
  // pages themselves are drawn on contexts of their own.
  CDC attributes;
  BindPreview(attributes, BlankPage(info.m_bLandscape, kPreviewDpi));
  client.OnBeginPrinting(&attributes, &info);

  QDialog box(OwnerWidget(client.PrintOwner()));
  box.setWindowTitle(QString::fromUtf8("打印预览"));
  auto* print = new QPushButton(QString::fromUtf8("打印(&P)..."));
  print->setObjectName("print");
  auto* previous = new QPushButton(QString::fromUtf8("上一页(&V)"));
  previous->setObjectName("previousPage");
  auto* next = new QPushButton(QString::fromUtf8("下一页(&N)"));
  next->setObjectName("nextPage");
  auto* close = new QPushButton(QString::fromUtf8("关闭(&C)"));
  close->setObjectName("close");
  auto* number = new QLabel;
  number->setObjectName("pageNumber");
  auto* bar = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(print), static_cast<QWidget*>(previous), static_cast<QWidget*>(next),
                     static_cast<QWidget*>(number)})
    bar->addWidget(w);
  bar->addStretch();
  bar->addWidget(close);
  auto* sheet = new QLabel;
  sheet->setObjectName("pageImage");
  sheet->setAlignment(Qt::AlignCenter);
  sheet->setStyleSheet("background: #808080; padding: 12px;");
  auto* scroll = new QScrollArea;
  scroll->setWidget(sheet);
  scroll->setWidgetResizable(true);
  auto* top = new QVBoxLayout(&box);
  top->addLayout(bar);
  top->addWidget(scroll, 1);
  box.resize(900, 700);

  UINT current = info.GetMinPage();
  // Asks the client whether a page exists without drawing it. The 8 dpi page is about 60 pixels
  // wide, so the probe costs little memory. It leaves info.m_nCurPage at the probed page, which
  // PreviewPage sets again.
  auto exists = [&](UINT page) {
    if (page < info.GetMinPage() || page > info.GetMaxPage()) return false;
    CDC probe;
    BindPreview(probe, BlankPage(info.m_bLandscape, 8));
    info.m_nCurPage = page;
    info.m_bContinuePrinting = TRUE;
    client.OnPrepareDC(&probe, &info);
    return info.m_bContinuePrinting != FALSE;
  };
  auto show = [&](UINT page) {
    current = page;
    QImage picture = PreviewPage(client, info, page, kPreviewDpi);
    sheet->setPixmap(QPixmap::fromImage(picture));
    number->setText(QString::fromUtf8("第 %1 页").arg(page));
    // The buttons' state is what keeps current in range, as their handlers do not check it.
    previous->setEnabled(page > info.GetMinPage());
    // For an unknown length, looking one page ahead is the way to learn that the document ends
    // here.
    next->setEnabled(page < kUnknownLength && exists(page + 1));
  };
  bool printAfter = false;
  QObject::connect(previous, &QPushButton::clicked, &box, [&] { show(current - 1); });
  QObject::connect(next, &QPushButton::clicked, &box, [&] { show(current + 1); });
  QObject::connect(close, &QPushButton::clicked, &box, &QDialog::reject);
  QObject::connect(print, &QPushButton::clicked, &box, [&] {
    // Just noted here; the job runs after the preview has closed and OnEndPrinting was called, so
    // the client does not get two jobs nested in each other.
    printAfter = true;
    box.accept();
  });
  show(current);
  {
    // The block ends the guard before printing starts, so the owner is enabled again when the
    // print dialog takes its turn.
    OwnerDisabled disabled(client.PrintOwner());
    box.exec();
  }
  client.OnEndPrinting(&attributes, &info);
  if (printAfter) {
    // A fresh CPrintInfo, so the job does not inherit the preview flag or page state and goes
    // through OnPreparePrinting again.
    CPrintInfo job;
    PrintDocument(client, job);
  }
}

}  // namespace wp::ui
