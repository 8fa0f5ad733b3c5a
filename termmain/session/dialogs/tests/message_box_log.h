// Records the message boxes a test's windows raise, answering each with
// its default button.
#pragma once

#include <string>
#include <vector>

#include "message_box.h"

// The hook is set on construction and cleared on destruction, so only one instance should live at
// a time: a second would empty the shared list, and its end would unhook the first.
class MessageBoxLog {
 public:
  MessageBoxLog() {
    texts().clear();
    wp::SetMessageBoxHook(&Record);
  }
  ~MessageBoxLog() { wp::SetMessageBoxHook(nullptr); }
  const std::vector<std::string>& Texts() const { return texts(); }
  std::string Last() const { return texts().empty() ? std::string() : texts().back(); }
  void Clear() { texts().clear(); }

 private:
  static std::vector<std::string>& texts() {
    // Static because the hook is a plain function with no object to write to.
    static std::vector<std::string> t;
    return t;
  }
  static int Record(HWND, const char* text, const char*, UINT type) {
    texts().push_back(text ? text : "");
    return wp::DefaultButton(type);
  }
};
