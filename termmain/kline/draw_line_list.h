// The store of the lines the user draws on a K-line chart's price pane. The
// lines and the tools that make them come from a drawing-tool provider
// outside the program (session_services.h: IDrawTool, IDrawLine); until
// one registers, the store holds no line and every operation leaves the
// chart as it is.
//
// The lines of a stock, period and adjustment are kept in a file of the
// DrawLines folder beside the plug-ins (draw_line_records.h) and travel in
// the chart state as its F2 sub-record.
#pragma once

#include <string>
#include <vector>

#include "kline_records.h"

class CDC;
struct IDrawLine;
struct IDrawTool;
struct IDrawToolRegistry;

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

// Whether the terminal is linked to the chat program (defined with the
// engine, SetKLineChatLinkQuery): while it is, the line store neither
// reads nor writes its files.
BOOL KLineChatLinked();

class CDrawLineList : public IDrawLineList {
 public:
  // The cursors over a line and over one of its handles.
  static constexpr unsigned kLineCursor = 365;
  static constexpr unsigned kHandleCursor = 362;

  explicit CDrawLineList(DrawContext* context = nullptr) : m_pContext(context) {}
  ~CDrawLineList() override;
  CDrawLineList(const CDrawLineList&) = delete;
  CDrawLineList& operator=(const CDrawLineList&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  IDrawLine* GetCurrentLine() override { return m_pCurrent; }
  COLORREF GetCurrentLineAttr() override;
  void SetCurrentLineAttr(COLORREF colour) override;
  void DeleteCurrentLine() override;
  void EndLineEdit() override;
  BOOL RemoveLines(BOOL all) override;
  void SetModified() override { m_bModified = TRUE; }
  void Redraw() override {}
  IKLineGraph* GetHost() override { return m_pContext && m_pContext->view ? m_pContext->view->graph : nullptr; }

  // A left press in the price pane; TRUE when a line took it.
  BOOL BeginLine(DrawContext* context, int x, int y);
  // The line under the mouse becomes the current one; screenPoint, when
  // given, receives the mouse's screen position.
  BOOL SelectLineAtCursor(int* screenPoint);
  // The line under the mouse (its cursor set), or null.
  IDrawLine* LineAtCursor(int* screenPoint = nullptr);
  void DrawLines(CDC* dc);
  // The stock's line file, read when the chart's stock is set and written
  // (when changed) before it changes.
  void LoadLines();
  void SaveLines();
  // The lines leave with their stock: destroyed, nothing remembered.
  void ForgetLines();
  // The F2 sub-record of the chart state: the bytes written (0 without
  // lines or room for a head), -1 when it does not fit.
  int SaveToBlob(BYTE* buffer, int size);
  int LoadFromBlob(const BYTE* data, int size, BOOL apply);

  void SetDrawContext(DrawContext* context) { m_pContext = context; }
  COLORREF GetDefaultColour() const { return m_crDefault; }
  int GetDefaultWidth() const { return m_nDefaultWidth; }
  void SetDefaultColour(COLORREF colour) { m_crDefault = colour; }
  void SetDefaultWidth(int width) { m_nDefaultWidth = width; }
  const std::vector<IDrawLine*>& GetLines() const { return m_lines; }
  BOOL IsModified() const { return m_bModified; }
  // The file the lines of the remembered stock go to; empty without one.
  std::string LineFilePath() const;

 protected:
  // The host's tool registry (released by the caller), or null.
  IDrawToolRegistry* AcquireRegistry() const;
  void DestroyLines(std::vector<IDrawLine*>& lines);
  void Select(IDrawLine* line);
  // The first line under the client point: its hit code in *hit.
  IDrawLine* HitLine(int x, int y, int* hit) const;
  // The folder of the line files (made when missing), "" without a host.
  std::string LineFolder() const;
  BOOL MayStart(IDrawTool* tool);
  BOOL StartLine(IDrawTool* tool, DrawContext* context, int x, int y, BOOL own);

  LONG m_nLineRefs = 0;
  std::vector<IDrawLine*> m_lines;
  IDrawLine* m_pCurrent = nullptr;
  // The stock whose file was read last, by identity and by its code: the
  // chart releases the object on its own schedule.
  IStockObject* m_pLoadedStock = nullptr;
  std::string m_strLoadedCode;
  int m_nLoadedKType = 0;
  int m_nLoadedFormat = 0;
  BOOL m_bModified = FALSE;
  DrawContext* m_pContext;
  COLORREF m_crDefault = 0xFFFFFF;
  int m_nDefaultWidth = 1;
};
