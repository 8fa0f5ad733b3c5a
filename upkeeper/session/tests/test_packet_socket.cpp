// The request layer on a scripted transport: how packets are packed and
// cut, the order of the priorities, what arrives and what closes the link.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "byte_io.h"
#include "md5.h"
#include "scripted_raw_socket.h"
#include "vantor_packet_socket.h"
#include "vantor_packing.h"

namespace quill::vantor {
namespace {

using link::testing::ScriptedRawSocket;

// Pseudo-random bytes from a fixed seed: equal on each run, and they do not pack, so a test can
// work out exact packet sizes from the body length.
Bytes Noise(size_t n, uint32_t seed = 3) {
  std::mt19937 r(seed);
  Bytes b(n);
  for (uint8_t& x : b) x = uint8_t(r());
  return b;
}

// Records the callbacks of the request layer for the tests to compare. FeedBytes is made public so
// that received bytes can be handed in without the transport.
class TestSocket : public CVantorPacketSocket {
 public:
  explicit TestSocket(link::RawSocketFactory f) : CVantorPacketSocket(std::move(f)) {}

  std::vector<std::tuple<Bytes, uint32_t, uint32_t>> delivered;
  std::vector<int> closedWith;
  std::vector<std::tuple<uint32_t, uint32_t, uint16_t>> failed, cancelled;
  bool take = true;

  using CVantorPacketSocket::FeedBytes;

 protected:
  bool OnDeliver(Bytes& body, uint32_t service, uint32_t id) override {
    if (!take) return false;
    delivered.emplace_back(std::move(body), service, id);
    return true;
  }
  void OnLinkClosed(int code) override { closedWith.push_back(code); }
  // 999 stands for a service this side does not serve; the tests use it to provoke the refusal
  // code.
  bool IsServiceSupported(uint32_t service) override { return service != 999; }
  void OnRequestFailed(uint32_t id, uint32_t s, uint16_t code) override { failed.emplace_back(id, s, code); }
  void OnPeerCancelled(uint32_t id, uint32_t s, uint16_t code) override { cancelled.emplace_back(id, s, code); }
  void OnFragmentSent(uint32_t, uint16_t, uint16_t, uint16_t) override {}
  void OnFragmentReceived(uint32_t, uint16_t, uint16_t, uint16_t) override {}
  void OnConnected(int, bool) override {}
  void OnClosed(int error) override { Fail(error); }
  void OnProxyError(int, const std::string&) override {}
  void OnProxyConnected() override {}
};

struct Written {
  FragmentHead head;
  Bytes payload;
};

class PacketSocketTest : public ::testing::Test {
 protected:
  // Builds a logged-in link on a scripted transport. A test may call it again to replace a closed
  // link with a fresh one, which also points raw at the new transport.
  void SetUp() override {
    socket = std::make_unique<TestSocket>([this](link::IRawSocketEvents& e) {
      auto s = std::make_unique<ScriptedRawSocket>(e);
      // The socket owns the transport; raw only borrows it and is valid as long as that socket
      // lives.
      raw = s.get();
      return s;
    });
    ASSERT_TRUE(socket->Create());
    ASSERT_TRUE(socket->ConnectHost("127.0.0.1", 5000));
    socket->SetLoggedIn(true);
    // The digest of the 9 characters is the session key. It is kept in the fixture so that a test
    // can encipher a reply the socket is able to decipher.
    Md5Digest(reinterpret_cast<const uint8_t*>("sign data"), 9, key);
    socket->SetSessionKey(key);
  }

  // Splits what the transport has taken into fragments. It starts from the first byte on each
  // call, so earlier fragments come back too unless the test clears raw->written.
  std::vector<Written> Fragments() {
    std::vector<Written> out;
    const std::string& w = raw->written;
    size_t at = 0;
    while (at + kFragmentHeadSize <= w.size()) {
      Written f;
      f.head = ReadFragmentHead(reinterpret_cast<const uint8_t*>(w.data() + at));
      // A length below the head size would make the payload range run backwards, and one past the
      // end belongs to a fragment only partly written; both end the walk.
      if (f.head.length < kFragmentHeadSize || at + f.head.length > w.size()) break;
      f.payload.assign(w.begin() + long(at + kFragmentHeadSize), w.begin() + long(at + f.head.length));
      out.push_back(f);
      at += f.head.length;
    }
    return out;
  }

