#include "draw_line_list.h"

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

BOOL CDrawLineList::BeginLine(DrawContext*, int, int) { return FALSE; }
BOOL CDrawLineList::SelectLineAtCursor(int*) { return FALSE; }
IDrawLine* CDrawLineList::LineAtCursor(int*) { return nullptr; }
void CDrawLineList::DrawLines(CDC*) {}
void CDrawLineList::LoadLines() {
  if (m_pContext) {
    m_pLoadedStock = m_pContext->stock;
    m_bModified = FALSE;
  }
}
void CDrawLineList::SaveLines() { m_bModified = FALSE; }
