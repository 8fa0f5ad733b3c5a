// Printing into PDF files and the print preview: the order of the printing
// steps, page counts and ranges, the page's drawing area, a scaled drawing
// filling the page, cancelling, an unwritable file, and the preview window.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "print.h"
#include "ui_test_util.h"

namespace {

using wp::ui::PrintClient;

constexpr COLORREF kRed = RGB(255, 0, 0);

// Records the steps; draws a red board of 1020 x 586 logical units fitted
// into the page, as the chart views print.
class Board : public PrintClient {
 public:
  // Zero leaves the maximum page unset, and the job then prints a single page.
  UINT pages = 3;  // 0: unknown length
  std::vector<std::string> steps;
  std::vector<CRect> drawRects;
  std::vector<CSize> resolutions;  // HORZRES, VERTRES seen while printing
  // Starts true and is and-ed on each page, so one page drawn outside printing turns it false for
  // good. It proves nothing unless a page was drawn.
  bool sawPrinting = true;
  bool sawPreview = false;

  BOOL OnPreparePrinting(CPrintInfo* info) override {
    steps.push_back("prepare");
    // The length is set before the base class runs, because the base call is where the print
    // dialog is asked, and its answer may narrow the range.
    if (pages) info->SetMaxPage(pages);
    return PrintClient::OnPreparePrinting(info);
  }
  void OnBeginPrinting(CDC*, CPrintInfo*) override { steps.push_back("begin"); }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    steps.push_back("print " + std::to_string(info->m_nCurPage));
    sawPrinting = sawPrinting && dc->IsPrinting();
    sawPreview = info->m_bPreview;
    drawRects.push_back(info->m_rectDraw);
    resolutions.emplace_back(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    // The isotropic mode uses one scale for both axes, the smaller of the two that fit. On a
    // portrait page the width decides: 1020 units fill it and the 586 units of height take only
    // part of the page. The window extent is set before the viewport extent, as this mode
    // requires.
    dc->SetMapMode(MM_ISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(1020, 586);
    dc->SetViewportOrg(info->m_rectDraw.left, info->m_rectDraw.top);
    dc->SetViewportExt(info->m_rectDraw.Width(), info->m_rectDraw.Height());
    dc->FillSolidRect(0, 0, 1020, 586, kRed);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(20, 20, ("第" + std::to_string(info->m_nCurPage) + "页").c_str());
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { steps.push_back("end"); }
  CString PrintDocumentName() override { return "board"; }
};

// The print dialog's answer for the next jobs.
struct DialogAnswer {
  bool accept = true;
  QString file;
  BOOL landscape = FALSE;
  UINT from = 0, to = 0;
  int asked = 0;
};
DialogAnswer g_answer;

// Stands in for the print dialog through the hook. A refusal returns before info is touched;
// otherwise the answer is written into info, and a from of 0 leaves the page range as the client
// prepared it.
BOOL AnswerDialog(CWnd*, CPrintInfo& info) {
  ++g_answer.asked;
  if (!g_answer.accept) return FALSE;
  info.m_strOutputFile = g_answer.file.toUtf8().constData();
  info.m_bLandscape = g_answer.landscape;
  if (g_answer.from) info.SetPageRange(g_answer.from, g_answer.to);
  return TRUE;
}

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The answer is a global shared by all tests, so it is reset here to keep a refusal or a range
    // from leaking into the next one.
    g_answer = DialogAnswer{};
    g_answer.file = dir.filePath("out.pdf");
    wp::ui::SetPrintDialogHook(&AnswerDialog);
  }
  void TearDown() override { wp::ui::SetPrintDialogHook(nullptr); }

  // The pages of a PDF file (-1 when it is not one).
  static int PdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    QByteArray bytes = f.readAll();
    if (!bytes.startsWith("%PDF-")) return -1;
    // Latin-1 maps each byte to one character, so binary parts of the file do no harm. The
    // lookahead keeps the page tree's "/Type /Pages" from being counted as a page. The count
    // relies on the page objects standing uncompressed in the file.
    return int(QString::fromLatin1(bytes).count(QRegularExpression("/Type\\s*/Page(?![a-zA-Z])")));
  }