  // Fragments of a whole packet as the server sends them.
  static Bytes Cut(const Bytes& packet, uint32_t id, size_t fragment = 1024) {
    // Rounds up: 2028 bytes at 1014 a fragment give 2027 / 1014 + 1 = 2, with no empty third one.
    // The packet must not be empty, as size() - 1 would wrap.
    size_t p = fragment - kFragmentHeadSize, count = (packet.size() - 1) / p + 1;
    Bytes out;
    for (size_t i = 0; i < count; ++i) {
      size_t at = i * p, size = std::min(p, packet.size() - at);
      Bytes f(kFragmentHeadSize + size);
      WriteFragmentHead(f.data(), {id, uint16_t(count), uint16_t(i), uint16_t(f.size())});
      std::memcpy(&f[kFragmentHeadSize], &packet[at], size);
      out.insert(out.end(), f.begin(), f.end());
    }
    return out;
  }

  void Feed(const Bytes& b) { socket->FeedBytes(b.data(), b.size()); }
  bool Closed() const { return !socket->closedWith.empty(); }

  std::unique_ptr<TestSocket> socket;
  ScriptedRawSocket* raw = nullptr;
  uint8_t key[16];
};

TEST_F(PacketSocketTest, UnpackableBodyIsCutIntoFragmentsOfItsPriority) {
  Bytes body = Noise(3000);
  ASSERT_TRUE(socket->SendRequest(body.data(), int(body.size()), 51000, 0x10001, 1, false, false, false));
  std::vector<Written> f = Fragments();
  ASSERT_EQ(f.size(), 3u);
  // The 18-byte packet head makes 3018 bytes. A fragment of 1024 has a 10-byte head and 1014 of
  // payload, which leaves 3018 - 2028 = 990, or 1000 with its head.
  const uint16_t lengths[] = {1024, 1024, 1000};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f[i].head.id, 0x10001u);
    EXPECT_EQ(f[i].head.count, 3);
    EXPECT_EQ(f[i].head.index, i);
    EXPECT_EQ(f[i].head.length, lengths[i]);
  }
  PacketHead h = ReadPacketHead(f[0].payload.data());
  EXPECT_EQ(h.method, kStored);
  EXPECT_EQ(h.service, 51000u);
  EXPECT_EQ(h.unpackedTotal, 3018u);
  EXPECT_EQ(h.packedTotal, 3018u);
  EXPECT_TRUE(socket->IsOutstanding(0x10001));
}

TEST_F(PacketSocketTest, BodiesArePackedOnlyFrom256BytesAndWhenSmaller) {
  struct Case {
    const char* name;
    Bytes body;
    uint8_t method;
  } cases[] = {
      {"300 repeated bytes", Bytes(300, 'z'), kLzo},
      {"255 repeated bytes", Bytes(255, 'z'), kStored},
      {"300 bytes that do not pack", Noise(300), kStored},
  };
  uint32_t id = 0x10001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this Fragments() would return the packets of the earlier cases as well.
    raw->written.clear();
    ASSERT_TRUE(socket->SendRequest(c.body.data(), int(c.body.size()), 51000, id++, 2, false, false, false));
    std::vector<Written> f = Fragments();
    ASSERT_EQ(f.size(), 1u);
    PacketHead h = ReadPacketHead(f[0].payload.data());
    EXPECT_EQ(h.method, c.method);
    EXPECT_EQ(h.unpackedTotal, 18 + c.body.size());
    // A packed body is preceded by its unpacked size as a u32. A stored one has no such field, so
    // both totals of its head are equal.
    if (c.method == kLzo) EXPECT_EQ(LoadU32LE(f[0].payload.data() + kPacketHeadSize), c.body.size());
    else EXPECT_EQ(h.packedTotal, h.unpackedTotal);
  }
}

