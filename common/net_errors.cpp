/*
 * Turns a network result code into display text by scanning a small constant table for it. The
 * code number is appended in every case, so a code without an entry can still be told apart behind
 * the shared undefined text.
 */
#include "net_errors.h"

namespace {

struct ErrorText {
  unsigned code;
  const char* text;
};

// 30017 has no entry of its own and falls to the undefined text.
constexpr ErrorText kErrorTexts[] = {
    {NETERR_OK, "成功"},
    {NETERR_SYSTEM, "系统错误"},
    {NETERR_BAD_SINK, "连接响应模块非法"},
    {NETERR_NO_CONNECTION, "连接不存在"},
    {NETERR_NOT_READY, "连接未就绪"},
    {NETERR_INCOMPLETE_INFO, "系统连接信息不完整"},
    {NETERR_SIGN_CENTER, "连接签名中心失败"},
    {NETERR_SIGN_LENGTH, "签名包包长不合理"},
    {NETERR_NO_SERVER, "没有符合条件的服务器"},
    {NETERR_SERVER_CONNECT, "连接服务器失败"},
    {NETERR_SERVER_ERROR, "连接服务器时发生错误"},
    {NETERR_SERVER_LOST, "服务器连接中断"},
    {NETERR_SEND, "发送数据时发生错误"},
    {NETERR_PROXY, "代理服务器连接错误"},
    {NETERR_RECEIVE, "接收数据时发生错误"},
    {NETERR_UNKNOWN_COMPRESSION, "未知的压缩算法"},
    {NETERR_DECOMPRESS, "解压缩失败"},
    {NETERR_BAD_PARAMETER, "输入参数错误"},
    {NETERR_SOCKET_CREATE, "创建套接字失败"},
    {NETERR_PASSWORD_BUSY, "目前正在修改密码"},
    {NETERR_RAW_LENGTH, "解压缩包后与原长不符"},
    {NETERR_OLD_PASSWORD, "修改密码时，发现使用的旧密码错误"},
    {NETERR_EMPTY_NEW_PASSWORD, "修改密码成功，更新旧密码时发现，新密码是空"},
};

constexpr const char* kUndefinedText = "未定义错误";

}  // namespace

std::string GetNetErrorText(unsigned code) {
  const char* text = kUndefinedText;
  // The first match wins, and without one the preset text stays: 30017 comes out as 未定义错误(30017).
  for (const auto& e : kErrorTexts) {
    if (e.code == code) {
      text = e.text;
      break;
    }
  }
  return std::string(text) + "(" + std::to_string(code) + ")";
}
