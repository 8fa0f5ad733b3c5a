// Result codes of the network libraries and their texts. The terminal
// shows the same texts for the codes it receives, so the table lives here.
#pragma once

#include <string>

enum : unsigned {
  NETERR_OK = 0,
  NETERR_SYSTEM = 30001,
  NETERR_BAD_SINK = 30002,
  NETERR_NO_CONNECTION = 30003,
  NETERR_NOT_READY = 30004,
  NETERR_INCOMPLETE_INFO = 30005,
  NETERR_SIGN_CENTER = 30006,
  NETERR_SIGN_LENGTH = 30007,
  NETERR_NO_SERVER = 30008,
  NETERR_SERVER_CONNECT = 30009,
  NETERR_SERVER_ERROR = 30010,
  NETERR_SERVER_LOST = 30011,
  NETERR_SEND = 30012,
  NETERR_PROXY = 30013,
  NETERR_RECEIVE = 30014,
  NETERR_UNKNOWN_COMPRESSION = 30015,
  NETERR_DECOMPRESS = 30016,
  NETERR_COMPRESS = 30017,
  NETERR_BAD_PARAMETER = 30018,
  NETERR_SOCKET_CREATE = 30019,
  NETERR_PASSWORD_BUSY = 30020,
  NETERR_RAW_LENGTH = 30021,
  NETERR_OLD_PASSWORD = 30022,
  NETERR_EMPTY_NEW_PASSWORD = 30023,
};

// The code's text (UTF-8) followed by the code in parentheses, "连接不存在(30003)".
std::string GetNetErrorText(unsigned code);
