#include "terminal_globals.h"

#include "text_codec.h"

namespace {
INetAsyncRequest* g_request = nullptr;
CHostServices* g_host = nullptr;
}  // namespace

INetAsyncRequest* GetNetRequest() { return g_request; }
void SetNetRequest(INetAsyncRequest* request) { g_request = request; }
CHostServices* GetHost() { return g_host; }
void SetHost(CHostServices* host) { g_host = host; }

std::string TypedToAccountBytes(const std::string& typed) { return wp::ToCodePage(typed); }
