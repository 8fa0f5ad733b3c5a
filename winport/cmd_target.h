// Command targets: objects that handle commands (menu items, tool-bar
// buttons, accelerators) by id and tell whether a command is enabled,
// checked or retitled (the command-UI update). Windows, documents, threads
// and the application are command targets; frames route a command through
// several of them until one handles it.
//
// Handlers are mapped at run time (usually in the constructor):
//   MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
//   MapUpdateCommandUI(ID_VIEW_BAR, [this](CCmdUI* ui) { ui->SetCheck(shown_); });
// The handler mapped last for an id wins, so a derived class overrides
// what its base mapped.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "object.h"

class CCmdTarget;
class CMenu;
class CWnd;

// The codes OnCmdMsg is called with: a command, or a request for the state
// of one (extra is then the CCmdUI).
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

// The state record of one menu item, tool-bar button or status pane. The
// base records what the handlers asked for; the menus, bars and panes
// derive from it and apply the calls to their item.
class WINPORT_API CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;
  CWnd* m_pOther = nullptr;  // the bar, for its buttons and panes
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(const char* text);
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Asks target for the state. When no update handler says whether the
  // command is enabled and disableIfNoHandler is set, it is enabled exactly
  // when some handler on the route would run it. TRUE when a handler of
  // either kind answered.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

  // What the last calls asked for.
  bool enabled = true;
  int checked = 0;
  bool checkSet = false;
  bool textSet = false;
  std::string text;
};

class WINPORT_API CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget();
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  ~CCmdTarget() override;

  // Runs the handler of (id, code) when this target has one: TRUE when it
  // ran. code CN_UPDATE_COMMAND_UI asks the update handler with extra as
  // the CCmdUI (a handler that calls ContinueRouting counts as none). A
  // non-null handlerInfo only asks whether a handler exists.
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);

  void MapCommand(UINT id, std::function<void()> handler, UINT code = CN_COMMAND);
  void MapCommandRange(UINT first, UINT last, std::function<void(UINT id)> handler, UINT code = CN_COMMAND);
  void MapUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler);
  void MapUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);

  // The update handlers of this target alone for the record's id (no
  // routing): TRUE when one answered.
  BOOL RunUpdateHandler(CCmdUI* cmdUI);

 private:
  struct CommandMaps;
  std::unique_ptr<CommandMaps> commandMaps_;
};
