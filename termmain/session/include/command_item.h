// Command items: the menu and tool-bar commands that plug-ins and the
// drawing-tool registry add under the host's root item, with the handler
// that updates and runs them. The command registry of the shell implements
// the items; the record crosses the plug-in boundary by value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "com_base.h"

struct IString;
struct ICommandItem;

constexpr IID IID_ICommandItem = wp::MakeGuid("{C1EFA2E8-4B74-42D8-A8D0-B0E22D4B87D3}");
constexpr IID IID_ICommandHandler = wp::MakeGuid("{31C0D25D-1DDF-4983-8FE0-313B27231956}");

// Offsets: 0 mask | 4 caption[64] | 132 tooltip[128] | 388 code | 392 type
// 394 flags | 396 image | 400 x | 402 y | 404 reserved | 408 command id.
#pragma pack(push, 1)
struct CommandItemInfo {
  uint32_t mask;
  char16_t caption[64];
  char16_t tooltip[128];
  int32_t code;
  uint16_t type;   // 4 menu command, 0 tool-bar button, 5 separator, 10 group separator
  uint16_t flags;  // bit 0 disabled, bit 2 checked, bit 3 visible
  int32_t image;
  int16_t x;
  int16_t y;
  int32_t reserved;
  int32_t commandId;
};
#pragma pack(pop)
static_assert(sizeof(CommandItemInfo) == 412);
static_assert(offsetof(CommandItemInfo, code) == 388);
static_assert(offsetof(CommandItemInfo, commandId) == 408);

enum : uint32_t { COMMANDINFO_MASK_ALL = 511, COMMANDINFO_MASK_TYPE = 4 };

struct ICommandHandler : IUnknown {
  virtual void Reserved3() = 0;
  virtual void UpdateCommandUI(ICommandItem* item) = 0;
  virtual void ExecCommand(ICommandItem* item) = 0;

 protected:
  ~ICommandHandler() = default;
};

struct ICommandItem : IUnknown {
  virtual ICommandItem* GetParent() = 0;
  virtual int GetChildCount() = 0;
  virtual ICommandItem* GetChild(int index) = 0;
  virtual int Reserved6(int a, int b) = 0;
  virtual int AddChild(CommandItemInfo info, ICommandHandler* handler) = 0;
  virtual void Reserved8(int a, int b, int c) = 0;
  virtual void Reserved9() = 0;
  virtual int GetType() = 0;
  virtual void SetCode(int code) = 0;
  virtual int GetCode() = 0;
  virtual void SetCaption(IString* text) = 0;
  virtual int GetImage() = 0;
  virtual void Enable(BOOL enable) = 0;
  virtual void GetCaption(IString* out) = 0;
  virtual void SetImage(int image) = 0;
  virtual BOOL IsEnabled() = 0;
  virtual void SetChecked(BOOL checked) = 0;
  virtual BOOL IsChecked() = 0;
  virtual void GetTooltip(IString* out) = 0;
  virtual void SetTooltip(IString* text) = 0;
  virtual void GetPosition(short* x, short* y) = 0;
  virtual int SetPosition(short x, short y) = 0;
  virtual BOOL IsVisible() = 0;
  virtual void SetVisible(BOOL visible) = 0;
  virtual void SetCommandId(int id) = 0;
  virtual int GetCommandId() = 0;
  virtual ICommandHandler* GetHandler() = 0;
  virtual int Reserved30(int a) = 0;
  virtual int Reserved31() = 0;
  virtual void Reserved32(int a) = 0;
  virtual void Reserved33() = 0;
  virtual void Destroy(int flags) = 0;

 protected:
  ~ICommandItem() = default;
};
