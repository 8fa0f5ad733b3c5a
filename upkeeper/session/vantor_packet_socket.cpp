/*
 * Carries many packets over one stream socket by cutting them into fragments with a 10-byte head.
 * Outbound, Queue builds a packet and puts it in the lane of its priority, and Flush sends one
 * fragment at a time, control fragments first. Inbound, FeedBytes cuts the stream back into
 * fragments, HandlePacketFragment joins them and Deliver opens the finished packet. outstanding_
 * holds the own requests and notices still open, arriving_ the server's; cancelling erases an id
 * there, and later fragments for it are dropped. The session key must be set before packets are
 * enciphered or opened.
 */
#include "vantor_packet_socket.h"

#include <algorithm>
#include <cstring>

#include "block_cipher.h"
#include "byte_io.h"
#include "vantor_packing.h"

namespace quill::vantor {

CVantorPacketSocket::CVantorPacketSocket(link::RawSocketFactory factory) : CProxySocket(std::move(factory)) {
  // A fragment then carries up to 1014 bytes of packet after its 10-byte head, until
  // SetMaxFragment changes it.
  maxFragment_.fill(1024);
}

CVantorPacketSocket::~CVantorPacketSocket() = default;

void CVantorPacketSocket::SetSessionKey(const uint8_t key[16]) { std::memcpy(sessionKey_, key, 16); }

// A length of 10 or less would leave no room for payload. Change it while no packet of that
// priority is part-sent: Cut fixes the fragment count from the length at that moment, but
// TakeFragment works out offsets from the current one.
bool CVantorPacketSocket::SetMaxFragment(int priority, uint16_t length) {
  if (priority < 0 || priority >= kPriorities || length <= kFragmentHeadSize) return false;
  maxFragment_[size_t(priority)] = length;
  return true;
}

void CVantorPacketSocket::Close() {
  closed_ = true;
  CProxySocket::Close();
}

// Closes before it notifies, so a further Fail from inside OnLinkClosed returns at once and Flush
// sends nothing more. A plain Close ends the link without this notice.
void CVantorPacketSocket::Fail(int code) {
  if (closed_) return;
  Close();
  OnLinkClosed(code);
}

// --- sending ---

bool CVantorPacketSocket::SendRequest(const uint8_t* data, int length, uint32_t service, uint32_t id,
                                      int priority, bool dropQueued, bool dropCurrent, bool encipher) {
  return Queue(data, length, service, id, priority, dropQueued, dropCurrent, encipher, kOwnRequest);
}

bool CVantorPacketSocket::SendNotice(const uint8_t* data, int length, uint32_t service, uint32_t id, int priority,
                                     bool dropQueued, bool dropCurrent, bool encipher) {
  return Queue(data, length, service, id, priority, dropQueued, dropCurrent, encipher, kOwnNotice);
}

// A reply travels under the id of the server's own request, which must still be in arriving_ with
// the same service.
bool CVantorPacketSocket::SendReply(const uint8_t* data, int length, uint32_t service, uint32_t id, int priority,
                                    bool dropQueued, bool dropCurrent, bool encipher) {
  return Queue(data, length, service, id, priority, dropQueued, dropCurrent, encipher, kServerRequest);
}

bool CVantorPacketSocket::Queue(const uint8_t* data, int length, uint32_t service, uint32_t id, int priority,
                                bool dropQueued, bool dropCurrent, bool encipher, uint32_t kind) {
  // Low ids under 0x10000 belong to the link itself, such as 2 for control and 3 for put-out.
  // HandleFragment refuses packets that use them.
  if (!data || length < 1 || KindOf(id) != kind || LowBits(id) < 0x10000) return false;
  if (priority < 0 || priority >= kPriorities || ((dropQueued || dropCurrent) && priority != 0)) return false;
  if (kind == kServerRequest) {
    auto it = arriving_.find(id);
    if (it == arriving_.end() || it->second != service) return false;
  }
  uint64_t worst = FragmentCount(kPacketHeadSize + uint64_t(length), maxFragment_[size_t(priority)]);
  if (worst > kMaxFragmentsPerPacket) return false;
  auto packet = std::make_shared<Packet>();
  packet->id = id;
  if (!BuildPacket(data, size_t(length), service, id, encipher ? sessionKey_ : nullptr, packet->bytes))
    return false;
  Lane& zero = lanes_[0];
  if (dropCurrent && zero.HasFragments() && !CancelPacket(zero.current->id, 0)) return false;
  if (dropQueued) {
    // The ids are copied first because CancelPacket removes entries from the very queue being
    // walked.
    std::vector<uint32_t> ids;
    for (const auto& p : zero.queue) ids.push_back(p->id);
    for (uint32_t queued : ids)
      if (!CancelPacket(queued, 0)) return false;
  }
  // Queuing the reply settles the server's request, so a second reply to the same id is refused.
  // An own packet is entered instead; without the entry HandlePacketFragment would drop its reply.
  if (kind == kServerRequest) arriving_.erase(id);
  else outstanding_[id] = service;
  Lane& lane = lanes_[size_t(priority)];
  lane.queue.push_back(packet);
  // The stored iterator lets DropQueuedAnywhere remove a packet without a search, so the queue
  // must be a container whose iterators survive the removal of other elements.
  lane.byId[id] = std::prev(lane.queue.end());
  Flush();
  // True means queued; the packet may still be waiting, or Flush may just have failed the link.
  return true;
}

// Needs a waiting packet and no current one. Once cut, the packet is gone from byId, so
// DropCurrentAnywhere has to find it instead of DropQueuedAnywhere.
void CVantorPacketSocket::Cut(Lane& lane, int priority) {
  lane.current = lane.queue.front();
  lane.byId.erase(lane.current->id);
  lane.queue.pop_front();
  lane.nextIndex = 0;
  lane.count = uint32_t(FragmentCount(lane.current->bytes.size(), maxFragment_[size_t(priority)]));
}

// Packets are cut one per priority at a time, as late as possible, so a big
// packet of a low priority never holds up a higher one by more than one
// fragment.
void CVantorPacketSocket::FillLanes() {
  // While priority 4 has work no other lane is cut, and packets already cut there pause because
  // NextFragment serves lane 4 first.
  Lane& top = lanes_[4];
  if (!top.Empty()) {
    if (!top.HasFragments()) Cut(top, 4);
    return;
  }
  bool busy = false;
  for (int p = 3; p >= 1; --p) {
    Lane& lane = lanes_[size_t(p)];
    if (!lane.HasFragments() && !lane.queue.empty()) Cut(lane, p);
    busy = busy || !lane.Empty();
  }
  Lane& zero = lanes_[0];
  // Priority 0 is background traffic: a new packet starts when lanes 1 to 3 are empty.
  if (!busy && !zero.HasFragments() && !zero.queue.empty()) Cut(zero, 0);
}

// The lane must have a current packet. With a fragment length of 1024, a packet of 3000 bytes goes
// out from offsets 0, 1014 and 2028 as pieces of 1014, 1014 and 972 bytes.
bool CVantorPacketSocket::TakeFragment(int priority) {
  Lane& lane = lanes_[size_t(priority)];
  const Bytes& whole = lane.current->bytes;
  size_t p = maxFragment_[size_t(priority)] - kFragmentHeadSize;
  size_t at = size_t(lane.nextIndex) * p;
  size_t size = std::min(p, whole.size() - at);
  FragmentHead h{lane.current->id, uint16_t(lane.count), uint16_t(lane.nextIndex),
                 uint16_t(size + kFragmentHeadSize)};
  sending_.bytes.resize(kFragmentHeadSize + size);
  WriteFragmentHead(sending_.bytes.data(), h);
  std::memcpy(sending_.bytes.data() + kFragmentHeadSize, whole.data() + at, size);
  sending_.sent = 0;
  sending_.id = h.id;
  sending_.lastOfPacket = ++lane.nextIndex == lane.count;
  if (sending_.lastOfPacket) lane.current.reset();
  // Reported when the fragment is taken, before its bytes reach the socket.
  OnFragmentSent(h.id, h.count, h.index, h.length);
  return true;
}

bool CVantorPacketSocket::NextFragment() {
  if (!control_.empty()) {
    sending_.bytes = std::move(control_.front());
    control_.pop_front();
    sending_.sent = 0;
    sending_.id = 0;
    sending_.lastOfPacket = false;
    return true;
  }
  FillLanes();
  if (lanes_[4].HasFragments()) return TakeFragment(4);
  if (lanes_[1].HasFragments() || lanes_[2].HasFragments() || lanes_[3].HasFragments()) {
    // Steps 1, 3, 5 serve priority 3, steps 2 and 4 priority 2, step 0
    // priority 1: they share the line 3 : 2 : 1.
    for (int step = 0; step < 6; ++step) {
      // The step is remembered between calls. With all three lanes busy the order is 3, 2, 3, 2,
      // 3, 1; the turn of an idle lane is passed over.
      rotation_ = (rotation_ + 1) % 6;
      int p = rotation_ % 2 == 1 ? 3 : rotation_ == 0 ? 1 : 2;
      if (lanes_[size_t(p)].HasFragments()) return TakeFragment(p);
    }
  }
  if (lanes_[0].HasFragments()) return TakeFragment(0);
  return false;
}

void CVantorPacketSocket::Flush() {
  while (!closed_ && IsOpen() && !negotiating()) {
    // A part-sent fragment is finished before another is taken, even a control fragment, since the
    // receiver finds the next head by counting bytes.
    if (!sendingActive_) {
      if (!NextFragment()) return;
      sendingActive_ = true;
    }
    int left = int(sending_.bytes.size() - sending_.sent);
    int n = Send(sending_.bytes.data() + sending_.sent, left);
    if (n < 0) {
      int error = LastError();
      if (error != link::kSocketWouldBlock) Fail(error);
      return;
    }
    if (n > 0) Touch();
    sending_.sent += size_t(n);
    // The socket took less than offered; the rest waits in sending_ for a later Flush, such as the
    // one from OnWritable.
    if (n < left) return;
    sendingActive_ = false;
    // A notice gets no reply, so it is finished once its last byte is handed over. A request stays
    // open until its reply or a failure.
    if (sending_.lastOfPacket && KindOf(sending_.id) == kOwnNotice) outstanding_.erase(sending_.id);
  }
}

void CVantorPacketSocket::QueueControl(Bytes fragment) {
  control_.push_back(std::move(fragment));
  Flush();
}

// Forces a single-fragment head and keeps just bit 0x40000000 of the id, so the log-in messages
// stay at id 0. Going through the control queue, they need no lane. Input shorter than a head is
// dropped.
void CVantorPacketSocket::QueueEcho(Bytes fragment) {
  if (fragment.size() < kFragmentHeadSize) return;
  FragmentHead h = ReadFragmentHead(fragment.data());
  h.count = 1;
  h.index = 0;
  h.id &= 0x40000000;
  WriteFragmentHead(fragment.data(), h);
  QueueControl(std::move(fragment));
}

// Sent on an idle, logged-in link alone; false means that something else is waiting to go out or
// the log-in is not done.
bool CVantorPacketSocket::SendHeartbeat() {
  if (!loggedIn_ || sendingActive_ || !control_.empty()) return false;
  for (const Lane& lane : lanes_)
    if (!lane.Empty()) return false;
  Bytes beat(kFragmentHeadSize);
  WriteFragmentHead(beat.data(), {kHeartbeatId, 1, 0, uint16_t(kFragmentHeadSize)});
  QueueControl(std::move(beat));
  return true;
}

bool CVantorPacketSocket::DropQueuedAnywhere(uint32_t id) {
  for (Lane& lane : lanes_) {
    auto it = lane.byId.find(id);
    if (it == lane.byId.end()) continue;
    lane.queue.erase(it->second);
    lane.byId.erase(it);
    return true;
  }
  return false;
}

// A fragment already copied into sending_ still goes out whole; the packet's remaining ones do
// not.
bool CVantorPacketSocket::DropCurrentAnywhere(uint32_t id) {
  for (Lane& lane : lanes_) {
    if (lane.HasFragments() && lane.current->id == id) {
      lane.current.reset();
      return true;
    }
  }
  return false;
}

bool CVantorPacketSocket::DropReassembly(uint32_t id) {
  auto it = reassembly_.find(id);
  if (it == reassembly_.end()) return false;
  // Gives back the announced size, the same amount that was added at the first fragment, so the
  // ceiling stays exact.
  reassemblyBytes_ -= it->second.packedTotal;
  reassembly_.erase(it);
  return true;
}

bool CVantorPacketSocket::CancelPacket(uint32_t id, uint16_t code) {
  switch (KindOf(id)) {
    case kOwnRequest:
    case kOwnNotice:
      outstanding_.erase(id);
      if (DropQueuedAnywhere(id)) return true;  // never left: nothing to tell
      // Part or all of the packet has left, so the server is told, and a reply that has begun to
      // arrive is thrown away.
      DropCurrentAnywhere(id);
      if (KindOf(id) == kOwnRequest) DropReassembly(id);
      QueueControl(ControlFragment(id, code));
      return true;
    case kServerRequest:
      if (arriving_.erase(id)) {
        DropReassembly(id);
        QueueControl(ControlFragment(id, code));
      } else if (DropQueuedAnywhere(id) || DropCurrentAnywhere(id)) {
        // No longer in arriving_ but found in a lane: the reply was queued or begun, and the
        // server learns that the rest will not come. An unknown id sends nothing and still gives
        // true.
        QueueControl(ControlFragment(id, code));
      }
      return true;
    default:
      if (arriving_.erase(id)) {
        DropReassembly(id);
        QueueControl(ControlFragment(id, code));
      }
      return true;
  }
}

// --- receiving ---

void CVantorPacketSocket::OnWritable(int error) {
  if (error != 0) {
    Fail(error);
    return;
  }
  Flush();
}

void CVantorPacketSocket::OnReadable(int error) {
  if (closed_) return;
  if (error != 0) {
    Fail(error);
    return;
  }
  uint8_t buffer[65536];
  while (!closed_) {
    int n = Receive(buffer, int(sizeof buffer));
    if (n > 0) {
      Touch();
      receivedBytes_ += uint64_t(n);
      if (!FeedBytes(buffer, size_t(n))) return;
      continue;
    }
    if (n < 0 && LastError() != link::kSocketWouldBlock) Fail(LastError());
    // 0: the close notice follows and reports it.
    return;
  }
}

// Takes the stream in slices of any size; headCount_ and received_ carry the position from call to
// call. If 4 bytes of a head come first, the next call takes the missing 6 and goes on to the
// body. False means that the link has closed.
bool CVantorPacketSocket::FeedBytes(const uint8_t* data, size_t n) {
  while (n > 0 && !closed_) {
    if (headCount_ < kFragmentHeadSize) {
      size_t take = std::min(n, kFragmentHeadSize - headCount_);
      std::memcpy(head_ + headCount_, data, take);
      headCount_ = uint16_t(headCount_ + take);
      data += take;
      n -= take;
      if (headCount_ < kFragmentHeadSize) break;
      FragmentHead h = ReadFragmentHead(head_);
      // A bare head has no body to wait for. Heartbeats end here; others, such as a put-out, go to
      // OnFragment.
      if (h.length == kFragmentHeadSize) {
        headCount_ = 0;
        if (LowBits(h.id) == kHeartbeatId) {
          if (h.count != 1 || h.index != 0) Fail(0);
          continue;
        }
        receiving_.assign(head_, head_ + kFragmentHeadSize);
        if (!OnFragment(receiving_)) Fail(0);
        continue;
      }
      // Log-in messages have id 0 and come before or with the agreed limit, so they may use the
      // full 16-bit length.
      uint16_t limit = h.id == 0 ? 0xFFFF : maxInbound_;
      // The index test also refuses a count of 0.
      if (h.length < kFragmentHeadSize || h.length > limit || h.index >= h.count) {
        Fail(0);
        break;
      }
      // The buffer keeps its room from one fragment to the next.
      receiving_.resize(h.length);
      std::memcpy(receiving_.data(), head_, kFragmentHeadSize);
      received_ = kFragmentHeadSize;
    }
    size_t take = std::min(n, receiving_.size() - received_);
    std::memcpy(receiving_.data() + received_, data, take);
    received_ += take;
    data += take;
    n -= take;
    if (received_ < receiving_.size()) break;
    headCount_ = 0;
    if (!OnFragment(receiving_)) Fail(0);
  }
  return !closed_;
}

bool CVantorPacketSocket::OnFragment(Bytes& fragment) { return HandleFragment(fragment); }

bool CVantorPacketSocket::HandleFragment(Bytes& fragment) {
  if (!loggedIn_ || fragment.size() < kFragmentHeadSize) return false;
  FragmentHead h = ReadFragmentHead(fragment.data());
  uint32_t low = LowBits(h.id);
  if (low == 0 || low == 1) return false;
  if (low == 2) return HandleControl(fragment);
  if (low < 0x10000) return false;
  OnFragmentReceived(h.id, h.count, h.index, h.length);
  // The progress callback may have closed the link, and then the fragment is dropped.
  if (closed_) return true;
  if (KindOf(h.id) == kOwnNotice) return false;
  return HandlePacketFragment(fragment, h);
}

//   control fragment: head {0x40000002, 1, 0, 16} | 10 u32 id | 14 u16 code
bool CVantorPacketSocket::HandleControl(const Bytes& f) {
  FragmentHead h = ReadFragmentHead(f.data());
  if (f.size() != kControlFragmentSize || h.index != 0 || h.count != 1) return false;
  uint32_t id = LoadU32LE(&f[10]);
  uint16_t code = LoadU16LE(&f[14]);
  switch (KindOf(id)) {
    case kOwnRequest: {
      auto it = outstanding_.find(id);
      // The request was already answered or cancelled while this was on its way; that is no error.
      if (it == outstanding_.end()) return true;
      uint32_t service = it->second;
      outstanding_.erase(it);
      // The request is still queued, is being sent, or has left; in the last case part of its
      // reply may be here.
      if (!DropQueuedAnywhere(id) && !DropCurrentAnywhere(id)) DropReassembly(id);
      OnRequestFailed(id, service, code);
      return true;
    }
    case kOwnNotice:
      if (outstanding_.erase(id) && !DropQueuedAnywhere(id)) DropCurrentAnywhere(id);
      return true;
    case kServerRequest: {
      auto it = arriving_.find(id);
      if (it != arriving_.end()) {
        uint32_t service = it->second;
        arriving_.erase(it);
        // A request still being joined was not yet delivered, so nobody above needs to hear of it.
        // One that was delivered is reported.
        if (!DropReassembly(id)) OnPeerCancelled(id, service, code);
      } else if (!DropQueuedAnywhere(id)) {
        DropCurrentAnywhere(id);
      }
      return true;
    }
    default:
      if (arriving_.erase(id)) DropReassembly(id);
      return true;
  }
}

bool CVantorPacketSocket::HandlePacketFragment(Bytes& fragment, const FragmentHead& h) {
  uint32_t kind = KindOf(h.id);
  // A reply nobody waits for any more, or the rest of a server packet that
  // was withdrawn, is dropped and the link stays.
  if (kind == kOwnRequest && !outstanding_.count(h.id)) return true;
  if (kind != kOwnRequest && h.index > 0 && !arriving_.count(h.id)) return true;
  size_t payload = fragment.size() - kFragmentHeadSize;
  if (h.index == 0) {
    if (fragment.size() < kFragmentHeadSize + kPacketHeadSize) return false;
    PacketHead ph = ReadPacketHead(fragment.data() + kFragmentHeadSize);
    if (!IsServiceSupported(ph.service)) {
      QueueControl(ControlFragment(h.id, kCodeNotSupported));
      // Nothing was entered in arriving_, so later fragments of this server packet are dropped by
      // the test above and the link stays.
      return true;
    }
    if (ph.id != h.id || ph.packedTotal < kPacketHeadSize + 1 || ph.unpackedTotal < kPacketHeadSize + 1) return false;
    if (uint64_t(ph.packedTotal) - kPacketHeadSize > kMaxPacketBytes ||
        uint64_t(ph.unpackedTotal) - kPacketHeadSize > kMaxPacketBytes || payload > ph.packedTotal)
      return false;
    if (kind != kOwnRequest) arriving_[h.id] = ph.service;
    // A first fragment that comes again for the same id starts the packet anew.
    DropReassembly(h.id);
    if (h.count == 1) {
      if (payload != ph.packedTotal) return false;
      Bytes packet(fragment.begin() + kFragmentHeadSize, fragment.end());
      return Deliver(packet, h.id, kind);
    }
    // The whole packet's room is held from its first fragment on, so the
    // ceiling counts what is announced, not only what has come.
    if (reassemblyBytes_ + ph.packedTotal > kMaxPacketBytes) return false;
    Reassembly& r = reassembly_[h.id];
    r.count = h.count;
    r.lastIndex = 0;
    r.packedTotal = ph.packedTotal;
    r.service = ph.service;
    r.bytes.reserve(ph.packedTotal);
    r.bytes.assign(fragment.begin() + kFragmentHeadSize, fragment.end());
    reassemblyBytes_ += ph.packedTotal;
    return true;
  }
  auto it = reassembly_.find(h.id);
  if (it == reassembly_.end()) return false;
  Reassembly& r = it->second;
  // Fragments must come in order without gaps or repeats: after index 1 only 2 is accepted, with
  // the same count, and the sum may not pass the announced total.
  if (h.count != r.count || h.index != r.lastIndex + 1 || r.bytes.size() + payload > r.packedTotal) return false;
  r.bytes.insert(r.bytes.end(), fragment.begin() + kFragmentHeadSize, fragment.end());
  r.lastIndex = h.index;
  if (h.index + 1 != h.count) return true;
  // The bytes are moved out and the entry removed before Deliver, whose callbacks may change
  // reassembly_.
  Bytes packet = std::move(r.bytes);
  reassemblyBytes_ -= r.packedTotal;
  reassembly_.erase(it);
  // The test per fragment catches too much data; this one catches too little.
  if (packet.size() != ReadPacketHead(packet.data()).packedTotal) return false;
  return Deliver(packet, h.id, kind);
}

bool CVantorPacketSocket::Deliver(Bytes& packet, uint32_t id, uint32_t kind) {
  PacketHead head;
  Bytes body;
  // A packet that cannot be opened ends the link, unlike a refused body, which costs just that
  // packet.
  if (!OpenPacket(packet, sessionKey_, head, body)) return false;
  // Settled before the callback runs. A server request stays in arriving_ instead, because
  // SendReply looks it up there.
  if (kind == kOwnRequest) outstanding_.erase(id);
  if (kind == kServerNotice) arriving_.erase(id);
  if (OnDeliver(body, head.service, id)) return true;
  if (closed_) return true;
  if (kind == kServerRequest) arriving_.erase(id);
  QueueControl(ControlFragment(id, kCodeRefused));
  return true;
}

}  // namespace quill::vantor
