// Printing and print preview. Pages are drawn through a printing CDC (its
// IsPrinting is TRUE) into a PDF file written by Qt; the preview draws the
// same pages into pictures of the page. The printing steps are a view's:
// prepare (the print dialog), begin, then for each page prepare the
// context and print it, and end.
#pragma once

#include "dc.h"
#include "geometry.h"
#include "win_string.h"
#include "winport_ui_export.h"

class CWnd;

// What the printing steps pass between them.
class WINPORT_UI_API CPrintInfo {
 public:
  // No dialog: the output goes straight to the last or default file.
  BOOL m_bDirect = FALSE;
  BOOL m_bPreview = FALSE;
  // An OnPrepareDC that knows the document ends sets it FALSE.
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  void* m_lpUserData = nullptr;
  // The page's drawing area in device units, set before each OnPrint.
  CRect m_rectDraw;
  CString m_strPageDesc;

  // Where the PDF goes (the print dialog fills it in) and the page.
  CString m_strOutputFile;
  BOOL m_bLandscape = FALSE;

  void SetMinPage(UINT page) { m_nMinPage = page; }
  void SetMaxPage(UINT page) { m_nMaxPage = page; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  // The range chosen in the print dialog (all pages by default).
  void SetPageRange(UINT from, UINT to) {
    m_nFromPage = from;
    m_nToPage = to;
  }
  UINT GetFromPage() const { return m_nFromPage ? m_nFromPage : m_nMinPage; }
  UINT GetToPage() const { return m_nToPage ? m_nToPage : m_nMaxPage; }

 private:
  UINT m_nMinPage = 1;
  UINT m_nMaxPage = 0xFFFF;  // unknown length
  UINT m_nFromPage = 0, m_nToPage = 0;
};

namespace wp::ui {

// The steps a printable window provides; the defaults are the framework's.
class WINPORT_UI_API PrintClient {
 public:
  virtual ~PrintClient() = default;
  // Calls DoPreparePrinting by default.
  virtual BOOL OnPreparePrinting(CPrintInfo* info);
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
  // A document of unknown length prints its first page only.
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info);
  virtual void OnPrint(CDC* dc, CPrintInfo* info) = 0;
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
  // The owner of the print dialog and of the preview window.
  virtual CWnd* PrintOwner() { return nullptr; }
  // The name of the printed document (the default file name).
  virtual CString PrintDocumentName() { return "Print"; }
};

// Shows the print dialog (output file, orientation, page range) unless the
// job is direct or a preview; FALSE when the user cancels.
WINPORT_UI_API BOOL DoPreparePrinting(PrintClient& client, CPrintInfo* info);

// Runs the printing steps into a PDF file. FALSE when preparing was
// cancelled or the file could not be written.
WINPORT_UI_API BOOL PrintDocument(PrintClient& client, CPrintInfo& info);

// A printing context writing a PDF file (A4, 10 mm margins, 300 dots per
// inch), for code that drives StartDoc / StartPage itself.
WINPORT_UI_API BOOL CreatePrintDC(CDC& dc, const char* path, BOOL landscape);

// The preview window over the owner: the pages one at a time, turned with
// the page buttons, and a print button that prints them (modal).
WINPORT_UI_API void RunPrintPreview(PrintClient& client);

// Replaces the print dialog (for tests and batch printing); null restores
// it. The hook fills in the output file and the range, FALSE cancels.
using PrintDialogHook = BOOL (*)(CWnd* owner, CPrintInfo& info);
WINPORT_UI_API void SetPrintDialogHook(PrintDialogHook hook);

}  // namespace wp::ui
