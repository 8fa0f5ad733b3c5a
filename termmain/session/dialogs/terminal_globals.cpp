/*
 * Keeps the terminal's shared pointers in file-local variables and hands them out through free
 * functions. The two service getters depend on the host: each asks it on first use and keeps the
 * answer until a different host is set. The web query is built anew at each call from the host's
 * link layer, the stored account and the version text. The setters store plain pointers and
 * neither take ownership nor delete the former object.
 */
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
IBoardData* g_boardData = nullptr;
ISubscriptionCollector* g_collector = nullptr;
}  // namespace

INetAsyncRequest* GetNetRequest() { return g_request; }
void SetNetRequest(INetAsyncRequest* request) { g_request = request; }
CHostServices* GetHost() { return g_host; }
void SetHost(CHostServices* host) {
  // The services kept belong to the host they came from.
  if (host != g_host) {
    g_boardData = nullptr;
    g_collector = nullptr;
  }
  g_host = host;
}
IStkReceiver* GetStkReceiver() { return g_host ? &g_host->Receiver() : nullptr; }

IBoardData* GetBoardData() {
  if (g_boardData || !g_host) return g_boardData;
  IHostServices* services = nullptr;
  // The pointer is tested along with the result code because the next step calls through it.
  if (g_host->QueryInterface(IID_IHostServices, reinterpret_cast<void**>(&services)) != S_OK || !services)
    return nullptr;
  void* board = nullptr;
  // Copied only on S_OK, so a failed query leaves g_boardData null.
  if (services->QueryService(SID_BoardData, IID_IBoardData, &board) == S_OK) g_boardData = static_cast<IBoardData*>(board);
  return g_boardData;
}

ISubscriptionCollector* GetSubscriptionCollector() {
  if (g_collector || !g_host) return g_collector;
  void* collector = nullptr;
  if (g_host->GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector, &collector) == S_OK)
    g_collector = static_cast<ISubscriptionCollector*>(collector);
  return g_collector;
}

std::string TypedToAccountBytes(const std::string& typed) { return wp::ToCodePage(typed); }

HWND GetMainFrameWindow() { return g_frame; }
void SetMainFrameWindow(HWND frame) { g_frame = frame; }

std::string CurrentWebQuery() {
  WebQueryInput in;
  // Without a host or link layer, personId and serverOffsetDays keep the defaults of
  // WebQueryInput.
  if (g_host && g_host->GetLinklayer()) {
    ILinklayer* layer = g_host->GetLinklayer();
    in.personId = layer->GetPersonId();
    in.serverOffsetDays = layer->GetServerTimeOffset();
  }
  const CUserAccount& account = GetUserAccountStore().GetAccount();
  in.userName = account.GetUserName();
  // Copied by length, so a zero byte inside the password does not cut it short; with size 0
  // storedPassword stays as it was constructed.
  if (account.GetPasswordSize() > 0) {
    in.storedPassword.assign(reinterpret_cast<const char*>(account.GetPasswordData()),
                             size_t(account.GetPasswordSize()));
  }
  in.versionText = ReadVersionText(wp::ProgramFolder());
  return BuildWebQueryParams(in, wp::MarketNow());
}
