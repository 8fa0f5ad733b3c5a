// The tab codes of the K-line corner page's state record (a 5-byte
// [0xFF][u16 2][u16 code] record, corner_page_state.h):
//   1 分笔 / 笔   2 逐笔   3 财务 / 财   4 分   5 价   6 筹码 / 筹   7 资金 / 金
// A code selects its caption in the full sheet or in the others; the
// other sheets have no 逐笔 and the full sheet no 分 or 价.
#pragma once

// The code of a caption, 0 for any other.
int KLineCornerCode(const char* caption);
// The caption a code selects in the full sheet or the others; "" for none.
const char* KLineCornerCaption(int code, bool fullSheet);
