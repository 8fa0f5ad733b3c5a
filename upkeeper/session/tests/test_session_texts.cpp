// The failure texts of the session library, as the updater's string table
// gives them, and the texts of the operations' result codes.
#include <gtest/gtest.h>

#include "session_texts.h"
#include "vantor_session_manager.h"

namespace quill::vantor {
namespace {

// Code 13 keeps its "%d" for the caller to fill in. Codes outside the table go into the text as
// unsigned numbers, so -1 reads 4294967295.
TEST(SessionTexts, SignProcessCodes) {
  EXPECT_EQ(GetSignErrorText(1), "服务器发送的信息包校验失败，请重试");
  EXPECT_EQ(GetSignErrorText(13), "对不起，网络无法连接，请检查您的网络是否正确。\r\n\r\n错误代码：%d");
  EXPECT_EQ(GetSignErrorText(16), "未知签名错误，错误ID: 16");
  EXPECT_EQ(GetSignErrorText(-1), "未知签名错误，错误ID: 4294967295");
}

// The codes sit at the edges of the table's runs: 12, 22 and 41 have texts, while 13, 23 and 42
// just after them fall to the unknown-error text with the number added.
TEST(SessionTexts, CommunicationCodes) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "通信层：由于关键服务断线，系统此时禁止连接服务器！"},
      {12, "签名过程 未定义的错误:%d"},
      {13, "未知的安全层错误,错误ID:13"},
      {14, "和服务器的连接中断"},
      {22, "签名过程:找不到提供此服务的服务器"},
      {23, "未知的安全层错误,错误ID:23"},
      {24, "请求超时！"},
      {38, "通信层：未定义错误！"},
      {41, "无法连接服务器，请稍候再试。\r\n\r\n错误代码：%d"},
      {-204, "与服务器的连接超时！"},
      {42, "未知的安全层错误,错误ID:42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetCommErrorText(c.code), c.text);
  }
}

// A code in the table wins over the carried text, as 7 shows with "whatever"; 0 and 99 are not in
// it and pass the carried text on.
TEST(SessionTexts, SignCentreRefusalsTakeTheTableOrTheCarriedText) {
  EXPECT_EQ(GetSignServerErrorText(7, "whatever"), "对不起，您的密码有误，请重新输入密码。");
  EXPECT_EQ(GetSignServerErrorText(25, ""), "您所提供的是临时密码，系统要求您通过软件重新设置密码");
  EXPECT_EQ(GetSignServerErrorText(0, "carried"), "carried");
  EXPECT_EQ(GetSignServerErrorText(99, "carried"), "carried");
  // The carried text is the sign centre's code page 936.
  EXPECT_EQ(GetSignServerErrorText(99, "\xd3\xc3\xbb\xa7"), "用户");
}

TEST(SessionTexts, SocketErrorsAndSystemErrors) {
  EXPECT_EQ(GetSocketErrorText(10061), "签名中心主动拒绝连接，请稍后重试。");
  EXPECT_EQ(GetSocketErrorText(10053), "无法连接签名中心，请稍后再试。");
  std::string system = FormatSystemError(10053);
  EXPECT_EQ(system.find('\n'), std::string::npos);
  EXPECT_EQ(system.find('\r'), std::string::npos);
  // "(10053)" is 7 characters long. The size test comes first, so that the subtraction cannot
  // wrap, and it also asks for some text before the number.
  EXPECT_TRUE(system.size() > 7 && system.compare(system.size() - 7, 7, "(10053)") == 0) << system;
}

// Codes without a text, such as -7 and -107, get the undefined-error text with the number at its
// end.
TEST(SessionTexts, ErrorTextOfResultCodes) {
  IVantorSession& session = CVantorSessionManager::Instance();
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "通信层：操作成功！"},
      {-101, "通信层：未知错误！"},
      {-106, "通信层：请求Id错误！"},
      {-201, "通信层：应答错误！"},
      {-206, "通信层：请求被取消！"},
      {-301, "通信层：由于关键服务断线，系统此时禁止连接服务器！"},
      {-7, "通信层：未定义错误！-7"},
      {-107, "通信层：未定义错误！-107"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    char buffer[256];
    session.GetErrorText(c.code, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.text);
  }
  // A small buffer takes whole characters and its terminator.
  char small[8];
  // Each of these characters takes 3 bytes in UTF-8: two and the terminator make 7 of the 8 bytes,
  // and a third would need 10.
  session.GetErrorText(0, small, sizeof small);
  EXPECT_STREQ(small, "通信");
  // No buffer but a length of 10: the call has to return without writing.
  session.GetErrorText(0, nullptr, 10);
}

}  // namespace
}  // namespace quill::vantor
