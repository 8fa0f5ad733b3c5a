// The store of the lines the user draws on a K-line chart's price pane. The
// lines and the tools that make them come from a drawing-tool provider
// outside the program; until one registers, the store holds no line and
// every operation leaves the chart as it is.
#pragma once

#include "kline_records.h"

class CDC;
struct IDrawLine;

constexpr IID IID_IDrawLineList = wp::MakeGuid("{F4C71D62-23B2-41A1-AB91-18F97EB4E37A}");

struct IDrawLineList : IUnknown {
  virtual IDrawLine* GetCurrentLine() = 0;
  virtual COLORREF GetCurrentLineAttr() = 0;
  virtual void SetCurrentLineAttr(COLORREF colour) = 0;
  virtual void DeleteCurrentLine() = 0;
  virtual void EndLineEdit() = 0;
  virtual BOOL RemoveLines(BOOL all) = 0;
  virtual void SetModified() = 0;
  virtual void Redraw() = 0;
  virtual IKLineGraph* GetHost() = 0;
  virtual ~IDrawLineList() = default;
};

class CDrawLineList : public IDrawLineList {
 public:
  explicit CDrawLineList(DrawContext* context = nullptr) : m_pContext(context) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  IDrawLine* GetCurrentLine() override { return m_pCurrent; }
  COLORREF GetCurrentLineAttr() override { return 0; }
  void SetCurrentLineAttr(COLORREF) override {}
  void DeleteCurrentLine() override {}
  void EndLineEdit() override {}
  BOOL RemoveLines(BOOL) override { return FALSE; }
  void SetModified() override { m_bModified = TRUE; }
  void Redraw() override {}
  IKLineGraph* GetHost() override { return m_pContext && m_pContext->view ? m_pContext->view->graph : nullptr; }

  // A left press in the price pane; TRUE when a line took it.
  BOOL BeginLine(DrawContext* context, int x, int y);
  BOOL SelectLineAtCursor(int* screenPoint);
  IDrawLine* LineAtCursor(int* screenPoint = nullptr);
  void DrawLines(CDC* dc);
  // The stock's line file, when the chart's stock is set and before it
  // changes.
  void LoadLines();
  void SaveLines();
  void SetDrawContext(DrawContext* context) { m_pContext = context; }
  COLORREF GetDefaultColour() const { return m_crDefault; }
  int GetDefaultWidth() const { return m_nDefaultWidth; }
  void SetDefaultColour(COLORREF colour) { m_crDefault = colour; }
  void SetDefaultWidth(int width) { m_nDefaultWidth = width; }

 protected:
  LONG m_nLineRefs = 0;
  IDrawLine* m_pCurrent = nullptr;
  IStockObject* m_pLoadedStock = nullptr;
  int m_nLoadedKType = 0;
  int m_nLoadedFormat = 0;
  BOOL m_bModified = FALSE;
  DrawContext* m_pContext;
  COLORREF m_crDefault = 0xFFFFFF;
  int m_nDefaultWidth = 1;
};