  QTemporaryDir dir;
};

TEST_F(Printing, EveryPageGoesThroughTheStepsIntoThePdf) {
  Board board;
  CPrintInfo info;
  ASSERT_TRUE(wp::ui::PrintDocument(board, info));
  EXPECT_EQ(g_answer.asked, 1);
  EXPECT_EQ(board.steps,
            (std::vector<std::string>{"prepare", "begin", "print 1", "print 2", "print 3", "end"}));
  EXPECT_EQ(PdfPages(g_answer.file), 3);
  EXPECT_TRUE(board.sawPrinting);
  EXPECT_FALSE(board.sawPreview);
  // The drawing area is the page inside its margins: A4 portrait at 300 dpi.
  ASSERT_EQ(board.drawRects.size(), 3u);
  CSize res = board.resolutions.front();
  EXPECT_EQ(board.drawRects.front(), CRect(0, 0, res.cx, res.cy));
  // A4 is 210 x 297 mm, and 10 mm off each side leaves 190 x 277 mm. At 300 dpi that is about 2244
  // x 3272 pixels; the tolerance of 3 takes up rounding.
  EXPECT_NEAR(res.cx, 190 / 25.4 * 300, 3);
  EXPECT_NEAR(res.cy, 277 / 25.4 * 300, 3);
}

