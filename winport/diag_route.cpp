/*
 * Turns diagnostic lines from common code into Qt warnings and defines the library's own logging
 * categories. Loading the module installs LogDiagLine as the sink; from then on a line finds its
 * category by name in a map kept under a mutex, and is printed if that category has warnings
 * enabled.
 */
#include "diag_route.h"

#include <QLoggingCategory>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "winport_log.h"

Q_LOGGING_CATEGORY(lcMsg, "winport.msg")
Q_LOGGING_CATEGORY(lcSocket, "winport.socket")
Q_LOGGING_CATEGORY(lcIpc, "winport.ipc")
Q_LOGGING_CATEGORY(lcConfig, "winport.config")
Q_LOGGING_CATEGORY(lcSecret, "winport.secret")
Q_LOGGING_CATEGORY(lcProcess, "winport.process")
Q_LOGGING_CATEGORY(lcMsgBox, "winport.msgbox")
Q_LOGGING_CATEGORY(lcInternet, "winport.internet")

namespace wp {
namespace {

// Categories live as long as the process: Qt keeps pointers to them.
const QLoggingCategory& CategoryNamed(std::string_view name) {
  static std::mutex mu;
  // The category keeps the char pointer it was built with, so its text stays beside it in the same
  // entry and is destroyed after it.
  static std::map<std::string, std::pair<std::unique_ptr<char[]>, std::unique_ptr<QLoggingCategory>>,
                  std::less<>>
      categories;
  std::lock_guard lock(mu);
  auto it = categories.find(name);
  if (it == categories.end()) {
    // A string_view need not end in a zero, so the name is copied with one added.
    auto text = std::make_unique<char[]>(name.size() + 1);
    name.copy(text.get(), name.size());
    text[name.size()] = '\0';
    auto cat = std::make_unique<QLoggingCategory>(text.get());
    it = categories.emplace(std::string(name), std::make_pair(std::move(text), std::move(cat))).first;
  }
  return *it->second.second;
}

struct RouteAtLoad {
  RouteAtLoad() { RouteDiagnostics(); }
} g_routeAtLoad;

}  // namespace

void LogDiagLine(std::string_view category, std::string_view message) {
  const QLoggingCategory& cat = CategoryNamed(category.empty() ? "quill" : category);
  // The precision in the format bounds the read of message, which may lack a final zero.
  if (cat.isWarningEnabled())
    QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).warning("%.*s", int(message.size()), message.data());
}

}  // namespace wp
