// The one-operation callback through which the market-data service reports
// service states, its messages and disconnection as text. Sinks are called
// in the order they were added.
#pragma once

enum : int {
  NETNOTIFY_STATE = 1,       // a service changed state: code as the layer gave it, state 0..4
  NETNOTIFY_MESSAGE = 2,     // a log-in, reply or error message: code 0 or a result code, state 5
  NETNOTIFY_DISCONNECT = 3,  // an error packet that ended the connection: code 0, state 5
};

// The state passed with messages and disconnections.
constexpr int kNotifyMessageState = 5;

struct INetNotifySink {
  // text: UTF-8, valid during the call only.
  virtual void OnNetNotify(int notifyKind, int serviceId, const char* text, int code, int state) = 0;

 protected:
  ~INetNotifySink() = default;
};
