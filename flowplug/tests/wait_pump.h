// Serves the test thread's messages until a condition holds or the time
// is up; false on time-out.
#pragma once

#include <chrono>
#include <thread>

#include "messages.h"

template <class Pred>
bool PumpUntil(Pred pred, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wp::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
