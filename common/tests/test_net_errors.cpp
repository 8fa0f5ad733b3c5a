/*
 * Checks that an error code becomes its message with the number in brackets, and that a code
 * without a message gets a common fallback text, still with its own number.
 */
#include <gtest/gtest.h>

#include "net_errors.h"

TEST(NetErrors, TextIsFollowedByTheCode) {
  struct Case {
    unsigned code;
    const char* text;
  } cases[] = {
      {0, "成功(0)"},
      {NETERR_SYSTEM, "系统错误(30001)"},
      {NETERR_NO_CONNECTION, "连接不存在(30003)"},
      {NETERR_SIGN_CENTER, "连接签名中心失败(30006)"},
      {NETERR_PROXY, "代理服务器连接错误(30013)"},
      {NETERR_DECOMPRESS, "解压缩失败(30016)"},
      {NETERR_COMPRESS, "未定义错误(30017)"},  // no entry of its own
      {NETERR_RAW_LENGTH, "解压缩包后与原长不符(30021)"},
      {NETERR_EMPTY_NEW_PASSWORD, "修改密码成功，更新旧密码时发现，新密码是空(30023)"},
      {5, "未定义错误(5)"},
      {30024, "未定义错误(30024)"},
      {4294967295u, "未定义错误(4294967295)"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetNetErrorText(c.code), c.text) << c.code;
}

// rfind with position 0 tests only for a prefix, so the number at the end does not matter. Of
// 30001 to 30023, NETERR_COMPRESS alone must give the fallback.
TEST(NetErrors, EveryDefinedCodeHasItsOwnText) {
  for (unsigned code = 30001; code <= 30023; ++code) {
    std::string t = GetNetErrorText(code);
    if (code == NETERR_COMPRESS)
      EXPECT_EQ(t.rfind("未定义错误", 0), 0u);
    else
      EXPECT_NE(t.rfind("未定义错误", 0), 0u) << code;
  }
}
