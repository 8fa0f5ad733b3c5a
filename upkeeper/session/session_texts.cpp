/*
 * Turns failure codes into messages by adding each code to a base string id, so the order of the
 * strings in the table matters. ResultText first maps a result to a communication code and then
 * goes through GetCommErrorText. Codes outside the known ranges get a general text with the number
 * appended.
 */
#include "session_texts.h"

#include "paths.h"
#include "socket_errors.h"
#include "text_codec.h"
#include "ui_resource.h"

namespace quill::vantor {
namespace {

// Gives an empty text when there is no resource service; found lets a caller tell a missing string
// from one that is there.
std::string Lookup(UINT id, bool* found = nullptr) {
  std::string text;
  BOOL ok = FALSE;
  if (IUIResource* resources = GetUIResource()) ok = resources->GetString(text, wp::ProgramModuleHandle(), id);
  if (found) *found = ok != FALSE;
  return text;
}

// The marks are tried in the order given, not by their place in the text, and one replacement ends
// the search. Each mark must be two characters long, as the replaced length is fixed at 2.
std::string Replace(std::string format, const std::string& value, std::initializer_list<const char*> marks) {
  for (const char* mark : marks) {
    size_t at = format.find(mark);
    if (at != std::string::npos) return format.replace(at, 2, value);
  }
  return format;
}

}  // namespace

std::string WithNumber(std::string format, long long value) {
  return Replace(std::move(format), std::to_string(value), {"%d", "%u"});
}

std::string WithString(std::string format, const std::string& value) {
  return Replace(std::move(format), value, {"%s"});
}

std::string GetSignErrorText(int code) {
  if (code >= 0 && code <= 12) return Lookup(UINT(20000 + code));
  if (code >= 13 && code <= 15) return Lookup(UINT(21034 + code - 13));
  // The cast prints a negative code as unsigned: -1 ends the text with 4294967295.
  return Lookup(20013) + std::to_string(uint32_t(code));
}

std::string GetCommErrorText(int code) {
  // Code 23 would give id 20038, which is used for -204 below.
  if (code >= 0 && code <= 38 && code != 13 && code != 23) return Lookup(UINT(20015 + code));
  if (code >= 39 && code <= 41) return Lookup(UINT(21031 + code - 39));
  if (code == -204) return Lookup(20038);
  return Lookup(20014) + std::to_string(uint32_t(code));
}

std::string GetSignServerErrorText(uint16_t code, std::string_view carried) {
  std::string own = wp::FromCodePage(carried, CP_GBK);
  if (code == 0) return own;
  bool found = false;
  std::string text = Lookup(UINT(21000 + code), &found);
  return found ? text : own;
}

std::string GetSocketErrorText(int error) {
  switch (error) {
    case 10022: return "对不起，网络无法连接，请检查您的网络是否正确。";
    case 10024: return "打开的连接太多，请退出部分程序或者重启电脑以释放资源。";
    case 10054: return "签名中心主动断开连接，请稍后重试。";
    case 10055: return "系统资源不足，请尝试退出部分程序或者重启电脑以释放资源。";
    case 10060: return "签名中心没有响应，请稍后重试。";
    case 10061: return "签名中心主动拒绝连接，请稍后重试。";
    default: return "无法连接签名中心，请稍后再试。";
  }
}

std::string FormatSystemError(int code) {
  std::string text = wp::SystemErrorText(code);
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out + "(" + std::to_string(code) + ")";
}

std::string ResultText(int result) {
  if (result == 0) return GetCommErrorText(25);
  // Runs downwards from -101: -101 gives code 26 and -106 gives 31. The next range goes on from
  // there, -201 giving 32 and -206 giving 37.
  if (result <= -101 && result >= -106) return GetCommErrorText(26 + (-101 - result));
  if (result <= -201 && result >= -206) return GetCommErrorText(32 + (-201 - result));
  if (result == -301) return GetCommErrorText(0);
  return GetCommErrorText(38) + std::to_string(result);
}

}  // namespace quill::vantor