TEST_F(PacketSocketTest, PrioritiesShareTheLineThreeTwoOneAndFourCutsIn) {
  // Nothing can be written yet, so the three packets queue up, lowest share last in rank but
  // queued in the order 3, 2, 1.
  raw->writeLimit = 0;
  Bytes body = Noise(5000);
  ASSERT_TRUE(socket->SendRequest(body.data(), 5000, 51000, 0x10003, 3, false, false, false));
  ASSERT_TRUE(socket->SendRequest(body.data(), 5000, 51000, 0x10002, 2, false, false, false));
  ASSERT_TRUE(socket->SendRequest(body.data(), 5000, 51000, 0x10001, 1, false, false, false));
  // Four fragments go out, the fifth is under way when priority 4 arrives.
  raw->writeLimit = 4 * 1024 + 100;
  // Called by hand to play the transport's report that it can write again.
  raw->events.OnRawSend(0);
  ASSERT_TRUE(socket->SendRequest(body.data(), 2000, 51000, 0x10004, 4, false, false, false));
  raw->writeLimit = 1 << 30;
  raw->events.OnRawSend(0);
  std::vector<int> order;
  for (const Written& f : Fragments()) order.push_back(int(f.head.id - 0x10000));
  // Ends the test on a shorter list, where begin() + 10 would run past the end.
  ASSERT_GE(order.size(), 10u);
  std::vector<int> first(order.begin(), order.begin() + 10);
  // The started fragment of priority 3 is finished first, then both of priority 4 go out. Without
  // those two, the order is a round of six, 3 2 3 2 3 1, and then the next round begins with 3 2.
  EXPECT_EQ(first, (std::vector<int>{3, 2, 3, 2, 3, 4, 4, 1, 3, 2}));
  // 5018 bytes at 1014 a fragment need five fragments for each of the first three packets; 2018
  // bytes need two.
  EXPECT_EQ(order.size(), 5u + 5u + 5u + 2u);
}

TEST_F(PacketSocketTest, HeartbeatChangesNothingAndAMalformedOneCloses) {
  Bytes beat(10);
  // A heartbeat is a bare fragment head: id 1, count 1, index 0 and its own length of 10.
  WriteFragmentHead(beat.data(), {1, 1, 0, 10});
  Feed(beat);
  EXPECT_FALSE(Closed());
  EXPECT_TRUE(socket->delivered.empty());
  EXPECT_TRUE(raw->written.empty());
  // The count of 2 is the only difference from the good heartbeat above.
  WriteFragmentHead(beat.data(), {1, 2, 0, 10});
  Feed(beat);
  EXPECT_EQ(socket->closedWith, std::vector<int>{0});
}

TEST_F(PacketSocketTest, ReplyIsReassembledDecipheredAndUnpacked) {
  Bytes body(20000);
  // A pattern that repeats after 251 bytes packs well, so the reply takes the LZO path as well as
  // the cipher.
  for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i % 251);
  Bytes request = {1, 2, 3};
  // The request has to go first: a reply whose id is not outstanding would be dropped.
  ASSERT_TRUE(socket->SendRequest(request.data(), 3, 51000, 0x10001, 2, false, false, true));
  Bytes packet;
  ASSERT_TRUE(BuildPacket(body.data(), body.size(), 51000, 0x10001, key, packet));
  EXPECT_EQ(packet[0], kLzo);
  // The second byte of the packet head is 1 here, where a key was given; the packets built in
  // clear below have 0.
  EXPECT_EQ(packet[1], 1);
  // Delivered in pieces of any size.
  Bytes wire = Cut(packet, 0x10001, 512);
  // Steps of 37 bytes against fragments of 512 split heads as well as payloads, so the link has to
  // keep partial input between calls.
  for (size_t at = 0; at < wire.size(); at += 37)
    socket->FeedBytes(wire.data() + at, std::min<size_t>(37, wire.size() - at));
  ASSERT_FALSE(Closed());
  ASSERT_EQ(socket->delivered.size(), 1u);
  EXPECT_EQ(std::get<0>(socket->delivered[0]), body);
  EXPECT_EQ(std::get<2>(socket->delivered[0]), 0x10001u);
  EXPECT_FALSE(socket->IsOutstanding(0x10001));
  EXPECT_EQ(socket->BytesInReassembly(), 0u);
}

