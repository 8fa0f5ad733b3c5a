#include "terminal_globals.h"

#include "clock.h"
#include "host_object.h"
#include "paths.h"
#include "text_codec.h"
#include "user_account.h"
#include "web_query.h"

namespace {
INetAsyncRequest* g_request = nullptr;
CHostServices* g_host = nullptr;
HWND g_frame = 0;
}  // namespace

INetAsyncRequest* GetNetRequest() { return g_request; }
void SetNetRequest(INetAsyncRequest* request) { g_request = request; }
CHostServices* GetHost() { return g_host; }
void SetHost(CHostServices* host) { g_host = host; }
IStkReceiver* GetStkReceiver() { return g_host ? &g_host->Receiver() : nullptr; }

std::string TypedToAccountBytes(const std::string& typed) { return wp::ToCodePage(typed); }

HWND GetMainFrameWindow() { return g_frame; }
void SetMainFrameWindow(HWND frame) { g_frame = frame; }

std::string CurrentWebQuery() {
  WebQueryInput in;
  if (g_host && g_host->GetLinklayer()) {
    ILinklayer* layer = g_host->GetLinklayer();
    in.personId = layer->GetPersonId();
    in.serverOffsetDays = layer->GetServerTimeOffset();
  }
  const CUserAccount& account = GetUserAccountStore().GetAccount();
  in.userName = account.GetUserName();
  if (account.GetPasswordSize() > 0) {
    in.storedPassword.assign(reinterpret_cast<const char*>(account.GetPasswordData()),
                             size_t(account.GetPasswordSize()));
  }
  in.versionText = ReadVersionText(wp::ProgramFolder());
  return BuildWebQueryParams(in, wp::MarketNow());
}
