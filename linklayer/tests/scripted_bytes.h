// The two byte streams of a scripted peer: what the code under test wrote
// (with a limit on what the next writes take) and what it has yet to read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace quill::link::testing {

struct ScriptedBytes {
  std::string written;
  std::string incoming;
  int writeLimit = 1 << 30;

  // As a socket's send and receive: -1 with 10035 when nothing can move.
  int Write(const uint8_t* data, int length, int& lastError) {
    if (writeLimit <= 0) {
      lastError = 10035;
      return -1;
    }
    int n = std::min(length, writeLimit);
    writeLimit -= n;
    written.append(reinterpret_cast<const char*>(data), size_t(n));
    return n;
  }
  int Read(uint8_t* data, int length, int& lastError) {
    if (incoming.empty()) {
      lastError = 10035;
      return -1;
    }
    size_t n = std::min(incoming.size(), size_t(length));
    std::memcpy(data, incoming.data(), n);
    incoming.erase(0, n);
    return int(n);
  }
};

}  // namespace quill::link::testing