TEST_F(PacketSocketTest, WhatArrivesWrongClosesTheLink) {
  Bytes request = {1};
  Bytes reply = Noise(3000);
  Bytes packet;
  // Without a key the packet stays in clear, and 3018 bytes are cut into three fragments whose
  // fields the cases can overwrite.
  ASSERT_TRUE(BuildPacket(reply.data(), reply.size(), 51000, 0x10001, nullptr, packet));
  Bytes wire = Cut(packet, 0x10001);
  size_t one = 1024;
  struct Case {
    const char* name;
    std::function<Bytes()> make;
  } cases[] = {
      {"a skipped index",
       [&] {
         Bytes b(wire.begin(), wire.begin() + long(one));
         b.insert(b.end(), wire.begin() + long(2 * one), wire.end());
         return b;
       }},
      {"an empty notice",
       [&] {
         // 28 bytes are the two heads, 10 + 18, with no body behind them.
         Bytes f(28, 0);
         WriteFragmentHead(f.data(), {0xC0010001, 1, 0, 28});
         StoreU32LE(&f[12], 51000);
         StoreU32LE(&f[16], 0xC0010001);
         StoreU32LE(&f[20], 18);
         StoreU32LE(&f[24], 18);
         return f;
       }},
      {"a fragment past the stated total",
       [&] {
         Bytes b = wire;
         // The first fragment brings 1014 bytes and still fits; the second makes 2028 and passes
         // 1500.
         StoreU32LE(&b[kFragmentHeadSize + 14], 1500);  // says 1500, brings 3018
         return b;
       }},
      {"a packet above the ceiling",
       [&] {
         Bytes b(wire.begin(), wire.begin() + long(one));
         // Head of 18 bytes plus one body byte more than kMaxPacketBytes. Only the first fragment
         // is fed, so the stated total alone must close the link.
         StoreU32LE(&b[kFragmentHeadSize + 10], uint32_t(kMaxPacketBytes + 19));
         StoreU32LE(&b[kFragmentHeadSize + 14], uint32_t(kMaxPacketBytes + 19));
         return b;
       }},
      {"two packets in reassembly that together pass the ceiling",
       [&] {
         // Each one alone fits; the room held for both does not.
         auto first = [](uint32_t id) {
           Bytes f(1024, 0x5A);
           WriteFragmentHead(f.data(), {id, 50000, 0, 1024});
           // States 40 MiB of body, and the 50,000 fragments of 1014 bytes named above could
           // really carry that, so the count does not contradict the total.
           uint32_t total = uint32_t(kPacketHeadSize + (40u << 20));
           f[kFragmentHeadSize] = kStored;
           f[kFragmentHeadSize + 1] = 0;
           StoreU32LE(&f[kFragmentHeadSize + 2], 51000);
           StoreU32LE(&f[kFragmentHeadSize + 6], id);
           StoreU32LE(&f[kFragmentHeadSize + 10], total);
           StoreU32LE(&f[kFragmentHeadSize + 14], total);
           return f;
         };
         Bytes b = first(0x10001);
         // The first id answers the outstanding request and this one is a notice, so both packets
         // begin a reassembly of their own.
         Bytes second = first(0xC0010001);
         b.insert(b.end(), second.begin(), second.end());
         return b;
       }},
      {"an index at its count",
       [&] {
         Bytes b(wire.begin(), wire.begin() + long(one));
         // Offset 6 of the fragment head is the index. With a count of 3 the valid ones are 0 to
         // 2.
         StoreU16LE(&b[6], 3);
         return b;
       }},
      {"a control fragment of 20 bytes",
       [&] {
         // Four bytes more than a control fragment with its u32 id and u16 code, 10 + 6 = 16.
         Bytes f(20, 0);
         WriteFragmentHead(f.data(), {kControlId, 1, 0, 20});
         return f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case closes its link, so the next one needs a new socket and transport.
    SetUp();
    // Makes 0x10001 outstanding. Otherwise its fragments would count as a reply nobody waits for,
    // and the link would stay open.
    ASSERT_TRUE(socket->SendRequest(request.data(), 1, 51000, 0x10001, 2, false, false, false));
    Feed(c.make());
    EXPECT_EQ(socket->closedWith, std::vector<int>{0});
    EXPECT_TRUE(socket->delivered.empty());
  }
}

TEST_F(PacketSocketTest, ReplyNobodyWaitsForIsDroppedAndTheLinkStays) {
  Bytes reply = Noise(100);
  Bytes packet;
  ASSERT_TRUE(BuildPacket(reply.data(), reply.size(), 51000, 0x10009, nullptr, packet));
  Feed(Cut(packet, 0x10009));
  EXPECT_FALSE(Closed());
  EXPECT_TRUE(socket->delivered.empty());
  // A service the side does not serve is answered with code 2.
  Bytes notice;
  ASSERT_TRUE(BuildPacket(reply.data(), reply.size(), 999, 0xC0010001, nullptr, notice));
  Feed(Cut(notice, 0xC0010001));
  EXPECT_FALSE(Closed());
  std::vector<Written> f = Fragments();
  // A single fragment in all: the dropped reply above was not answered.
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].head.id, kControlId);
  EXPECT_EQ(LoadU32LE(f[0].payload.data()), 0xC0010001u);
  EXPECT_EQ(LoadU16LE(f[0].payload.data() + 4), kCodeNotSupported);
}

