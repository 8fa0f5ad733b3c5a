// Helpers of the session tests: code-page text, files and the tables of the
// source tree (temporary folders are winport's test helper).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_folder.h"
#include "text_codec.h"

// Code page 936 bytes of a UTF-8 literal, and back.
inline std::string Gb(const std::string& utf8) { return wp::ToCodePage(utf8); }
inline std::string Utf8(const std::string& gb) { return wp::FromCodePage(gb); }

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string TableFile(const char* name) {
  return std::string(QUILL_SOURCE_DIR) + "/termmain/session/data/" + name;
}
