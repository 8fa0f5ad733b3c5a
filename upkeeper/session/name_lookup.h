// Name look-ups that a shutdown can cut short. The system's look-up of a
// name may take as long as its resolver likes; the worker's connects to a
// name wait for it here instead, on a thread of the look-up's own, so that
// the library's shutdown can end the wait at once. A look-up thread left
// running touches nothing but its own record.
#pragma once

#include <cstdint>
#include <string>

#include "proxy_socket.h"

namespace quill::vantor {

// The system's name look-up (IPv4, host order); tests put a slow one in
// its place. Null gives back the system's.
using LookUpFunction = bool (*)(const std::string& host, uint32_t& ipv4);
void SetLookUpFunction(LookUpFunction function);

// Dotted addresses as they are, names by the look-up function on a thread
// of its own. False with a Winsock error: 10022 for a name not found,
// 10004 when CancelLookUps ended the wait.
bool LookUpName(const std::string& host, uint32_t& ipv4, int* error);

// Every waiting look-up ends as cut short, and so does every one started
// until AllowLookUps.
void CancelLookUps();
void AllowLookUps();

// The library's sockets: winport's, their connects to a name and their
// look-ups going through LookUpName.
link::RawSocketFactory LookUpSocketFactory();

}  // namespace quill::vantor