TEST_F(PacketSocketTest, CancelledQueuedPacketSendsNothing) {
  raw->writeLimit = 0;
  Bytes body = Noise(3000);
  ASSERT_TRUE(socket->SendRequest(body.data(), 3000, 51000, 0x10001, 2, false, false, false));
  ASSERT_TRUE(socket->SendRequest(body.data(), 3000, 51000, 0x10002, 2, false, false, false));
  // The second packet is still wholly queued, so it can be taken out without a trace on the wire.
  ASSERT_TRUE(socket->CancelPacket(0x10002, 0));
  raw->writeLimit = 1 << 30;
  raw->events.OnRawSend(0);
  for (const Written& f : Fragments()) {
    EXPECT_NE(f.head.id, 0x10002u);
    EXPECT_NE(f.head.id, kControlId) << "nothing to tell the server";
  }
  // A request already on its way is cancelled at the server.
  ASSERT_TRUE(socket->CancelPacket(0x10001, 1));
  std::vector<Written> f = Fragments();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.back().head.id, kControlId);
  EXPECT_EQ(LoadU32LE(f.back().payload.data()), 0x10001u);
  EXPECT_EQ(LoadU16LE(f.back().payload.data() + 4), 1);
}

TEST_F(PacketSocketTest, ControlCodeForAnOutstandingRequestFailsIt) {
  Bytes body = {1, 2};
  ASSERT_TRUE(socket->SendRequest(body.data(), 2, 51000, 0x10001, 2, false, false, false));
  Feed(ControlFragment(0x10001, 2));
  ASSERT_EQ(socket->failed.size(), 1u);
  // The control fragment names only id and code; the service comes from what the link remembers of
  // the request.
  EXPECT_EQ(socket->failed[0], std::make_tuple(0x10001u, 51000u, uint16_t(2)));
  EXPECT_FALSE(socket->IsOutstanding(0x10001));
  EXPECT_FALSE(Closed());
}

TEST_F(PacketSocketTest, RefusesWhatCannotTravel) {
  Bytes body(70000, 1);
  // With one payload byte a fragment, 70,018 fragments would be needed.
  ASSERT_TRUE(socket->SetMaxFragment(1, 11));
  EXPECT_FALSE(socket->SendRequest(body.data(), int(body.size()), 51000, 0x10001, 1, false, false, false));
  // From here on the bodies are 10 bytes, so size is not what gets them refused; each call breaks
  // one other rule.
  EXPECT_FALSE(socket->SendRequest(body.data(), 10, 51000, 0x40010001, 2, false, false, false)) << "wrong kind";
  EXPECT_FALSE(socket->SendRequest(body.data(), 10, 51000, 0x0FFFF, 2, false, false, false)) << "reserved id";
  EXPECT_FALSE(socket->SendRequest(body.data(), 10, 51000, 0x10001, 5, false, false, false)) << "priority";
  EXPECT_FALSE(socket->SendRequest(body.data(), 10, 51000, 0x10001, 2, true, false, false)) << "drop flag";
  EXPECT_FALSE(socket->SendReply(body.data(), 10, 51000, 0x80010001, 2, false, false, false)) << "not arrived";
  EXPECT_TRUE(raw->written.empty());
}

TEST_F(PacketSocketTest, HeartbeatOnlyWhenIdle) {
  EXPECT_TRUE(socket->SendHeartbeat());
  std::vector<Written> f = Fragments();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].head.id, kHeartbeatId);
  EXPECT_EQ(f[0].head.length, 10);
  // Keeps the one-byte request waiting in the queue, so the link is not idle and the heartbeat is
  // refused.
  raw->writeLimit = 0;
  Bytes body = {1};
  ASSERT_TRUE(socket->SendRequest(body.data(), 1, 51000, 0x10001, 2, false, false, false));
  EXPECT_FALSE(socket->SendHeartbeat());
}

}  // namespace
}  // namespace quill::vantor
