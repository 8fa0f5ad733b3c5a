// The process-wide objects of the terminal that many windows reach: the
// market-data service's request object (set once the host has loaded the
// libraries) and the host object.
#pragma once

#include <string>

#include "net_async_request.h"
#include "session_services.h"
#include "stk_receiver.h"

class CHostServices;

INetAsyncRequest* GetNetRequest();
void SetNetRequest(INetAsyncRequest* request);

CHostServices* GetHost();
void SetHost(CHostServices* host);
// The host's market-data receiver, null before the host exists.
IStkReceiver* GetStkReceiver();
// The host's industry-board service and its subscription collector, kept
// once the host gave them (for as long as that host is set); null while it
// gives none, and asked again at the next call.
IBoardData* GetBoardData();
ISubscriptionCollector* GetSubscriptionCollector();

// The main frame's window once it exists (0 before).
HWND GetMainFrameWindow();
void SetMainFrameWindow(HWND frame);

// The signed query of the web service's addresses for the account that is
// signed on now (only the version when nobody is).
std::string CurrentWebQuery();

// A text typed into the terminal (UTF-8) as the bytes that accounts and
// passwords are kept and sent in (code page 936).
std::string TypedToAccountBytes(const std::string& typed);
