// The transport under every link to a service server: whole packets cut
// into fragments, five send priorities, cancellation by control fragments,
// a heartbeat, LZO packing and the session-key cipher. It knows nothing of
// sessions or log-in; the server connection derives from it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "proxy_socket.h"
#include "vantor_packets.h"

namespace quill::vantor {

class CVantorPacketSocket : public link::CProxySocket {
 public:
  explicit CVantorPacketSocket(link::RawSocketFactory factory);
  ~CVantorPacketSocket() override;

  bool SendRequest(const uint8_t* data, int length, uint32_t service, uint32_t id, int priority, bool dropQueued,
                   bool dropCurrent, bool encipher);
  bool SendNotice(const uint8_t* data, int length, uint32_t service, uint32_t id, int priority, bool dropQueued,
                  bool dropCurrent, bool encipher);
  bool SendReply(const uint8_t* data, int length, uint32_t service, uint32_t id, int priority, bool dropQueued,
                 bool dropCurrent, bool encipher);
  bool CancelPacket(uint32_t id, uint16_t code);
  bool SendHeartbeat();
  // An arriving fragment, answered as it is: count 1, index 0, only bit 30
  // of its id kept, on the control queue.
  void QueueEcho(Bytes fragment);
  bool SetMaxFragment(int priority, uint16_t length);
  void SetMaxInboundFragment(uint16_t length) { maxInbound_ = length; }
  uint16_t MaxFragment(int priority) const { return maxFragment_[size_t(priority)]; }

  // Bytes read from the connection, cut into fragments and handled; false
  // once the connection was closed on the way. The socket reads into this.
  bool FeedBytes(const uint8_t* data, size_t n);

  void Close() override;

  bool loggedIn() const { return loggedIn_; }
  void SetLoggedIn(bool on) { loggedIn_ = on; }
  void SetSessionKey(const uint8_t key[16]);
  int idleCount() const { return idle_; }
  void CountIdleSecond() { ++idle_; }
  // Bytes read from the connection so far.
  uint64_t receivedBytes() const { return receivedBytes_; }
  bool IsOutstanding(uint32_t id) const { return outstanding_.count(id) != 0; }
  bool IsArriving(uint32_t id) const { return arriving_.count(id) != 0; }
  // The room held for the packets being reassembled (their announced sizes).
  size_t BytesInReassembly() const { return reassemblyBytes_; }

 protected:
  // A complete arriving fragment (head included); false closes the link.
  virtual bool OnFragment(Bytes& fragment);
  // A whole arriving packet; true takes the body.
  virtual bool OnDeliver(Bytes& body, uint32_t service, uint32_t id) = 0;
  virtual void OnLinkClosed(int code) = 0;
  virtual bool IsServiceSupported(uint32_t service) = 0;
  virtual void OnRequestFailed(uint32_t id, uint32_t service, uint16_t code) = 0;
  virtual void OnPeerCancelled(uint32_t id, uint32_t service, uint16_t code) = 0;
  virtual void OnFragmentSent(uint32_t id, uint16_t count, uint16_t index, uint16_t length) = 0;
  virtual void OnFragmentReceived(uint32_t id, uint16_t count, uint16_t index, uint16_t length) = 0;

  // CProxySocket: reading and writing once the tunnel is open.
  void OnReadable(int error) override;
  void OnWritable(int error) override;

  // Closes and reports a protocol violation or a socket failure.
  void Fail(int code);
  bool closed() const { return closed_; }
  void QueueControl(Bytes fragment);
  void Flush();

 private:
  struct Packet {
    uint32_t id = 0;
    Bytes bytes;  // head + packed body
  };
  struct Lane {
    // The packet being cut lazily into fragments, and the next one's index.
    std::shared_ptr<Packet> current;
    uint32_t nextIndex = 0;
    uint32_t count = 0;
    std::list<std::shared_ptr<Packet>> queue;
    std::unordered_map<uint32_t, std::list<std::shared_ptr<Packet>>::iterator> byId;
    bool HasFragments() const { return current && nextIndex < count; }
    bool Empty() const { return !HasFragments() && queue.empty(); }
  };
  struct Reassembly {
    uint16_t count = 0;
    uint16_t lastIndex = 0;
    uint32_t packedTotal = 0;
    uint32_t service = 0;
    Bytes bytes;
  };
  struct Outgoing {
    Bytes bytes;
    size_t sent = 0;
    uint32_t id = 0;
    bool lastOfPacket = false;
  };

  bool Queue(const uint8_t* data, int length, uint32_t service, uint32_t id, int priority, bool dropQueued,
             bool dropCurrent, bool encipher, uint32_t kind);
  void Cut(Lane& lane, int priority);
  void FillLanes();
  bool NextFragment();
  bool TakeFragment(int priority);
  bool DropQueued(int priority, uint32_t id);
  bool DropQueuedAnywhere(uint32_t id);
  bool DropCurrentAnywhere(uint32_t id);
  bool DropReassembly(uint32_t id);
  bool HandleFragment(Bytes& fragment);
  bool HandleControl(const Bytes& fragment);
  bool HandlePacketFragment(Bytes& fragment, const FragmentHead& h);
  bool Deliver(Bytes& packet, uint32_t id, uint32_t kind);
  void Touch() { idle_ = 0; }

  std::unordered_map<uint32_t, uint32_t> outstanding_;  // own packet id -> service
  std::unordered_map<uint32_t, uint32_t> arriving_;     // server packet id -> service
  std::deque<Bytes> control_;
  std::array<Lane, kPriorities> lanes_;
  std::unordered_map<uint32_t, Reassembly> reassembly_;
  size_t reassemblyBytes_ = 0;
  // The receive side: the head collected so far and the fragment's bytes.
  uint8_t head_[kFragmentHeadSize] = {};
  uint16_t headCount_ = 0;
  Bytes receiving_;
  size_t received_ = 0;
  Outgoing sending_;
  bool sendingActive_ = false;
  std::array<uint16_t, kPriorities> maxFragment_{};
  uint16_t maxInbound_ = 0xFFFF;
  int rotation_ = 0;
  bool loggedIn_ = false;
  int idle_ = 0;
  uint64_t receivedBytes_ = 0;
  uint8_t sessionKey_[16] = {};
  bool closed_ = false;
};

}  // namespace quill::vantor
