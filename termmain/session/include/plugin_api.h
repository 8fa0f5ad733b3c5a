// What the host and a plug-in library speak: the library's one export, the
// plug-in object, the events the host sends it, and the optional faces the
// host asks it and the views for (push subscriptions, saved states); and
// the host's plug-in manager face.
#pragma once

#include "com_base.h"

struct IHostServices;
struct IString;
struct ISubscriptionCollector;

constexpr IID IID_IPlugin = wp::MakeGuid("{29FB7A52-2C67-4D31-8B1C-53EC726101B0}");
constexpr IID IID_IDataSubscription = wp::MakeGuid("{2F600A7E-1F10-4FB7-ABF9-379033410BED}");
constexpr IID IID_IPersistState = wp::MakeGuid("{ADE565F9-0476-4D35-8889-54DD870A184D}");
constexpr IID IID_IToolStateRestorer = wp::MakeGuid("{0A321FB1-C652-4AAA-855E-88237802E912}");
constexpr IID IID_IToolLauncher = wp::MakeGuid("{83677A21-D783-4B43-8522-BF2B674BB2F4}");
// The class id under which the host is asked for the tool launcher; the
// host offers the request to the plug-ins.
constexpr CLSID CLSID_ToolLauncher = wp::MakeGuid("{F9C368B6-CC92-46CD-B655-90B4E63DE9A7}");
constexpr IID IID_IPluginManager = wp::MakeGuid("{D0B0F6F7-8FF9-4BE8-944F-B974B768EC48}");
constexpr IID IID_IHostSink = wp::MakeGuid("{64BF03FA-E53E-4A77-AC2C-1FA117011BF3}");

// Host events: after sign-on, then the start-up events in this order.
enum : int {
  HOSTEVENT_SIGNED_ON = 0x2000,
  HOSTEVENT_STARTUP_1 = 0x1000,
  HOSTEVENT_STARTUP_3 = 0x3000,
  HOSTEVENT_STARTUP_4 = 0x4000,
};

struct IPlugin : IUnknown {
  // A zero-terminated list owned by the plug-in, or null.
  virtual const int* GetEventCodes() = 0;
  virtual BOOL Initialize(IHostServices* host) = 0;
  virtual void OnHostEvent(int code) = 0;
  // Ends the plug-in's workers; the host unloads the library afterwards.
  virtual void Shutdown() = 0;
  // The name's length in bytes; the name goes into out when given.
  virtual int GetName(IString* out) = 0;
  // 1 after writing the plug-in's class id, 0 for a null out.
  virtual BOOL GetClassId(GUID* out) = 0;

 protected:
  ~IPlugin() = default;
};

struct IDataSubscription : IUnknown {
  virtual BOOL SubscribeData(ISubscriptionCollector* collector, int param) = 0;

 protected:
  ~IDataSubscription() = default;
};

// A window's state as tag-length records. SaveState returns the bytes
// written or -1; LoadState returns 1 when the bytes are this window's state
// and well formed, 0 otherwise, and takes them over only with apply set.
struct IPersistState : IUnknown {
  virtual int SaveState(BYTE* buffer, int size) = 0;
  virtual BOOL LoadState(const BYTE* buffer, int length, BOOL apply) = 0;

 protected:
  ~IPersistState() = default;
};

struct IToolStateRestorer : IUnknown {
  // Non-zero when the plug-in recognised the tag and restored the tool.
  virtual BOOL RestoreTool(int tag, const BYTE* state, int length) = 0;

 protected:
  ~IToolStateRestorer() = default;
};

// The decision tools of a plug-in, by number (0 to 7).
struct IToolLauncher : IUnknown {
  virtual void OpenTool(int index) = 0;
  virtual void RefreshColors() = 0;
  // The open rotation table's data block into *out; *out untouched when
  // that tool is closed.
  virtual void GetPlateDutyData(void** out) = 0;

 protected:
  ~IToolLauncher() = default;
};

struct IPluginManager : IUnknown {
  virtual void SetPluginFolderName(IString* name) = 0;
  virtual void LoadPlugins() = 0;
  virtual void FireStartupEvents() = 0;
  virtual int Reserved6() = 0;
  virtual int Reserved7() = 0;
  virtual int Reserved8() = 0;
  virtual int Reserved9() = 0;

 protected:
  ~IPluginManager() = default;
};

struct IHostSink : IUnknown {
  virtual void Reserved3(int a) = 0;
  virtual void Reserved4(int a) = 0;
  virtual int Reserved5() = 0;
  virtual int Reserved6() = 0;
  virtual int Reserved7() = 0;

 protected:
  ~IHostSink() = default;
};

// The plug-in library's export, looked up by name: the object for kind 1
// and the plug-in's interface id, or null.
constexpr const char kPluginExportName[] = "DllGetPluginObject";
using DllGetPluginObjectFn = void* (*)(int kind, const GUID* iid);
