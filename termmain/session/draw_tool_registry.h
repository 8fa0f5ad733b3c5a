// The registry of drawing tools: tools by name and in a display order
// taken from weights under the program's registry key (highest first, ties
// in registration order), the menu or tool-bar commands for them, and
// whether the K-line drawing tool bar is shown. No tool of this system
// registers itself; tools come from a provider outside it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "command_item.h"
#include "registry.h"
#include "session_services.h"

class CDrawToolRegistry final : public IDrawToolRegistry {
 public:
  // Opens (or creates) "<root>\cData\DrawTools" under the host's registry root.
  explicit CDrawToolRegistry(IHostServices* host);
  ~CDrawToolRegistry() override;
  CDrawToolRegistry(const CDrawToolRegistry&) = delete;
  CDrawToolRegistry& operator=(const CDrawToolRegistry&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  int RegisterTool(IDrawTool* tool) override;
  IDrawTool* FindTool(const char* name) override;
  DrawToolPosition GetHeadPosition() override;
  IDrawTool* GetNextTool(DrawToolPosition* position) override;
  int Reserved7() override { return 0; }
  IDrawTool* GetToolAt(int index) override;
  int Reserved9() override { return 0; }
  int Reserved10() override { return 0; }
  void AddToolCommands(ICommandItem* parent, ICommandHandler* handler, BOOL asMenu, int groupSize,
                       ICommandHandler* extraHandler) override;
  BOOL IsToolBarShown() override;

  // The command id that AddToolCommands gives a tool's item (its identity).
  int ToolCommandId(IDrawTool* tool) const;
  IDrawTool* ToolOfCommandId(int id) const;
  ICommandHandler* GetCommandHandler() { return &handler_; }

 private:
  class Handler final : public ICommandHandler {
   public:
    explicit Handler(CDrawToolRegistry& owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID iid, void** out) override { return owner_.QueryInterface(iid, out); }
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    void Reserved3() override {}
    void UpdateCommandUI(ICommandItem*) override {}
    void ExecCommand(ICommandItem* item) override;

   private:
    CDrawToolRegistry& owner_;
  };

  DWORD Weight(const char* name) const;
  void AddSettingsCommands(ICommandItem* parent, ICommandHandler* handler, BOOL asMenu,
                           ICommandHandler* extraHandler);

  wp::RefCount refs_{0};
  Handler handler_{*this};
  IHostServices* host_;
  HKEY key_ = nullptr;
  std::map<std::string, IDrawTool*> byName_;
  std::vector<IDrawTool*> display_;
  std::map<IDrawTool*, int> ids_;
  int nextId_ = 1;
};
