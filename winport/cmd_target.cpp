/*
 * Keeps each target's command and update handlers as lists of id ranges and finds the one to run
 * for an id. The Map calls append to these lists, and OnCmdMsg searches them from the end, so
 * later entries win. CCmdUI::DoUpdate uses the same OnCmdMsg twice: first to ask for the state,
 * then, if needed, to see whether the command has a handler.
 */
#include "cmd_target.h"

#include <vector>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL on) {
  enabled = on != FALSE;
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
  checked = check;
  checkSet = true;
}

void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(const char* t) {
  textSet = true;
  text = t ? t : "";
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  if (!target) return FALSE;
  m_bEnableChanged = FALSE;
  BOOL answered = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  if (!m_bEnableChanged && disableIfNoHandler) {
    // Only the pointer being non-null matters: it makes OnCmdMsg report whether a handler exists
    // without running it.
    int probe = 1;
    BOOL runs = target->OnCmdMsg(m_nID, CN_COMMAND, this, &probe);
    Enable(runs);
    answered = answered || runs;
  }
  return answered;
}

// ---- CCmdTarget ----

struct CCmdTarget::CommandMaps {
  struct Command {
    // Both ends of the range are included; a single id is stored with first equal to last.
    UINT first, last, code;
    std::function<void(UINT)> handler;
  };
  struct Update {
    UINT first, last;
    std::function<void(CCmdUI*)> handler;
  };
  std::vector<Command> commands;
  std::vector<Update> updates;
};

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

void CCmdTarget::MapCommand(UINT id, std::function<void()> handler, UINT code) {
  MapCommandRange(id, id, [h = std::move(handler)](UINT) { h(); }, code);
}

void CCmdTarget::MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler, UINT code) {
  if (!commandMaps_) commandMaps_ = std::make_unique<CommandMaps>();
  commandMaps_->commands.push_back(CommandMaps::Command{first, last, code, std::move(handler)});
}

void CCmdTarget::MapUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler) {
  MapUpdateCommandUIRange(id, id, std::move(handler));
}

void CCmdTarget::MapUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler) {
  if (!commandMaps_) commandMaps_ = std::make_unique<CommandMaps>();
  commandMaps_->updates.push_back(CommandMaps::Update{first, last, std::move(handler)});
}

BOOL CCmdTarget::RunUpdateHandler(CCmdUI* ui) {
  if (!commandMaps_ || !ui) return FALSE;
  auto& updates = commandMaps_->updates;
  // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0 and an
  // empty list is skipped.
  for (size_t i = updates.size(); i-- > 0;) {
    if (ui->m_nID < updates[i].first || ui->m_nID > updates[i].last) continue;
    // A copy: the handler may map or unmap while it runs.
    auto handler = updates[i].handler;
    ui->m_bContinueRouting = FALSE;
    handler(ui);
    // A handler that called ContinueRouting makes this FALSE, and the target's earlier handlers
    // for the id are not tried.
    return !ui->m_bContinueRouting;
  }
  return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
  if (!commandMaps_) return FALSE;
  if (code == CN_UPDATE_COMMAND_UI) {
    auto* ui = static_cast<CCmdUI*>(extra);
    if (!ui) return FALSE;
    if (handlerInfo) {
      for (auto& u : commandMaps_->updates)
        if (id >= u.first && id <= u.last) return TRUE;
      return FALSE;
    }
    UINT saved = ui->m_nID;
    // RunUpdateHandler matches on the record's own id, so the requested id is put there for the
    // call and the caller's restored afterwards.
    ui->m_nID = id;
    BOOL r = RunUpdateHandler(ui);
    ui->m_nID = saved;
    return r;
  }
  auto& commands = commandMaps_->commands;
  for (size_t i = commands.size(); i-- > 0;) {
    const auto& c = commands[i];
    if (id < c.first || id > c.last || UINT(code) != c.code) continue;
    if (handlerInfo) return TRUE;
    // Copied because mapping another command from inside the handler may reallocate the vector and
    // destroy the function being run.
    auto handler = c.handler;
    handler(id);
    return TRUE;
  }
  return FALSE;
}
