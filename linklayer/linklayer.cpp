/*
 * Keeps one connection object per log-in type and account, and serves those objects as their
 * context. A connection is made at the first request and stays until the root goes, so callers get
 * plain pointers they do not own. TheLinklayer builds the process's root and wires in the socket
 * factory and the settings loader.
 */
#include "linklayer.h"

#include "clock.h"
#include "link_compress.h"
#include "link_factory.h"
#include "link_settings.h"

namespace quill::link {
namespace {

// Without a factory nothing can connect: every sign-on is refused.
class NoFactory : public ILinkFactory {
 public:
  std::unique_ptr<IChannelSocket> MakeChannelSocket(CServiceChannel&) override { return nullptr; }
  std::unique_ptr<ISignCenterClient> MakeSignCenterClient(CServiceChannel&) override { return nullptr; }
};

}  // namespace

CLinklayer::CLinklayer() { connections_.rehash(17); }

CLinklayer::~CLinklayer() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Cleared by hand because the connections refer back to this object: the map is declared early,
  // so it would otherwise be destroyed after the members below it.
  connections_.clear();
}

void* CLinklayer::QueryObject(int objectId) {
  return objectId == 0 || objectId == OBJID_LINKLAYER ? static_cast<ILinklayer*>(this) : nullptr;
}

ILinkConnection* CLinklayer::GetConnection(int loginType, const char* account) {
  if (!account || !account[0]) return nullptr;
  // Type 1 and account "abc" give "1+abc". The number ends at the first plus, so a plus inside an
  // account cannot make two pairs collide.
  std::string key = std::to_string(loginType) + "+" + account;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = connections_.find(key);
  if (it != connections_.end()) return it->second.get();
  auto c = std::make_unique<CLinkConnection>(loginType, account, *this);
  CLinkConnection* raw = c.get();
  connections_.emplace(key, std::move(c));
  return raw;
}

void CLinklayer::InitConnectionMap(int bucketCount) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // The bucket count changes only while no connection exists, and a count of zero or less is
  // ignored.
  if (connections_.empty() && bucketCount > 0) connections_.rehash(size_t(bucketCount));
}

size_t CLinklayer::BucketCount() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return connections_.bucket_count();
}

int CLinklayer::Compress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
                         int* destinationLength) {
  return LinkCompress(algorithm, source, sourceLength, destination, destinationLength);
}

int CLinklayer::Decompress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
                           int rawLength) {
  return LinkDecompress(algorithm, source, sourceLength, destination, rawLength);
}

ILinkFactory& CLinklayer::Factory() {
  static NoFactory none;
  return factory_ ? *factory_ : none;
}

int64_t CLinklayer::Now() { return now_ ? now_() : wp::CurrentClock().UnixSeconds(); }

// Only the low 32 bits are kept, so the value wraps after about 49.7 days.
uint32_t CLinklayer::TickCount() { return uint32_t(wp::CurrentClock().MonotonicMs()); }

CLinklayer& TheLinklayer() {
  static CLinklayer root;
  // Made after the root, so gone before it: the root's channels no longer
  // ask it for anything by then.
  static CWinportLinkFactory factory(root);
  static const bool wired = [] {
    root.SetFactory(&factory);
    root.SetSettingsLoader([] { settings::ApplyLinkSettings(); });
    return true;
  }();
  (void)wired;
  return root;
}

}  // namespace quill::link
