// A base for test doubles of a drawing tool: the COM slots count nothing,
// and every slot a double does not care about answers nothing (no line, no
// bytes); a double overrides its name and what its test drives.
#pragma once

#include "session_services.h"

class DrawToolStub : public IDrawTool {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  BOOL Initialize(IHostServices*) override { return TRUE; }
  void Destroy() override {}
  const char* GetName() override { return ""; }
  BOOL NeedsChartCheck() override { return FALSE; }
  BOOL CreateLine(int, int, IKLineGraph*, DrawContext*, IDrawLine** out, IDrawLineList*) override {
    if (out) *out = nullptr;
    return FALSE;
  }
  BOOL LoadLine(HANDLE, IDrawLine** out, DrawContext*, IKLineGraph*, IDrawLineList*) override {
    if (out) *out = nullptr;
    return FALSE;
  }
  void SaveLine(HANDLE, IDrawLine*, IKLineGraph*) override {}
  BOOL GetCommandCode(int*) override { return FALSE; }
  int Reserved12() override { return 0; }
  int SaveLineToBuffer(IDrawLine*, BYTE*, int) override { return -1; }
  BOOL LoadLineFromBuffer(IDrawLine** out, DrawContext*, IKLineGraph*, IDrawLineList*, const BYTE*, int,
                          BOOL) override {
    if (out) *out = nullptr;
    return FALSE;
  }
};
