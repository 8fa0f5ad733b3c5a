// The byte forms of the drawing lines: the 20-byte tool-name field of the
// line files and of the chart state's F2 sub-record, the files' names, and
// the walk of an F2 sub-record. Window-less.
//
// A line file, "<market code>.<K-data type x 10 + format>t" in the DrawLines
// folder, holds records until its end:
//
//   [20 bytes tool name, code page 936, zero-terminated][the tool's data]
//
// An F2 sub-record holds, per line, two tag-length records:
//
//   [0xFF][u16 20][tool name field] [0xFE][u16 n][n bytes of the tool's data]
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace drawlines {

constexpr int kNameField = 20;
constexpr uint8_t kNameTag = 0xFF;
constexpr uint8_t kLineTag = 0xFE;
constexpr int kHead = 3;
constexpr int kMaxRecord = 0xFFFF;

// The tool's (UTF-8) name in code page 936: at most 19 bytes cut on a whole
// character, then zeros.
void PutToolName(uint8_t field[kNameField], const char* utf8);
// The name a field holds, as UTF-8: up to its zero, never past size (at
// most 20) bytes.
std::string ToolNameOf(const uint8_t* field, int size);

// The file name of a stock's lines; nothing for a market code that is not
// letters and digits, which names no file.
std::optional<std::string> LineFileName(std::string_view marketCode, int kType, int format);

// Walks an F2 sub-record in order: onName for a 0xFF record, onLine for a
// 0xFE record; other tags are skipped. A record whose head or payload runs
// past the data ends the walk.
void WalkLineBlob(const uint8_t* data, int size, const std::function<void(const std::string& name)>& onName,
                  const std::function<void(const uint8_t* payload, int length)>& onLine);

// Appends one line's two records at *at: the name, then n bytes that write
// puts at the payload's place (given the room, returning the bytes written
// or a negative number). -1 when the name's record or the line's head does
// not fit, or write fails or claims more than the room; *at moves only on
// success.
int PutLineRecords(uint8_t* buffer, int size, int* at, const char* toolName,
                   const std::function<int(uint8_t* payload, int room)>& write);

}  // namespace drawlines
