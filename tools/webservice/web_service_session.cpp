/*
 * Turns the bytes of a connection into HTTP replies. OnBytes collects input until a request head
 * is complete, cuts the target out of the request line and passes it to Answer, which picks the
 * page from the path and query and fills in status, type and body. Answer keeps no state of its
 * own, so it can be called without a connection. The state between reads is the unread input and
 * the finished flag, and once that flag is set the remaining input stays unanswered.
 */
#include "web_service_session.h"

#include <cstdlib>

#include "text_codec.h"

namespace quill::webservice {

namespace {

// The value of a query key, "" when it is missing.
std::string QueryValue(const std::string& target, const std::string& key) {
  size_t q = target.find('?');
  if (q == std::string::npos) return "";
  // The added '&' lets the first key match like the later ones, and keeps a key from matching the
  // tail of a longer one. For "/p?msgid=7&id=3" and key "id" the search finds "&id=" at 8, skips 4
  // characters and returns "3". The first of several equal keys wins, and the value is not
  // percent-decoded.
  std::string query = "&" + target.substr(q + 1);
  size_t at = query.find("&" + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  size_t end = query.find('&', at);
  return query.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string Page(const std::string& title, const std::string& text) {
  return "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h3>" + title +
         "</h3><p>" + text + "</p></body></html>";
}

// Text echoed from a request into a page.
std::string Escaped(const std::string& text) {
  std::string out;
  // One pass over the input, so the '&' of an entity just written is not escaped again. Bytes of
  // multi-byte UTF-8 characters never equal these ASCII characters and pass through unchanged.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The information view's pages: the F10 page of a stock, the cover page
// and the common cover page, the news page, and stand-ins for the outside
// sites under "/site/<name>/", whose titles name the site and the address.
bool AnswerInformationPage(const std::string& target, const std::string& path, std::string& body) {
  if (path == "/stock/iF10.php") {
    const std::string code = QueryValue(target, "code");
    body = Page("个股资料 " + Escaped(code), "本页由回环网页服务提供。");
    return true;
  }
  if (path == "/cover.php") {
    const std::string person = QueryValue(target, "personid");
    body = Page("首页", "产品 " + Escaped(QueryValue(target, "pid")) +
                            (person.empty() ? std::string("，未登录。") : "，用户 " + Escaped(person) + "。"));
    return true;
  }
  // Another action on this path is not taken here and ends as a 404 in Answer.
  if (path == "/krv_common/" && QueryValue(target, "action") == "cover") {
    body = Page("封面", "用户 " + Escaped(QueryValue(target, "personid")));
    return true;
  }
  if (path == "/resource/news/270_3.htm") {
    body = Page("财经新闻", "本页由回环网页服务提供。");
    return true;
  }
  static const std::string kSites = "/site/";
  // A bare "/site/" names no site and is refused.
  if (path.rfind(kSites, 0) == 0 && path.size() > kSites.size()) {
    const size_t slash = path.find('/', kSites.size());
    // For "/site/sina/cgi-bin/m.cgi?symbol=600000" the slash is at 10, so the site is characters 6
    // to 9, "sina". Without a second slash npos serves as the length and takes the whole
    // remainder.
    const std::string site = path.substr(kSites.size(), slash == std::string::npos ? slash : slash - kSites.size());
    // Cut from target rather than path to keep the query; path is a prefix of target, so the index
    // fits both.
    const std::string rest = slash == std::string::npos ? "/" : target.substr(slash);
    body = Page(Escaped(site + " " + rest), "回环网页服务代替的外部网站。");
    return true;
  }
  return false;
}

// The stock news page of the quote panels: its title echoes the stock key
// and the background colour it was asked for.
bool AnswerNewsNoticesPage(const std::string& target, const std::string& path, std::string& body) {
  if (path != "/stock/frames/frmNewsNotices.php") return false;
  const std::string title = "个股新闻 " + Escaped(QueryValue(target, "code")) + " " + Escaped(QueryValue(target, "bg"));
  body = Page(title, "本页由回环网页服务提供。");
  return true;
}

}  // namespace

// The numbers are plain ASCII, so only title and content are converted from UTF-8. An empty list
// gives an empty reply.
std::string NoticeReply(const std::vector<ServiceNotice>& notices) {
  std::string reply;
  for (const ServiceNotice& n : notices) {
    reply += std::to_string(n.id) + "|$|" + std::to_string(n.type) + "|$|" + n.time + "|$|" +
             wp::ToCodePage(n.title) + "|$|" + wp::ToCodePage(n.content) + "\r\n";
  }
  return reply;
}

// Starts from a 200 HTML answer and changes only what differs. The branches run from special to
// general: the plain page for "/krvfree/index.php" must come after the popmsg branch, or it would
// swallow the notices.
void CWebServiceSession::Answer(const ServiceScript& script, const std::string& target, int& status,
                                std::string& contentType, std::string& body) {
  status = 200;
  contentType = "text/html; charset=utf-8";
  const std::string path = target.substr(0, target.find('?'));
  const std::string action = QueryValue(target, "action");
  if (path == "/krvfree/index.php" && action == "popmsg") {
    const std::string msgid = QueryValue(target, "msgid");
    // A missing and an empty msgid look the same here, and both ask for the whole list.
    if (msgid.empty()) {
      contentType = "text/plain; charset=gb2312";
      body = NoticeReply(script.notices);
      return;
    }
    for (const ServiceNotice& n : script.notices) {
      // Compared as text, so "07" does not find notice 7.
      if (std::to_string(n.id) == msgid) {
        body = Page(n.title, n.content);
        return;
      }
    }
    status = 404;
    body = Page("没有这条消息", msgid);
    return;
  }
  if (AnswerInformationPage(target, path, body)) return;
  if (AnswerNewsNoticesPage(target, path, body)) return;
  if (path == "/krvfree/index.php" || path == "/dispatcher/" || path == "/soft_common/") {
    body = Page(action.empty() ? "页面" : action, "本页由回环网页服务提供。");
    return;
  }
  status = 404;
  body = Page("missing", path);
}

std::vector<uint8_t> CWebServiceSession::OnBytes(const uint8_t* data, size_t n) {
  buffer_.append(reinterpret_cast<const char*>(data), n);
  std::string out;
  // One read may hold several requests or part of one. Each round removes one head with its blank
  // line; an incomplete rest stays in buffer_ for the next call.
  for (size_t end; !finished_ && (end = buffer_.find("\r\n\r\n")) != std::string::npos;) {
    std::string head = buffer_.substr(0, end);
    buffer_.erase(0, end + 4);
    std::string line = head.substr(0, head.find("\r\n"));
    // The target lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3
    // and 6, which leaves "/a". With a single space both are the same, the target is empty and the
    // answer is 400.
    size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    std::string method = line.substr(0, sp1);
    std::string target = sp1 == std::string::npos || sp2 <= sp1 ? "" : line.substr(sp1 + 1, sp2 - sp1 - 1);
    // Called before the request is checked, so refused requests are reported too, possibly with an
    // empty target.
    if (script_.onRequest) script_.onRequest(target);
    int status = 400;
    std::string type = "text/plain", body = "bad request";
    if (method == "GET" && !target.empty() && target[0] == '/') Answer(script_, target, status, type, body);
    const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
    // Request bodies are not read, so after a 400 any bytes that follow could be mistaken for a
    // new request; closing prevents that.
    const bool close = head.find("Connection: close") != std::string::npos || status == 400;
    // Content-Length counts bytes, not characters. On a connection that stays open it tells the
    // client where this reply ends.
    out += "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nCache-Control: no-store\r\nContent-Length: " + std::to_string(body.size()) +
           (close ? "\r\nConnection: close" : "") + "\r\n\r\n" + body;
    if (close) finished_ = true;
  }
  return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace quill::webservice
