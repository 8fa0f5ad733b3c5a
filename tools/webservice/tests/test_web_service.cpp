/*
 * Checks the web service session at two levels. Two tests push raw bytes through a session, which
 * covers buffering, replies in order and closing; the other two call the static Answer with a
 * target and look only at status and body. Titles serve as the fingerprint of a page, so a changed
 * title in the session code breaks these tests.
 */
#include <gtest/gtest.h>

#include "text_codec.h"
#include "web_service_session.h"

namespace {

using quill::webservice::CWebServiceSession;
using quill::webservice::ServiceScript;

// Hands the bytes over as one network read and returns what the session would send back, empty
// while no request head is complete.
std::string Feed(CWebServiceSession& s, const std::string& bytes) {
  auto out = s.OnBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return std::string(out.begin(), out.end());
}

TEST(WebService, AnswersEveryRequestOfAConnectionInOrder) {
  ServiceScript script;
  script.notices = {{7, 1011, "2026-12-17 9:30:00", "网页", "内容"}};
  std::vector<std::string> seen;
  script.onRequest = [&](const std::string& t) { seen.push_back(t); };
  // The session keeps a reference to the script, so the script is declared first and outlives it.
  CWebServiceSession s(script);
  // The read ends inside the second request's target. That fragment must wait in the session until
  // the next Feed completes it.
  std::string first = Feed(s, "GET /krvfree/index.php?action=popmsg&ver=1 HTTP/1.1\r\nHost: x\r\n\r\nGET /krv");
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(first.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(first.find(wp::ToCodePage("7|$|1011|$|2026-12-17 9:30:00|$|网页|$|内容\r\n")), std::string::npos);
  EXPECT_FALSE(s.Finished());
  std::string second = Feed(s, "free/index.php?action=popmsg&msgid=7 HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(second.find("<title>网页</title>"), std::string::npos);
  EXPECT_TRUE(s.Finished());
  EXPECT_EQ(seen, (std::vector<std::string>{"/krvfree/index.php?action=popmsg&ver=1",
                                            "/krvfree/index.php?action=popmsg&msgid=7"}));
}

TEST(WebService, UnknownPagesAndBadRequests) {
  ServiceScript script;
  CWebServiceSession s(script);
  EXPECT_EQ(Feed(s, "GET /nothing HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_NE(Feed(s, "GET /krvfree/index.php?action=video HTTP/1.1\r\n\r\n").find("<title>video</title>"),
            std::string::npos);
  // This comes last because a 400 finishes the session, and later requests on it would get no
  // answer.
  EXPECT_EQ(Feed(s, "POST / HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);
  EXPECT_TRUE(s.Finished());
}

TEST(WebService, TheInformationViewsPagesNameWhatTheyShow) {
  ServiceScript script;
  struct Case {
    const char* target;
    const char* title;
  };
  // The last case shows that percent sequences are echoed undecoded while raw angle brackets are
  // escaped. A site name with and without its closing slash gives the same title.
  const Case cases[] = {
      {"/stock/iF10.php?code=sz000002", "<title>个股资料 sz000002</title>"},
      {"/cover.php?pid=77&free=1&ver=9", "<title>首页</title>"},
      {"/krv_common/?action=cover&personid=7", "<title>封面</title>"},
      {"/resource/news/270_3.htm", "<title>财经新闻</title>"},
      {"/site/sina/cgi-bin/m.cgi?symbol=600000&country=sh",
       "<title>sina /cgi-bin/m.cgi?symbol=600000&amp;country=sh</title>"},
      {"/site/sse/", "<title>sse /</title>"},
      {"/site/sse", "<title>sse /</title>"},
      {"/stock/iF10.php?code=%3Cb%3E<i>", "<title>个股资料 %3Cb%3E&lt;i&gt;</title>"},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string type, body;
    CWebServiceSession::Answer(script, c.target, status, type, body);
    EXPECT_EQ(status, 200) << c.target;
    EXPECT_NE(body.find(c.title), std::string::npos) << c.target << "\n" << body;
  }
  int status = 0;
  std::string type, body;
  CWebServiceSession::Answer(script, "/krv_common/?action=other", status, type, body);
  EXPECT_EQ(status, 404);
  CWebServiceSession::Answer(script, "/site/", status, type, body);
  EXPECT_EQ(status, 404);
}

TEST(WebService, TheNewsPageEchoesTheStockAndItsBackground) {
  ServiceScript script;
  int status = 0;
  std::string type, body;
  CWebServiceSession::Answer(
      script, "/stock/frames/frmNewsNotices.php?code=SH600000&f=12&l=100&lh=18&bg=0810&fcd=c0c0c0&fca=c0c0c0&fcah=f00",
      status, type, body);
  EXPECT_EQ(status, 200);
  EXPECT_NE(body.find("<title>个股新闻 SH600000 0810</title>"), std::string::npos) << body;
  // Markup in the code parameter has to come back as entities in the title.
  CWebServiceSession::Answer(script, "/stock/frames/frmNewsNotices.php?code=<b>&bg=000", status, type, body);
  EXPECT_NE(body.find("<title>个股新闻 &lt;b&gt; 000</title>"), std::string::npos) << body;
}

}  // namespace
