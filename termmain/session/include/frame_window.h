// The frames that windows of the terminal and of plug-ins live in, as the
// plug-ins see them: the main frame and the child frames answer
// IFrameWindow, and a plug-in's tool window is an IPluginWindow that its
// child frame hosts.
#pragma once

#include "com_base.h"
#include "plugin_api.h"

struct ICommandHandler;
struct ICommandItem;
struct IString;
struct IPluginWindow;

constexpr IID IID_IFrameWindow = wp::MakeGuid("{E76BABEA-4828-4B98-AA20-8FD124F4376F}");
constexpr IID IID_IPluginWindow = wp::MakeGuid("{BFE0EE29-67D3-4C81-BA98-490557CCD5B4}");
constexpr IID IID_ITaggedState = wp::MakeGuid("{3E95989C-2975-45EF-9802-AD2F0D7D7543}");


struct IFrameWindow : IUnknown {
  virtual int Reserved3(int a, int b) = 0;
  // Creates a command tool bar of the module's tool-bar resource; its item.
  virtual ICommandItem* AddToolBar(HINSTANCE module, UINT resourceId, ICommandHandler* handler, int dockSide) = 0;
  virtual void Close() = 0;
  virtual HWND GetHwnd() = 0;
  virtual void SetTitle(IString* title) = 0;
  virtual int IsActive() = 0;
  virtual void DisableClose(BOOL disable) = 0;
  virtual void Reserved10(int a, int b, int c) = 0;
  virtual void Reserved11(int a) = 0;
  virtual int Reserved12() = 0;
  virtual void Reserved13() = 0;
  virtual IPluginWindow* GetView() = 0;
  virtual BOOL ForwardToView(MSG* msg) = 0;

 protected:
  ~IFrameWindow() = default;
};

struct IPluginWindow : IUnknown {
  virtual BOOL Create(IFrameWindow* frame, int reserved) = 0;
  virtual void Destroy() = 0;
  virtual BOOL PreTranslateMessage(MSG* msg) = 0;
  virtual HWND GetHwnd() = 0;
  // Nothing in the host calls it; it keeps the slot.
  virtual void OnHostNotify(int a, int b) = 0;

 protected:
  ~IPluginWindow() = default;
};

// A tool window's saved state with the tag its records carry: the two
// IPersistState operations, then the tag (its low byte is the record's).
struct ITaggedState : IPersistState {
  virtual int GetStateTag() = 0;

 protected:
  ~ITaggedState() = default;
};
