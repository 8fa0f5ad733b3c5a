/*
 * Sends log lines to one replaceable sink kept in an atomic, so it can be swapped while other
 * threads log; failed assertions are formatted into a line and take the same path.
 */
#include "diag.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace quill {
namespace {

void StderrSink(std::string_view category, std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", int(category.size()), category.data(),
               int(message.size()), message.data());
}

std::atomic<DiagSink> g_sink{&StderrSink};

}  // namespace

// Null puts stderr back, so DiagLog can call g_sink unchecked.
void SetDiagSink(DiagSink sink) { g_sink.store(sink ? sink : &StderrSink); }

void DiagLog(std::string_view category, std::string_view message) {
  g_sink.load()(category, message);
}

void ReportAssert(const char* condition, const char* file, int line) {
  std::string text = "\"";
  text += condition;
  text += "\" in ";
  text += file;
  text += ":";
  text += std::to_string(line);
  DiagLog("quill.assert", text);
}

}  // namespace quill
