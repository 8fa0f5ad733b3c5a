/*
 * Turns POSIX errno values into Winsock error numbers and those numbers into Chinese message text,
 * using two constant tables searched from the top. A failed socket call's errno goes through
 * WsaErrorFromErrno, and the number it yields can be stored with WSASetLastError or shown through
 * FormatSystemError. The stored number shares one slot with GetLastError and SetLastError, so it
 * has to be read before another call overwrites it.
 */
#include "socket_errors.h"

#include <cerrno>

#include "messages.h"

namespace wp {
namespace {

struct ErrnoMap {
  int err;
  int wsa;
};

// Several errno values may share one number: EPERM joins EACCES, ENFILE joins EMFILE, and EPIPE
// joins ECONNRESET. Where EAGAIN and EWOULDBLOCK have the same value, as on Linux, the scan stops
// at the first row, and both rows give the same answer.
constexpr ErrnoMap kErrnoMap[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    {EAGAIN, WSAEWOULDBLOCK},
    // A started connect is reported as would-block, as the original does.
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

struct ErrorText {
  int code;
  const char* text;
};

// Each number that kErrnoMap can yield needs a row here, or its text falls back to the
// unknown-error one. WSAEINPROGRESS and the resolver codes from 11001 up have no errno row and
// arrive only when a caller passes them directly.
constexpr ErrorText kTexts[] = {
    {WSAEINTR, "阻止操作被中断。"},
    {WSAEBADF, "套接字句柄无效。"},
    {WSAEACCES, "以访问权限不允许的方式访问套接字。"},
    {WSAEFAULT, "调用的参数中有无效的指针地址。"},
    {WSAEINVAL, "提供了一个无效的参数。"},
    {WSAEMFILE, "打开的套接字太多。"},
    {WSAEWOULDBLOCK, "无法立即完成一个非阻止性套接字操作。"},
    {WSAEINPROGRESS, "目前正在执行一个阻止性操作。"},
    {WSAEALREADY, "在一个非阻止性套接字上尝试了一个已经在进行的操作。"},
    {WSAENOTSOCK, "在一个非套接字上尝试了一个操作。"},
    {WSAEDESTADDRREQ, "请求的地址在一个套接字中的操作里被忽略。"},
    {WSAEMSGSIZE, "数据报太大，超过了内部缓冲区。"},
    {WSAEPROTOTYPE, "协议类型与套接字不符。"},
    {WSAENOPROTOOPT, "请求了未知或无效的协议选项。"},
    {WSAEPROTONOSUPPORT, "请求的协议不受支持。"},
    {WSAEOPNOTSUPP, "操作不受这个套接字支持。"},
    {WSAEAFNOSUPPORT, "使用了与协议不兼容的地址族。"},
    {WSAEADDRINUSE, "每个套接字地址通常只允许使用一次。"},
    {WSAEADDRNOTAVAIL, "请求的地址在它的上下文中无效。"},
    {WSAENETDOWN, "套接字操作遇到了一个已死的网络。"},
    {WSAENETUNREACH, "套接字操作尝试一个无法连接的网络。"},
    {WSAENETRESET, "保持活动的操作检测到一个故障，连接被中断。"},
    {WSAECONNABORTED, "本机软件中止了一个已建立的连接。"},
    {WSAECONNRESET, "远程主机强迫关闭了一个现有的连接。"},
    {WSAENOBUFS, "系统缓冲区空间不足或队列已满，不能执行套接字上的操作。"},
    {WSAEISCONN, "在一个已经连接的套接字上做了一个连接请求。"},
    {WSAENOTCONN, "套接字没有连接，发送或接收数据的请求没有被接受。"},
    {WSAESHUTDOWN, "套接字已经关闭，发送或接收数据的请求没有被接受。"},
    {WSAETIMEDOUT, "连接对方在一段时间后没有正确答复或连接的主机没有反应，连接尝试失败。"},
    {WSAECONNREFUSED, "目标计算机积极拒绝，无法连接。"},
    {WSAEHOSTDOWN, "目标主机已关闭，套接字操作失败。"},
    {WSAEHOSTUNREACH, "套接字操作尝试一个无法连接的主机。"},
    {WSAHOST_NOT_FOUND, "不知道这样的主机。"},
    {WSATRY_AGAIN, "主机名解析时暂时失败，请稍后再试。"},
    {WSANO_DATA, "请求的名称有效，但是找不到请求的类型的数据。"},
};

}  // namespace

int WsaErrorFromErrno(int err) {
  for (const auto& m : kErrnoMap)
    if (m.err == err) return m.wsa;
  return WSAEINVAL;
}

std::string SystemErrorText(int code) {
  for (const auto& t : kTexts)
    if (t.code == code) return t.text;
  return "未知错误。";
}

// WSAECONNREFUSED gives its text followed directly by (10061); an unlisted code still shows its
// number after the fallback text.
std::string FormatSystemError(int code) { return SystemErrorText(code) + "(" + std::to_string(code) + ")"; }

}  // namespace wp

// The original keeps the socket error in the thread's last-error slot.
int WSAGetLastError() { return int(GetLastError()); }
void WSASetLastError(int error) { SetLastError(DWORD(error)); }
