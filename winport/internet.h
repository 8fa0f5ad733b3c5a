// Reading a web page the way the original's internet session did: one GET
// of an http or https address through the user's configured proxy, the
// first bytes of the reply body kept. The wait serves the calling thread's
// messages, as every wait of a thread with windows does.
#pragma once

#include <string>

#include "win_types.h"
#include "winport_export.h"

namespace wp {

// At most maxBytes of the body of a successful reply (2xx) into body; false
// when the address is not http(s), the connection fails, the server answers
// with an error status or timeoutMs passes.
// The address as a log may write it: the value of its md5 query
// parameter (the signed web query's password digest) left out.
WINPORT_API std::string AddressForLog(const std::string& address);

WINPORT_API bool ReadUrl(const std::string& url, size_t maxBytes, std::string& body, DWORD timeoutMs = 30000);

}  // namespace wp
