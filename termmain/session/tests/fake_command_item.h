// A command item that records what is added under it, for the tests of
// the drawing-tool registry.
#pragma once

#include <string>
#include <vector>

#include "command_item.h"
#include "text_codec.h"

// Plays one node of a command tree for a test: adding a command or setting the command id leaves a
// trace in public fields, while the other slots do nothing or give fixed answers. A test fills
// children and handler first, lets the code under test use the item, then reads what was recorded.
class FakeCommandItem final : public ICommandItem {
 public:
  struct Added {
    CommandItemInfo info;
    ICommandHandler* handler;
    std::string caption() const { return wp::Utf8FromUtf16(info.caption); }
  };
  std::vector<Added> added;
  // Not owned: nothing here deletes them, so the test keeps them alive as long as this item.
  std::vector<FakeCommandItem*> children;
  ICommandHandler* handler = nullptr;
  int reserved9Calls = 0;
  int commandId = 0;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // No count is kept, so Release never deletes the item.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  ICommandItem* GetParent() override { return nullptr; }
  int GetChildCount() override { return int(children.size()); }
  ICommandItem* GetChild(int i) override { return children[size_t(i)]; }
  int Reserved6(int, int) override { return 0; }
  // Records the call without making a child: after two adds to an empty item, added holds two
  // entries in call order while GetChildCount still gives 0.
  int AddChild(CommandItemInfo info, ICommandHandler* h) override {
    added.push_back({info, h});
    return 0;
  }
  void Reserved8(int, int, int) override {}
  void Reserved9() override { ++reserved9Calls; }
  int GetType() override { return 4; }
  void SetCode(int) override {}
  int GetCode() override { return 0; }
  void SetCaption(IString*) override {}
  int GetImage() override { return 0; }
  void Enable(BOOL) override {}
  void GetCaption(IString*) override {}
  void SetImage(int) override {}
  BOOL IsEnabled() override { return 1; }
  void SetChecked(BOOL) override {}
  BOOL IsChecked() override { return 0; }
  void GetTooltip(IString*) override {}
  void SetTooltip(IString*) override {}
  void GetPosition(short*, short*) override {}
  int SetPosition(short, short) override { return 0; }
  BOOL IsVisible() override { return 1; }
  void SetVisible(BOOL) override {}
  void SetCommandId(int id) override { commandId = id; }
  int GetCommandId() override { return commandId; }
  ICommandHandler* GetHandler() override { return handler; }
  int Reserved30(int) override { return 0; }
  int Reserved31() override { return 0; }
  void Reserved32(int) override {}
  void Reserved33() override {}
  void Destroy(int) override {}
};
