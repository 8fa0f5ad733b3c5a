#include "draw_line_list.h"

#include <algorithm>
#include <cstdio>

#include <QLoggingCategory>

#include "dc.h"
#include "draw_line_records.h"
#include "file_handle.h"
#include "host_services.h"
#include "paths.h"
#include "session_services.h"
#include "stock_objects.h"
#include "string_value.h"
#include "sync.h"
#include "text_codec.h"
#include "wnd.h"

Q_LOGGING_CATEGORY(lcDrawLines, "termmain.drawlines")

namespace {

BOOL KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

CDrawLineList::~CDrawLineList() {
  DestroyLines(m_lines);
  m_pCurrent = nullptr;
}

HRESULT CDrawLineList::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IDrawLineList || iid == IID_IUnknown) {
    *out = static_cast<IDrawLineList*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CDrawLineList::AddRef() { return ULONG(__atomic_add_fetch(&m_nLineRefs, 1, __ATOMIC_SEQ_CST)); }

ULONG CDrawLineList::Release() {
  // The chart's own store lives in the chart, which never frees it here.
  return ULONG(__atomic_sub_fetch(&m_nLineRefs, 1, __ATOMIC_SEQ_CST));
}

void CDrawLineList::DestroyLines(std::vector<IDrawLine*>& lines) {
  std::vector<IDrawLine*> going;
  going.swap(lines);
  for (IDrawLine* line : going)
    if (line) line->Destroy();
}

// ---- the current line ----

COLORREF CDrawLineList::GetCurrentLineAttr() { return m_pCurrent ? m_pCurrent->GetColour() : 0; }

void CDrawLineList::SetCurrentLineAttr(COLORREF colour) {
  if (!m_pCurrent) return;
  m_pCurrent->SetColour(colour);
  Redraw();
  SetModified();
}

void CDrawLineList::DeleteCurrentLine() {
  if (!m_pCurrent) return;
  auto it = std::find(m_lines.begin(), m_lines.end(), m_pCurrent);
  if (it == m_lines.end()) return;
  m_lines.erase(it);
  m_pCurrent->Destroy();
  m_pCurrent = nullptr;
  m_bModified = TRUE;
  Redraw();
}

void CDrawLineList::EndLineEdit() {
  if (!m_pCurrent) return;
  if (m_pCurrent->IsDrawing()) {
    m_pCurrent->FinishDrawing();
    return;
  }
  RemoveLines(FALSE);
  Redraw();
}

BOOL CDrawLineList::RemoveLines(BOOL all) {
  const bool hadLines = !m_lines.empty();
  BOOL removed = FALSE;
  std::vector<IDrawLine*> kept;
  for (IDrawLine* line : m_lines) {
    if (all || !line->IsComplete()) {
      line->Destroy();
      removed = TRUE;
    } else {
      kept.push_back(line);
    }
  }
  m_lines.swap(kept);
  m_pCurrent = nullptr;
  if (hadLines) m_bModified = TRUE;
  return removed;
}

void CDrawLineList::ForgetLines() {
  DestroyLines(m_lines);
  m_pCurrent = nullptr;
  m_pLoadedStock = nullptr;
  m_strLoadedCode.clear();
  m_bModified = FALSE;
}

// ---- the mouse ----

IDrawLine* CDrawLineList::HitLine(int x, int y, int* hit) const {
  for (IDrawLine* line : m_lines) {
    const int h = line->HitTest(x, y);
    if (h == 1 || h == 2) {
      if (hit) *hit = h;
      return line;
    }
  }
  return nullptr;
}

IDrawLine* CDrawLineList::LineAtCursor(int* screenPoint) {
  POINT p{};
  ::GetCursorPos(&p);
  if (screenPoint) {
    screenPoint[0] = p.x;
    screenPoint[1] = p.y;
  }
  if (!m_pContext || !m_pContext->owner) return nullptr;
  ::ScreenToClient(m_pContext->owner, &p);
  int hit = 0;
  IDrawLine* line = HitLine(p.x, p.y, &hit);
  if (!line) return nullptr;
  if (HCURSOR cursor = AfxLoadCursor(hit == 2 ? kHandleCursor : kLineCursor)) ::SetCursor(cursor);
  return line;
}

void CDrawLineList::Select(IDrawLine* line) {
  if (m_pCurrent && m_pCurrent != line) m_pCurrent->SetSelected(FALSE);
  m_pCurrent = line;
  if (line) line->SetSelected(TRUE);
  Redraw();
}

BOOL CDrawLineList::SelectLineAtCursor(int* screenPoint) {
  IDrawLine* line = LineAtCursor(screenPoint);
  if (!line) return FALSE;
  Select(line);
  return TRUE;
}

BOOL CDrawLineList::MayStart(IDrawTool* tool) {
  if (!tool->NeedsChartCheck()) return TRUE;
  IKLineGraph* chart = GetHost();
  return chart && chart->CanDraw();
}

// own: the line keeps the tool's colour and width; else it takes the list's.
BOOL CDrawLineList::StartLine(IDrawTool* tool, DrawContext* context, int x, int y, BOOL own) {
  if (!MayStart(tool)) return FALSE;
  IDrawLine* line = nullptr;
  if (!tool->CreateLine(x, y, GetHost(), context, &line, this) || !line) return FALSE;
  if (!own) {
    line->SetColour(m_crDefault);
    line->SetWidth(m_nDefaultWidth);
  }
  m_lines.push_back(line);
  m_bModified = TRUE;
  Redraw();
  return TRUE;
}

BOOL CDrawLineList::BeginLine(DrawContext* context, int x, int y) {
  if (!GetHost()) return FALSE;
  DrawContext* ctx = context ? context : m_pContext;
  IDrawTool* tool = ctx && ctx->view ? ctx->view->armedTool : nullptr;
  if (tool && KeyHeld(VK_CONTROL)) return StartLine(tool, ctx, x, y, TRUE);
  if (IDrawLine* line = HitLine(x, y, nullptr)) {
    Select(line);
    line->BeginDrag(x, y);
    return TRUE;
  }
  if (tool) return StartLine(tool, ctx, x, y, FALSE);
  if (m_pCurrent) {
    m_pCurrent->SetSelected(FALSE);
    m_pCurrent = nullptr;
    Redraw();
  }
  return FALSE;
}

// ---- painting ----

void CDrawLineList::DrawLines(CDC* dc) {
  if (!dc || !m_pContext || !m_pContext->owner || !m_pContext->kdata || !m_pContext->stock) return;
  IKLineGraph* chart = GetHost();
  const RECT* pane = chart ? chart->GetPricePaneRect() : nullptr;
  if (!pane) return;
  for (IDrawLine* line : m_lines) line->Draw(dc->GetSafeHdc(), pane);
}

// ---- the line files ----

IDrawToolRegistry* CDrawLineList::AcquireRegistry() const {
  IHostServices* host = m_pContext ? m_pContext->host : nullptr;
  void* p = nullptr;
  if (!host || host->GetServiceObject(CLSID_DrawToolRegistry, IID_IDrawToolRegistry, &p) != S_OK || !p)
    return nullptr;
  return static_cast<IDrawToolRegistry*>(p);
}

std::string CDrawLineList::LineFolder() const {
  IHostServices* host = m_pContext ? m_pContext->host : nullptr;
  if (!host) return {};
  IString* text = CreateStringValue(nullptr);
  host->GetPluginDirectory(text);
  std::string plugins = text->GetString() ? wp::FromCodePage(text->GetString()) : std::string();
  text->Release();
  if (plugins.empty()) return {};
  while (plugins.size() > 1 && (plugins.back() == '/' || plugins.back() == '\\')) plugins.pop_back();
  const std::string folder = plugins + "/DrawLines";
  EnsureDirectory(folder.c_str());
  return folder;
}

std::string CDrawLineList::LineFilePath() const {
  if (!m_pLoadedStock) return {};
  const auto name = drawlines::LineFileName(m_strLoadedCode, m_nLoadedKType, m_nLoadedFormat);
  if (!name) return {};
  const std::string folder = LineFolder();
  if (folder.empty()) return {};
  const auto path = wp::SafeJoin(folder, *name);
  return path ? *path : std::string();
}

void CDrawLineList::SaveLines() {
  if (KLineChatLinked() || !m_pLoadedStock || !m_bModified) return;
  const std::string path = LineFilePath();
  if (path.empty()) return;
  if (m_lines.empty()) {
    if (::DeleteFile(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
      m_bModified = FALSE;
    else
      qCWarning(lcDrawLines) << "cannot delete" << path.c_str();
    return;
  }
  // The lines go to a file beside the old one, which they replace only once
  // all of them are written: a failed write leaves the old lines.
  const std::string temporary = path + ".tmp";
  HANDLE file = ::CreateFile(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    qCWarning(lcDrawLines) << "cannot write" << temporary.c_str();
    return;
  }
  for (IDrawLine* line : m_lines) {
    IDrawTool* tool = line->GetTool();
    if (!tool) continue;
    uint8_t name[drawlines::kNameField];
    drawlines::PutToolName(name, tool->GetName());
    DWORD written = 0;
    if (!::WriteFile(file, name, sizeof name, &written, nullptr)) break;
    tool->SaveLine(file, line, GetHost());
  }
  const bool whole = !wp::FileWriteFailed(file) && ::FlushFileBuffers(file);
  ::CloseHandle(file);
  if (!whole || std::rename(temporary.c_str(), path.c_str()) != 0) {
    qCWarning(lcDrawLines) << "the lines were not saved to" << path.c_str();
    ::DeleteFile(temporary.c_str());
    return;
  }
  m_bModified = FALSE;
}

void CDrawLineList::LoadLines() {
  if (KLineChatLinked()) {
    // The chat program's chart state brings the lines; the old stock's go.
    ForgetLines();
    return;
  }
  DrawContext* ctx = m_pContext;
  if (!ctx || !ctx->stock || !ctx->kdata || !ctx->view || !ctx->view->graph) return;
  m_pLoadedStock = ctx->stock;
  const char* code = ctx->stock->GetStockMarketCode();
  m_strLoadedCode = code ? code : "";
  m_nLoadedKType = ctx->kdata->GetKType();
  m_nLoadedFormat = ctx->kdata->GetCurFormat();
  const std::string path = LineFilePath();
  DestroyLines(m_lines);
  m_pCurrent = nullptr;
  if (path.empty()) return;
  HANDLE file = ::CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  if (IDrawToolRegistry* registry = AcquireRegistry()) {
    for (;;) {
      uint8_t field[drawlines::kNameField];
      DWORD read = 0;
      if (!::ReadFile(file, field, sizeof field, &read, nullptr) || read < sizeof field) break;
      IDrawTool* tool = registry->FindTool(drawlines::ToolNameOf(field, sizeof field).c_str());
      if (!tool) break;
      IDrawLine* line = nullptr;
      if (tool->LoadLine(file, &line, ctx, GetHost(), this) && line) m_lines.push_back(line);
    }
    registry->Release();
  }
  ::CloseHandle(file);
}

// ---- the chart state's F2 sub-record ----

int CDrawLineList::SaveToBlob(BYTE* buffer, int size) {
  if (!buffer || size < drawlines::kHead || m_lines.empty()) return 0;
  int at = 0;
  for (IDrawLine* line : m_lines) {
    IDrawTool* tool = line->GetTool();
    if (!tool) continue;
    const int n = drawlines::PutLineRecords(buffer, size, &at, tool->GetName(), [&](uint8_t* payload, int room) {
      return tool->SaveLineToBuffer(line, payload, room);
    });
    if (n < 0) return -1;
  }
  return at;
}

int CDrawLineList::LoadFromBlob(const BYTE* data, int size, BOOL apply) {
  IDrawToolRegistry* registry = AcquireRegistry();
  if (!registry) return 1;
  std::vector<IDrawLine*> loaded;
  IDrawTool* tool = nullptr;
  drawlines::WalkLineBlob(
      data, size, [&](const std::string& name) { tool = registry->FindTool(name.c_str()); },
      [&](const uint8_t* payload, int length) {
        if (!tool) return;
        IDrawLine* line = nullptr;
        if (!tool->LoadLineFromBuffer(&line, m_pContext, GetHost(), this, payload, length, apply) || !line) return;
        // A check only reads; what it made goes again.
        if (apply)
          loaded.push_back(line);
        else
          line->Destroy();
      });
  registry->Release();
  if (apply) {
    DestroyLines(m_lines);
    m_pCurrent = nullptr;
    m_lines.swap(loaded);
  }
  return 1;
}
