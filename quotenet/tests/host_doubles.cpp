/*
 * Plays the host and the connection layer for tests, recording the calls it gets and answering
 * from values the test sets. OpenService reports the signing state at once and posts a message to
 * a hidden window; each such message takes one state from the service's script, reports it and
 * posts the next. The window and the table of live connections are per thread, so a connection
 * must be made, opened and pumped on the same thread. Request buffers made by the receiver are
 * arrays that HostDouble::FreeBuffer deletes.
 */
#include "host_doubles.h"

#include <zlib.h>

#include "byte_io.h"
#include "gzip_member.h"

namespace qn_test {

// The first character becomes the lowest byte: "SHHQ" gives 0x51484853.
uint32_t Market(const char* code) { return quill::LoadU32LE(reinterpret_cast<const uint8_t*>(code)); }

// Copies the records as well, because the packet may be gone when the test looks. The copied
// header keeps the original record pointer, so read the records member instead.
ReceivedPacket CopyPacket(const RcvDataPacket* p) {
  ReceivedPacket r;
  std::memcpy(&r.header, p, sizeof r.header);
  const size_t n = size_t(p->m_nCount) * RecordSizeOfKind(p->m_nKind);
  if (p->m_pRecords && n) {
    const auto* b = static_cast<const uint8_t*>(p->m_pRecords);
    r.records.assign(b, b + n);
  }
  return r;
}

void ReceiverDouble::AddStock(uint32_t stkId, const std::string& marketCode, const std::string& name) {
  stocks_[stkId] = std::make_unique<StockDouble>(stkId, marketCode, name);
  byCode_[marketCode] = stkId;
}

IStockObject* ReceiverDouble::GetStockByMarketCode(const char* marketCode) {
  auto it = byCode_.find(std::string(marketCode, strnlen(marketCode, 16)));
  return it == byCode_.end() ? nullptr : GetStockById(it->second);
}

// Adds a reference that the caller gives back with Release, as StockRef does; the map goes on
// owning the object.
IStockObject* ReceiverDouble::GetStockById(uint32_t stkId) {
  auto it = stocks_.find(stkId);
  if (it == stocks_.end()) return nullptr;
  it->second->AddRef();
  return it->second.get();
}

// Asks for the entries that match nothing in kept, byte for byte; with kept empty, that is all of
// them. The result is 0 either way, so the caller has to test whether request is null.
int ReceiverDouble::OnStaticDataList(const StaticDataListEntry* entries, int count, BYTE** request, BOOL) {
  ++listCalls;
  *request = nullptr;
  std::vector<StaticDataListEntry> changed;
  for (int i = 0; i < count; ++i) {
    bool same = false;
    for (const StaticDataListEntry& k : kept) same = same || std::memcmp(&k, &entries[i], sizeof k) == 0;
    if (!same) changed.push_back(entries[i]);
  }
  if (changed.empty()) return 0;
  // A 14-byte head, then 5 bytes per entry (market, then type): two entries make 24 bytes, at
  // offsets 14 and 19.
  const size_t n = 14 + 5 * changed.size();
  auto* r = new BYTE[n];
  r[0] = 'K';
  r[1] = 0;
  quill::StoreU32LE(r + 2, uint32_t(n));
  quill::StoreU32LE(r + 6, uint32_t(n));
  quill::StoreU32LE(r + 10, uint32_t(changed.size()));
  for (size_t i = 0; i < changed.size(); ++i) {
    quill::StoreU32LE(r + 14 + 5 * i, changed[i].m_dwMarket);
    r[14 + 5 * i + 4] = changed[i].m_nType;
  }
  *request = r;
  return 0;
}

BOOL ReceiverDouble::OnMarketOpen(const MarketOpenEntry* entries, int count) {
  if (!entries || count < 1) return FALSE;
  BOOL noted = FALSE;
  for (int i = 0; i < count; ++i) {
    uint32_t& stored = openDates[entries[i].market];
    // A market seen for the first time starts at 0, and a repeated or older date changes nothing.
    if (entries[i].date > stored) {
      stored = entries[i].date;
      if (entries[i].market == Market("SHHQ") || entries[i].market == Market("SZHQ")) {
        tradeDate = entries[i].date;
        noted = TRUE;
      }
    }
  }
  return noted;
}

void ReceiverDouble::OnStaticData(const BYTE* packet) {
  // The packet states its own length at offset 2, where the requests built here also put theirs.
  uint32_t n = quill::LoadU32LE(packet + 2);
  staticPackets.emplace_back(packet, packet + n);
}

void ReceiverDouble::OnHistoryData(RcvDataPacket* packet) {
  // Copied before the callback, which can therefore already find the packet in packets.
  packets.push_back(CopyPacket(packet));
  if (onHistory) onHistory(packet);
}

BYTE* ReceiverDouble::BuildStaticDataListRequest() {
  auto* r = new BYTE[14];
  r[0] = 'K';
  r[1] = 0;
  quill::StoreU32LE(r + 2, 14);
  quill::StoreU32LE(r + 6, 14);
  quill::StoreU32LE(r + 10, 0);
  return r;
}

HRESULT HostDouble::QueryService(const GUID& service, REFIID iid, void** out) {
  if (receiver_ && service == SID_StkReceiver && iid == IID_IStkReceiver) {
    *out = static_cast<IStkReceiver*>(receiver_);
    return S_OK;
  }
  return E_NOTIMPL;
}

// Uses delete[] to match the receiver's new BYTE[]. Null buffers are not counted, and clearing the
// pointer makes a second call harmless.
void HostDouble::FreeBuffer(void** buffer) {
  if (!buffer || !*buffer) return;
  delete[] static_cast<BYTE*>(*buffer);
  *buffer = nullptr;
  ++freed;
}

namespace {

// Keyed by serial, not address, so a queued message cannot reach a newer double that reuses the
// memory.
std::map<uint64_t, ConnectionDouble*>& LiveConnections() {
  static thread_local std::map<uint64_t, ConnectionDouble*> live;
  return live;
}
uint64_t g_connectionSerial = 0;

// Moves a scripted service one state on per message.
class StepWindow : public CMessageWindow {
 public:
  static StepWindow& Get() {
    static thread_local StepWindow* w = [] {
      auto* s = new StepWindow;
      s->CreateMessageWindow("steps");
      return s;
    }();
    return *w;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 8) {
      // Takes over the function RunLater allocated and deletes it after the call.
      std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lParam));
      (*fn)();
      return 0;
    }
    if (message == WM_USER + 7) {
      ConnectionDouble* c = ConnectionDouble::Alive(uint64_t(lParam));
      if (!c) return 0;
      const int id = int(wParam);
      auto it = c->script.find(id);
      if (it == c->script.end() || it->second.empty()) return 0;
      const int state = it->second.front();
      // One message uses up one state, so a script of two states takes two messages.
      it->second.erase(it->second.begin());
      c->Report(id, state, state == SERVICESTATE_CREATED ? 30006 : 0,
                state == SERVICESTATE_CREATED ? std::string("签名失败") : std::string());
      // Posting again instead of looping lets other messages run between two states.
      if (!it->second.empty()) PostMessage(WM_USER + 7, wParam, lParam);
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

void RunLater(std::function<void()> fn) {
  StepWindow::Get().PostMessage(WM_USER + 8, 0, LPARAM(new std::function<void()>(std::move(fn))));
}

ConnectionDouble::ConnectionDouble() : serial(++g_connectionSerial) { LiveConnections()[serial] = this; }

ConnectionDouble::~ConnectionDouble() { LiveConnections().erase(serial); }

ConnectionDouble* ConnectionDouble::Alive(uint64_t serial) {
  auto it = LiveConnections().find(serial);
  return it == LiveConnections().end() ? nullptr : it->second;
}

// A non-zero openResult refuses the call before anything is recorded or reported. A service
// without a script stays in the signing state.
int ConnectionDouble::OpenService(int serviceId, ILinkNotify* n, const char*, int) {
  if (openResult != 0) return openResult;
  notify = n;
  opened.push_back(serviceId);
  Report(serviceId, SERVICESTATE_SIGNING);
  StepWindow::Get().PostMessage(WM_USER + 7, WPARAM(serviceId), LPARAM(serial));
  return 0;
}

void ConnectionDouble::Report(int serviceId, int state, int code, const std::string& data) {
  // Stored before the notice goes out, so GetServiceState called from within it gives the new
  // state.
  states[serviceId] = state;
  if (!notify) return;
  // A connected service hands over the signature, and data is ignored; in other states empty data
  // goes out as null.
  if (state == SERVICESTATE_CONNECTED) {
    notify->OnServiceState(serviceId, 0, state, code, signature.data(), int(signature.size()));
  } else {
    notify->OnServiceState(serviceId, 0, state, code, data.empty() ? nullptr : data.c_str(), int(data.size()));
  }
}

int ConnectionDouble::GetServiceState(int serviceId) {
  auto it = states.find(serviceId);
  return it == states.end() ? SERVICESTATE_NONE : it->second;
}

int ConnectionDouble::GetServiceInfo(int serviceId, int* state, int* cookie, char* name, char* host, int* port) {
  if (state) *state = GetServiceState(serviceId);
  if (cookie) *cookie = 0;
  std::snprintf(name, 256, "行情%d", serviceId);
  std::snprintf(host, 256, "127.0.0.1");
  if (port) *port = 7000 + serviceId;
  return 0;
}

int ConnectionDouble::CloseService(int serviceId) {
  closed.push_back(serviceId);
  // Only a state above created is reported, so closing twice gives one notice, though both calls
  // are recorded in closed.
  if (GetServiceState(serviceId) > SERVICESTATE_CREATED) Report(serviceId, SERVICESTATE_CREATED);
  return 0;
}

int ConnectionDouble::Send(int serviceId, const void* data, int length) {
  // A refused packet is neither kept in sent nor shown to onSend.
  if (sendFails || GetServiceState(serviceId) != SERVICESTATE_CONNECTED) return 30004;
  const auto* b = static_cast<const uint8_t*>(data);
  sent[serviceId].emplace_back(b, b + length);
  if (onSend) onSend(serviceId, sent[serviceId].back());
  return 0;
}

std::vector<std::vector<uint8_t>> ConnectionDouble::Sent(int serviceId, uint8_t id) const {
  std::vector<std::vector<uint8_t>> out;
  auto it = sent.find(serviceId);
  if (it == sent.end()) return out;
  for (const auto& p : it->second)
    if (!p.empty() && p[0] == id) out.push_back(p);
  return out;
}

// Algorithm 3 is a zlib stream and 2 a gzip member. The output must fill rawLength exactly: 90
// bytes where 100 were announced give 30016, like a damaged stream. Other algorithms give 30015.
int LinklayerDouble::Decompress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
                                int rawLength) {
  if (algorithm == 3) {
    uLongf n = uLongf(rawLength);
    int r = uncompress(static_cast<Bytef*>(destination), &n, static_cast<const Bytef*>(source), uLong(sourceLength));
    return r == Z_OK && n == uLongf(rawLength) ? 0 : 30016;
  }
  if (algorithm == 2) {
    int n = rawLength;
    int r = GzipDecompress(static_cast<const uint8_t*>(source), sourceLength, static_cast<uint8_t*>(destination), &n);
    return r == 0 && n == rawLength ? 0 : 30016;
  }
  return 30015;
}

PacketWindow::PacketWindow() {
  dataMessage = RegisterWindowMessage(kStkReceiverDataMessage);
  batchMessage = RegisterWindowMessage(kStkReceiverBatchDataMessage);
  CreateMessageWindow("packets");
}

LRESULT PacketWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == dataMessage || message == batchMessage) {
    Got g;
    g.batch = message == batchMessage;
    g.wParam = wParam;
    g.lParam = lParam;
    // A batch message carries its packet pointer in wParam, a single one in lParam. A null pointer
    // is still recorded, with hasPacket false.
    const auto* p = reinterpret_cast<const RcvDataPacket*>(g.batch ? LPARAM(wParam) : lParam);
    if (p) {
      g.hasPacket = true;
      g.packet = CopyPacket(p);
    }
    got.push_back(std::move(g));
    if (onMessage) onMessage(message, wParam, lParam);
    return 0;
  }
  return CMessageWindow::WindowProc(message, wParam, lParam);
}

bool SinkDouble::Has(const std::string& text) const {
  for (const Notice& n : notices)
    if (n.text == text) return true;
  return false;
}

}  // namespace qn_test
