// The intraday corner page's state record and the page codes it holds:
//
//   +------+---------+-----------+
//   | 0xFF | len u16 | code u16  |    len is 2: 5 bytes in all
//   +------+---------+-----------+
//
// Codes: 1 "分笔" and "笔", 2 "逐笔", 3 "价", 4 "分", 5 "资金" and "金", 0
// for any other caption.
#pragma once

#include <cstdint>

constexpr int kCornerStateSize = 5;

int CornerPageCode(const char* caption);
// The caption of the code among the level-2 sheet's pages or the other
// sheets'; "" for a code the sheet lacks.
const char* CornerPageCaption(int code, bool level2);

// The bytes written, or -1 when the buffer holds fewer than 5.
int EncodeCornerPageState(int code, uint8_t* buffer, int size);
// False for fewer than 3 bytes, or a first record of the page's tag that is
// cut short or not 2 long; a first record of another tag reads as code 0.
bool DecodeCornerPageState(const uint8_t* data, int size, int* code);
