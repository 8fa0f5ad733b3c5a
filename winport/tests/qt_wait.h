// Waiting in a test for something the event loop brings about, serving the
// thread's messages meanwhile.
#pragma once

#include <functional>

#include <QTest>

#include "messages.h"

inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  return QTest::qWaitFor(
      [&] {
        wp::PumpMessages();
        return done();
      },
      ms);
}
