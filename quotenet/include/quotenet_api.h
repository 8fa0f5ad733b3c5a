// The market-data service library as the host sees it: its one export, the
// object ids it answers, the IQuotenet service and the registered messages
// by which data packets reach windows. Library objects are tables of
// virtual operations without reference counting, in this slot order; they
// are the library's own and never deleted by their users.
#pragma once

#include <cstdint>

#include "linklayer_api.h"
#include "win_types.h"

struct IHostServices;

enum : int {
  OBJID_QUOTENET = 200,
  OBJID_NETASYNCREQUEST = 202,
};
// The only version the export answers.
constexpr int kQuotenetVersion = 31;

// Registered window messages. DATA: wParam the packet's data kind, lParam
// the RcvDataPacket (wParam 72 with lParam 0 tells of new market-open
// dates). BATCH_DATA: wParam the packet of one part of a batch reply or 0,
// lParam 1 on the last part. The packet stays valid while the handler runs.
constexpr const char* kStkReceiverDataMessage = "_QUILL_WM_APP_STKRECEIVER_DATA";
constexpr const char* kStkReceiverBatchDataMessage = "_QUILL_WM_APP_STKRECEIVER_BATCH_DATA";

struct IQuotenet {
  // Keeps the host, finds its receiver and starts the flush and heartbeat
  // timers. Called once, on the user-interface thread.
  virtual void Init(IHostServices* host) = 0;
  // HasDynamicData of the stock key's first four characters.
  virtual int IsKindAvailable(const char* stockKey, int dynamicId) = 0;
  // 1 when a logged-in service announced the data set for the market.
  virtual int HasDynamicData(uint32_t marketCode, unsigned dynamicId) = 0;
  // 1 when the kind map names a dynamic id for (market, kind) that a
  // service announced.
  virtual int HasRequestKind(uint32_t marketCode, unsigned kind) = 0;
  virtual ~IQuotenet() = default;
  // One entry per key (0: every kind); no test for duplicates. Returns count.
  virtual int AddReceiver(HWND window, const int* keys, int count) = 0;
  // "_QUILL_WM_APP_STKRECEIVER_DATA" to every entry of that key or 0.
  virtual void Broadcast(int key, LPARAM lParam) = 0;
  // Removes the window's entries of those keys (0 matches every key).
  virtual int RemoveReceiver(HWND window, const int* keys, int count) = 0;
};