TEST_F(Printing, RangesOrientationAndUnknownLengthsChooseThePages) {
  struct Case {
    const char* name;
    UINT pages;
    UINT from, to;
    BOOL landscape;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {"all of five", 5, 0, 0, FALSE, {"print 1", "print 2", "print 3", "print 4", "print 5"}},
      {"two to three", 5, 2, 3, TRUE, {"print 2", "print 3"}},
      {"unknown length", 0, 0, 0, FALSE, {"print 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.pages = c.pages;
    g_answer.from = c.from;
    g_answer.to = c.to;
    g_answer.landscape = c.landscape;
    // Each case writes its own file, so a page count cannot come from the PDF of an earlier case.
    g_answer.file = dir.filePath(QString::fromUtf8(c.name) + ".pdf");
    CPrintInfo info;
    ASSERT_TRUE(wp::ui::PrintDocument(board, info));
    std::vector<std::string> printed;
    for (const std::string& s : board.steps)
      if (s.rfind("print", 0) == 0) printed.push_back(s);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(PdfPages(g_answer.file), int(c.printed.size()));
    CSize res = board.resolutions.front();
    // The resolution seen while drawing shows whether the orientation reached the device: wider
    // than high only for landscape.
    EXPECT_EQ(res.cx > res.cy, bool(c.landscape));
  }
}

TEST_F(Printing, ACancelledDialogPrintsNothingAndDirectJobsAskNothing) {
  Board board;
  g_answer.accept = false;
  CPrintInfo info;
  EXPECT_FALSE(wp::ui::PrintDocument(board, info));
  // The dialog is asked within the prepare step, so a refusal stops the job before begin, and no
  // end follows either.
  EXPECT_EQ(board.steps, std::vector<std::string>{"prepare"});
  EXPECT_FALSE(QFile::exists(g_answer.file));

  Board direct;
  CPrintInfo job;
  job.m_bDirect = TRUE;
  job.m_strOutputFile = dir.filePath("direct.pdf").toUtf8().constData();
  // The refused job above has already counted one question. The answer is still set to refuse, so
  // a direct job that did ask would fail as well.
  g_answer.asked = 0;
  EXPECT_TRUE(wp::ui::PrintDocument(direct, job));
  EXPECT_EQ(g_answer.asked, 0);
  EXPECT_EQ(PdfPages(dir.filePath("direct.pdf")), 3);
}

TEST_F(Printing, AnUnwritableFileIsReportedAndFails) {
  Board board;
  g_answer.file = dir.filePath("no/such/folder/out.pdf");
  std::string text;
  // The answer to the message box is arranged beforehand, since the box appears inside
  // PrintDocument; its text is kept to check that it names the file.
  uitest::AnswerNextBox(&text);
  CPrintInfo info;
  EXPECT_FALSE(wp::ui::PrintDocument(board, info));
  EXPECT_NE(text.find("no/such/folder/out.pdf"), std::string::npos);
  // The job still ends its steps.
  EXPECT_EQ(board.steps.back(), "end");
}

TEST_F(Printing, ThePreviewDrawsTheScaledPageAsPrinted) {
  Board board;
  CPrintInfo info;
  info.m_bPreview = TRUE;
  // PreviewPage takes an info that is already prepared, so the prepare step is called by hand here
  // to set the page count.
  ASSERT_TRUE(board.OnPreparePrinting(&info));
  EXPECT_EQ(g_answer.asked, 0);  // a preview shows no print dialog
  QImage page = wp::ui::PreviewPage(board, info, 1, 96);
  ASSERT_FALSE(page.isNull());
  EXPECT_TRUE(board.sawPrinting);
  EXPECT_TRUE(board.sawPreview);
  // The isotropic board spans the page width and keeps its proportions.
  int w = page.width();
  // For a page 718 pixels wide, say, 718 * 586 / 1020 gives a board 412 pixels high. The checks
  // stay 3 pixels off this edge on either side to allow for rounding.
  int boardHeight = w * 586 / 1020;
  // The pixel is compared with qRgb and not with kRed, because a COLORREF keeps red in its lowest
  // byte and a QRgb does not.
  auto red = [&](int x, int y) { return page.pixel(x, y) == qRgb(255, 0, 0); };
  EXPECT_TRUE(red(w - 2, page.height() > 0 ? 1 : 0));
  EXPECT_TRUE(red(1, boardHeight - 3));
  EXPECT_FALSE(red(1, boardHeight + 3));
  EXPECT_EQ(page.pixel(w / 2, page.height() - 2), qRgb(255, 255, 255));
  EXPECT_TRUE(wp::ui::PreviewPage(board, info, 4, 96).isNull());  // past the last page
}

TEST_F(Printing, ThePreviewWindowTurnsPagesAndPrintsFromItsButton) {
  Board board;
  std::vector<QString> numbers;
  std::vector<bool> previousEnabled, nextEnabled;
  // Queued before the preview opens, because RunPrintPreview holds the test until its window
  // closes; the steps run from the window's own event loop.
  QTimer::singleShot(0, [&] {
    // The function holds itself through a shared pointer, so it can put itself on the timer again,
    // every 5 ms, until the modal window is up, even after this outer lambda has returned.
    auto step = std::make_shared<std::function<void()>>();
    *step = [&, step] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(5, *step);
        return;
      }
      auto* number = box->findChild<QLabel*>("pageNumber");
      auto* previous = box->findChild<QPushButton*>("previousPage");
      auto* next = box->findChild<QPushButton*>("nextPage");
      auto note = [&] {
        numbers.push_back(number->text());
        previousEnabled.push_back(previous->isEnabled());
        nextEnabled.push_back(next->isEnabled());
      };
      // Notes page 1, then page 3 after two clicks, then page 2 after one click back. This covers
      // both ends, where one button is disabled, and the middle, where both are enabled.
      note();
      next->click();
      next->click();
      note();
      previous->click();
      note();
      // Nothing here closes the window afterwards, so the test counts on this button to end the
      // preview as well as to start the job.
      box->findChild<QPushButton*>("print")->click();
    };
    (*step)();
  });
  wp::ui::RunPrintPreview(board);
  EXPECT_EQ(numbers, (std::vector<QString>{QString::fromUtf8("第 1 页"), QString::fromUtf8("第 3 页"),
                                           QString::fromUtf8("第 2 页")}));
  EXPECT_EQ(previousEnabled, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(nextEnabled, (std::vector<bool>{true, false, true}));
  // The preview's own begin and end, then the print job's.
  ASSERT_GE(board.steps.size(), 4u);
  EXPECT_EQ(board.steps.front(), "prepare");
  EXPECT_EQ(std::count(board.steps.begin(), board.steps.end(), "begin"), 2);
  EXPECT_EQ(std::count(board.steps.begin(), board.steps.end(), "end"), 2);
  EXPECT_EQ(PdfPages(g_answer.file), 3);
}

}  // namespace
