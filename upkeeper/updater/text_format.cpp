/*
 * Fills a format in two passes so that a text whose conversions don't fit the caller's values
 * never reaches snprintf. The first pass splits the format into literal pieces and conversions;
 * the second prints each value with its own conversion and joins the pieces again. A mismatch in
 * kind, order or number returns only the literal pieces collected.
 */
#include "text_format.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// The conversions of the format, one kind letter each; false for one the
// formatter does not take.
bool Conversions(const std::string& format, std::string& kinds, std::vector<std::string>& specs,
                 std::vector<std::string>& literals) {
  std::string literal;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      literal += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      literal += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0", format[j])) ++j;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
    if (j < format.size() && format[j] == '.') {
      ++j;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
    }
    if (j >= format.size()) return false;
    char c = format[j];
    // Length modifiers and "*" have no kind, so "%ld" or "%*d" is refused.
    char kind = std::strchr("diuxX", c) ? 'd' : std::strchr("feEgG", c) ? 'f' : c == 's' ? 's' : 0;
    if (!kind) return false;
    kinds += kind;
    literals.push_back(literal);
    literal.clear();
    specs.push_back(format.substr(i, j - i + 1));
    i = j;
  }
  // The text after the last conversion, even if empty, makes literals one longer than specs, which
  // the joining loop relies on.
  literals.push_back(literal);
  return true;
}

}  // namespace

std::string FormatTableText(const std::string& format, const char* kinds, std::initializer_list<TextArgument> values) {
  std::string found;
  std::vector<std::string> specs, literals;
  if (!Conversions(format, found, specs, literals) || found != kinds || values.size() != found.size()) {
    std::string plain;
    for (const std::string& l : literals) plain += l;
    return plain;
  }
  std::string out = literals[0];
  size_t i = 0;
  for (const TextArgument& v : values) {
    char buffer[512];
    // Integers arrive as double and are printed as long long, so "ll" goes before the kind letter:
    // "%5d" becomes "%5lld". std::get throws if a value's type does not match its kind.
    if (found[i] == 'd') std::snprintf(buffer, sizeof buffer, (specs[i].substr(0, specs[i].size() - 1) + "ll" + specs[i].back()).c_str(),
                                       static_cast<long long>(std::get<double>(v)));
    else if (found[i] == 'f') std::snprintf(buffer, sizeof buffer, specs[i].c_str(), std::get<double>(v));
    else std::snprintf(buffer, sizeof buffer, specs[i].c_str(), std::get<std::string>(v).c_str());
    out += buffer;
    out += literals[i + 1];
    ++i;
  }
  return out;
}
