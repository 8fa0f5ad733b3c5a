// What the link to the chat program asks of the main frame: the current
// view as a view record, and view records received to be opened.
#pragma once

#include "win_types.h"

class IChatDataProvider {
 public:
  virtual ~IChatDataProvider() = default;
  // One or more view records back to back, to be opened.
  virtual void ExecuteCommandBuffer(const BYTE*, int) {}
  // The current view's record into buffer; the bytes written, or -1 when
  // there is nothing to send.
  virtual int GetCurrentStockBuffer(BYTE*, int) { return -1; }
};
