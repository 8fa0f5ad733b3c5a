// printf-style formatting into a string of any length.
#pragma once

#include <cstdarg>
#include <string>

namespace quill {

std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringVPrintf(const char* format, va_list args);

}  // namespace quill
