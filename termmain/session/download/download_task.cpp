/*
 * Turns the security list into one batch request per chosen market and runs those requests one at
 * a time. Start builds the queue of groups when it is empty and sends the front one; OnData stores
 * the parts, and on the last part drops the front group and calls Start again for the next. The
 * front of groups_ is therefore the request in flight, the one Cancel stops and OnData takes its
 * label from. AddMarket has to come before the first Start, because groups are not rebuilt while
 * some remain.
 */
#include "download_task.h"

#include <cstdio>
#include <cstring>

#include "database.h"
#include "packet_records.h"
#include "stock_container.h"

namespace {

constexpr DWORD kToTheEnd = 0xFFFFFFFFu;
// The item arrays grow by this many.
constexpr size_t kItemGrowth = 100;

}  // namespace

void CMarketDownloadTask::AddMarket(DWORD market, const char* label) {
  for (auto& m : markets_) {
    if (m.first == market) {
      m.second = label ? label : "";
      return;
    }
  }
  markets_.emplace_back(market, label ? label : "");
}

// Groups follow the order in which their markets first occur in the stock container, not the
// AddMarket order. A market without listed stocks gets no group, so no empty request is sent.
void CMarketDownloadTask::MakeGroups() {
  CStDatabase* db = AfxGetDB();
  CStockContainer& stocks = AfxGetStockContainer();
  stocks.Lock();
  for (int i = 0; i < stocks.GetSize(); ++i) {
    const CStockInfo& info = stocks.ElementAt(i);
    const DWORD market = info.GetMarket();
    const std::string* label = nullptr;
    for (const auto& m : markets_)
      if (m.first == market) label = &m.second;
    if (!label) continue;
    RequestGroup* group = nullptr;
    for (RequestGroup& g : groups_)
      if (g.market == market) group = &g;
    if (!group) {
      groups_.push_back({0, m_nKind, market, *label + m_strName, {}});
      group = &groups_.back();
    }
    BatchItem item{info.GetStkID(), 0, kToTheEnd};
    if (m_bIncremental && db) item.fromDate = db->GetLastDate(m_nKind, info.GetStockMarketCode());
    if (group->items.size() == group->items.capacity()) group->items.reserve(group->items.size() + kItemGrowth);
    group->items.push_back(item);
  }
  stocks.UnLock();
}

BOOL CMarketDownloadTask::Start() {
  if (groups_.empty()) {
    MakeGroups();
    if (groups_.empty()) return FALSE;
  }
  return SendFirstGroup();
}

BOOL CMarketDownloadTask::SendFirstGroup() {
  RequestGroup& g = groups_.front();
  INetAsyncRequest* request = m_pOwner->GetNetRequest();
  const int id = request ? request->RequestBatch(m_pOwner->BatchWindow(), g.items.data(), int(g.items.size()),
                                                 g.market, g.kind, 0)
                         : 0;
  if (id == 0) {
    // Dropping the remaining groups ends the whole task: one refused market fails it, even when
    // earlier markets were stored.
    groups_.clear();
    m_pOwner->SetTaskState(m_nRow, DOWNLOADSTATE_FAILED);
    return FALSE;
  }
  g.requestId = DWORD(id);
  m_pOwner->SetTaskState(m_nRow, DOWNLOADSTATE_RUNNING);
  m_pOwner->ShowAsking(g.label.c_str());
  return TRUE;
}

void CMarketDownloadTask::Cancel() {
  if (!groups_.empty()) {
    if (INetAsyncRequest* request = m_pOwner->GetNetRequest())
      request->CancelBatch(groups_.front().requestId, m_pOwner->BatchWindow());
  }
  groups_.clear();
}

void CMarketDownloadTask::Store(const RcvDataPacket* packet) {
  CStDatabase* db = AfxGetDB();
  if (!db || int(packet->m_nKind) != m_nKind || !packet->m_pRecords) return;
  if (m_bIncremental) db->StoreRcvDataPacket(packet);
  else db->ReplaceRcvDataPacket(packet, replaced_);
}

BOOL CMarketDownloadTask::OnData(const RcvDataPacket* packet, BOOL lastPart) {
  if (packet && packet->m_nCount > 0 && !groups_.empty() && int(packet->m_nKind) == groups_.front().kind) {
    Store(packet);
    const RequestGroup& g = groups_.front();
    m_pOwner->SetProgress(0, packet->m_nPartCount, packet->m_nPartIndex, 1);
    char text[512];
    std::snprintf(text, sizeof text, "下载 %s... %d/%d", g.label.c_str(), int(packet->m_nPartIndex),
                  int(packet->m_nPartCount));
    m_pOwner->SetStatusText(text);
  }
  if (!lastPart) return FALSE;
  if (!groups_.empty()) groups_.pop_front();
  // Start returns TRUE when the next batch is out, so the task ends here only if sending failed.
  // Its row then already says failed and must not reach the DONE below.
  if (!groups_.empty()) return !Start();
  m_pOwner->SetTaskState(m_nRow, DOWNLOADSTATE_DONE);
  return TRUE;
}
