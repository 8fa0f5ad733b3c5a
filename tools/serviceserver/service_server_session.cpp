/*
 * Turns the client's byte stream into replies, driven by state_. OnBytes cuts the stream into
 * fragments, and OnFragment either takes them as log-in steps or joins them into packets for
 * OnPacket, which passes requests on to Serve. Replies are appended to the one buffer that OnBytes
 * returns, so they leave in the order they were made. OnLogin must have set key_ before a packet
 * can be opened, and the states enforce that order. A false result from a handler travels up to
 * OnBytes, which finishes the session but still returns what was already appended.
 */
#include "service_server_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "byte_io.h"
#include "gzip_member.h"
#include "md5.h"
#include "sign_data.h"
#include "vantor_packets.h"
#include "vantor_packing.h"

namespace quill::serviceserver {
namespace {

using vantor::FragmentHead;
using vantor::kFragmentHeadSize;
using vantor::kPacketHeadSize;

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

std::string Printable(const Bytes& body) {
  std::string s;
  for (size_t i = 0; i < body.size() && i < 64; ++i) {
    char c = char(body[i]);
    // Bytes from 0x80 up become dots whether char is signed (negative, so below 32) or unsigned
    // (above 126).
    s += c >= 32 && c < 127 ? c : '.';
  }
  return s;
}

}  // namespace

CServiceServerSession::CServiceServerSession(Script script) : script_(std::move(script)) {}

void CServiceServerSession::Log(const std::string& line) const {
  if (script_.log) script_.log(line);
}

// Sets state_ and finished_ together, because OnBytes loops on one and OnFragment switches on the
// other. A second call without an argument would put reset_ back to false, so a handler that asks
// for a reset must return true.
void CServiceServerSession::Finish(bool reset) {
  state_ = State::kFinished;
  finished_ = true;
  reset_ = reset;
}

Bytes CServiceServerSession::OnBytes(const uint8_t* data, size_t n) {
  Bytes out;
  // Once frozen, input is dropped without being stored or answered, while Finished() stays false
  // and the connection is kept.
  if (frozen_) return out;
  pending_.insert(pending_.end(), data, data + n);
  size_t at = 0;
  // One call may bring several fragments or only part of one. The offset counts what is used up,
  // and the used bytes are erased once, after the loop.
  while (!finished_ && pending_.size() - at >= kFragmentHeadSize) {
    FragmentHead h = vantor::ReadFragmentHead(pending_.data() + at);
    // The length counts the head too. A smaller value could not be right, and a length of 0 would
    // keep the loop on the same spot for ever.
    if (h.length < kFragmentHeadSize) {
      Log("bad fragment length");
      Finish();
      break;
    }
    // With 100 bytes announced and 60 here, the 60 stay in pending_ until a later call brings the
    // rest.
    if (pending_.size() - at < h.length) break;
    Bytes fragment(pending_.begin() + long(at), pending_.begin() + long(at + h.length));
    at += h.length;
    if (!OnFragment(fragment, out)) Finish();
  }
  pending_.erase(pending_.begin(), pending_.begin() + long(at));
  return out;
}

bool CServiceServerSession::OnFragment(const Bytes& f, Bytes& out) {
  switch (state_) {
    case State::kAwaitLogin:
      return OnLogin(f, out);
    case State::kAwaitDetails: {
      vantor::DetailsAnswer d;
      // The details must name the service given at log-in. The error text is appended before false
      // is returned, so it still reaches the client.
      if (!vantor::ReadDetailsAnswer(f, d) || d.service != loginService_ || d.mainLink != 1) {
        Log("bad details");
        Append(out, vantor::BuildLoginError("client details wrong"));
        return false;
      }
      Log("details region=" + std::to_string(d.region) + " service=" + std::to_string(d.service) +
          " tests=" + std::to_string(d.testServers) + " main=" + std::to_string(d.mainLink));
      Append(out, vantor::BuildLoginAccepted(script_.fragment, script_.acceptLength));
      state_ = State::kLoggedIn;
      return true;
    }
    case State::kLoggedIn:
      break;
    case State::kFinished:
      return true;
  }
  FragmentHead h = vantor::ReadFragmentHead(f.data());
  uint32_t low = vantor::LowBits(h.id);
  // A heartbeat is a bare head, one fragment of one. It gets no answer, and any other shape ends
  // the session.
  if (low == vantor::kHeartbeatId) {
    Log("heartbeat");
    return h.count == 1 && h.index == 0 && f.size() == kFragmentHeadSize;
  }
  if (low == 2) {
    // The size is settled before the id at offset 10 and the code at offset 14 are read.
    if (f.size() != vantor::kControlFragmentSize) return false;
    Log("control id=" + std::to_string(LoadU32LE(&f[10])) + " code=" + std::to_string(LoadU16LE(&f[14])));
    return true;
  }
  // An index below the count also rules out a count of 0.
  if (low < 0x10000 || h.index >= h.count) return false;
  if (h.index == 0) {
    if (f.size() < kFragmentHeadSize + kPacketHeadSize) return false;
    uint32_t total = LoadU32LE(&f[kFragmentHeadSize + 14]);
    // The lower bound demands at least one body byte and comes first, so that the unsigned
    // subtraction after it cannot wrap.
    if (total < kPacketHeadSize + 1 || total - kPacketHeadSize > vantor::kMaxPacketBytes) return false;
    // A first fragment whose id is already being gathered starts that packet afresh, since all
    // three fields are overwritten.
    Partial& p = partial_[h.id];
    p.count = h.count;
    p.next = 1;
    p.bytes.assign(f.begin() + kFragmentHeadSize, f.end());
  } else {
    auto it = partial_.find(h.id);
    // Fragments of one packet must come in order, without gaps or repeats, but packets with
    // different ids may interleave. With a count of 3, index 0 sets next to 1, index 1 raises it
    // to 2 and index 2 to 3, which equals the count and completes the packet.
    if (it == partial_.end() || it->second.count != h.count || it->second.next != h.index) return false;
    it->second.bytes.insert(it->second.bytes.end(), f.begin() + kFragmentHeadSize, f.end());
    ++it->second.next;
  }
  Partial& p = partial_[h.id];
  if (p.next != p.count) return true;
  // The bytes are moved out before the erase, because p refers into the map entry that the erase
  // destroys.
  Bytes packet = std::move(p.bytes);
  partial_.erase(h.id);
  return OnPacket(packet, h.id, out);
}

bool CServiceServerSession::OnLogin(const Bytes& f, Bytes& out) {
  vantor::LoginRequest r;
  if (!vantor::ReadLoginRequest(f, r)) {
    Log("bad login");
    return false;
  }
  vantor::SignDataView v = vantor::ReadSignData(r.signData.data(), r.signData.size());
  // Logged before the sign data is judged, so that a refused log-in shows up too.
  Log("login first=" + std::to_string(r.firstParam) + " second=" + std::to_string(r.secondParam) +
      " service=" + std::to_string(r.service) + " param=" + std::to_string(r.param) +
      " signdata=" + std::to_string(r.signData.size()) + " length=" + std::to_string(f.size()) +
      " valid=" + std::to_string(v.valid ? 1 : 0) + " user=" + std::to_string(v.userNumber));
  if (!v.valid) {
    Append(out, vantor::BuildLoginError("sign data wrong"));
    return false;
  }
  // The session key is the 16-byte MD5 digest of the sign data as received. OnPacket opens packets
  // with it, and SendPacket enciphers with it.
  Md5Digest(r.signData.data(), int(r.signData.size()), key_);
  loginService_ = r.service;
  // The script's answers have a fixed precedence: an error text wins over a redirection, and that
  // over the question for details. The first two finish the session themselves and return true.
  if (!script_.loginError.empty()) {
    Append(out, vantor::BuildLoginError(script_.loginError));
    Finish();
    return true;
  }
  if (!script_.redirect.empty()) {
    Append(out, vantor::BuildServerList(script_.serviceName, r.service, script_.redirect));
    Finish();
    return true;
  }
  if (script_.askDetails) {
    Append(out, vantor::BuildDetailsQuestion(script_.detailsScheme));
    state_ = State::kAwaitDetails;
    return true;
  }
  Append(out, vantor::BuildLoginAccepted(script_.fragment, script_.acceptLength));
  state_ = State::kLoggedIn;
  return true;
}

bool CServiceServerSession::OnPacket(const Bytes& whole, uint32_t id, Bytes& out) {
  Bytes packet = whole;
  vantor::PacketHead head;
  Bytes body;
  // The id inside the packet head must equal the id its fragments carried, or the session ends.
  if (!vantor::OpenPacket(packet, key_, head, body) || head.id != id) {
    Log("bad packet id=" + std::to_string(id));
    return false;
  }
  switch (vantor::KindOf(id)) {
    case vantor::kOwnRequest:
      Log("request service=" + std::to_string(head.service) + " id=" + std::to_string(id) +
          " length=" + std::to_string(body.size()) + " method=" + std::to_string(head.method) +
          " cipher=" + std::to_string(head.cipher));
      Serve(head.service, id, body, out);
      return true;
    case vantor::kOwnNotice:
      Log("notice service=" + std::to_string(head.service) + " length=" + std::to_string(body.size()));
      return true;
    case vantor::kServerRequest: {
      Log("reply id=" + std::to_string(id) + " body=" + Printable(body));
      Bytes echo = {'r', 'e', 'p', 'l', 'y', ':'};
      Append(echo, body);
      // Ids the server makes up share one counter, with the top bits 10 for a request and 11 for a
      // notice. After a single kPush has used 0x10001 and 0x10002, this notice gets 0xC0010003.
      SendPacket(head.service, 0xC0000000u | nextServerId_++, echo, 0xFF, false, out);
      return true;
    }
    default:
      return false;
  }
}

void CServiceServerSession::Serve(uint32_t service, uint32_t id, const Bytes& body, Bytes& out) {
  auto it = script_.services.find(service);
  if (it == script_.services.end()) {
    // An unlisted service costs the client only this request; the session goes on.
    Append(out, vantor::ControlFragment(id, vantor::kCodeNotSupported));
    return;
  }
  const Service& s = it->second;
  switch (s.kind) {
    case ServiceKind::kEcho: SendPacket(service, id, body, 0xFF, false, out); break;
    case ServiceKind::kEchoGzip: SendPacket(service, id, body, vantor::kGzip, false, out); break;
    case ServiceKind::kEchoCipher: SendPacket(service, id, body, 0xFF, true, out); break;
    case ServiceKind::kMany: {
      Bytes noise(s.size);
      // The fixed seed gives the same bytes for every request of the same size. The top byte is
      // taken because the low bits of such a generator repeat after short periods.
      uint32_t x = 0x12345678;
      for (uint8_t& b : noise) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
      }
      SendPacket(service, id, noise, 0xFF, false, out);
      break;
    }
    case ServiceKind::kSilent: break;
    case ServiceKind::kSilentFirst:
      // The flag belongs to the session, not to a service: with two kSilentFirst services, only
      // the very first request to either goes unanswered.
      if (firstServed_) SendPacket(service, id, body, 0xFF, false, out);
      firstServed_ = true;
      break;
    case ServiceKind::kControl: Append(out, vantor::ControlFragment(id, s.code)); break;
    case ServiceKind::kPush: {
      const std::string request = "server-request", notice = "server-notice";
      SendPacket(service, 0x80000000u | nextServerId_++, Bytes(request.begin(), request.end()), 0xFF, false, out);
      SendPacket(service, 0xC0000000u | nextServerId_++, Bytes(notice.begin(), notice.end()), 0xFF, false, out);
      SendPacket(service, id, body, 0xFF, false, out);
      break;
    }
    case ServiceKind::kPutOut: Append(out, vantor::BuildPutOut()); break;
    case ServiceKind::kClose: Finish(); break;
    case ServiceKind::kReset: Finish(true); break;
    case ServiceKind::kHandler: {
      if (!script_.handler) break;
      Bytes answer = script_.handler(service, body);
      // The handler has already run by now, and freezes judges the request's body, not the answer.
      if (!script_.freezes || !script_.freezes(body)) {
        SendPacket(service, id, answer, 0xFF, false, out);
        break;
      }
      // The reply is built in a buffer of its own, so that halving it cannot cut replies already
      // waiting in out. A reply of 101 bytes is cut to 50.
      Bytes whole;
      SendPacket(service, id, answer, 0xFF, false, whole);
      whole.resize(std::max<size_t>(1, whole.size() / 2));
      Append(out, whole);
      Log("frozen after " + std::to_string(whole.size()) + " bytes");
      frozen_ = true;
      break;
    }
  }
}

// method 0xFF: as the client packs (LZO when smaller); kGzip: a gzip member.
void CServiceServerSession::SendPacket(uint32_t service, uint32_t id, const Bytes& body, uint8_t method,
                                       bool encipher, Bytes& out) {
  Bytes packet;
  if (method == vantor::kGzip) {
    // The spare 1024 bytes leave room for a body that grows when compressed. n carries the
    // capacity in and the member's size out.
    Bytes member(body.size() + 1024);
    int n = int(member.size());
    if (GzipCompress(body.data(), int(body.size()), member.data(), &n) == 0) {
      packet.resize(kPacketHeadSize + size_t(n));
      packet[0] = vantor::kGzip;
      packet[1] = 0;
      StoreU32LE(&packet[2], service);
      StoreU32LE(&packet[6], id);
      // Both lengths count the packet head: first the unpacked size, then the packed one at offset
      // 14, where OnFragment reads the total of incoming packets.
      StoreU32LE(&packet[10], uint32_t(kPacketHeadSize + body.size()));
      StoreU32LE(&packet[14], uint32_t(kPacketHeadSize + size_t(n)));
      std::memcpy(&packet[kPacketHeadSize], member.data(), size_t(n));
    }
  }
  // This also takes over when the gzip attempt failed and left the packet empty. If it cannot
  // build one either, nothing is sent.
  if (packet.empty() && !vantor::BuildPacket(body.data(), body.size(), service, id, encipher ? key_ : nullptr, packet))
    return;
  Log("answer id=" + std::to_string(id) + " method=" + std::to_string(packet[0]) +
      " cipher=" + std::to_string(packet[1]) + " packed=" + std::to_string(packet.size() - kPacketHeadSize));
  // Each fragment carries p bytes after its head, so the script's fragment size must be larger
  // than that head. The count rounds up: with p at 1000, 2000 bytes make 2 fragments and 2001 make
  // 3.
  size_t p = script_.fragment - kFragmentHeadSize;
  size_t count = (packet.size() - 1) / p + 1;
  for (size_t i = 0; i < count; ++i) {
    size_t at = i * p, size = std::min(p, packet.size() - at);
    Bytes f(kFragmentHeadSize + size);
    vantor::WriteFragmentHead(f.data(), {id, uint16_t(count), uint16_t(i), uint16_t(f.size())});
    std::memcpy(&f[kFragmentHeadSize], &packet[at], size);
    Append(out, f);
  }
}

bool ParseRedirect(const std::string& text, vantor::ServerEntry* entry) {
  size_t a = text.find(':');
  if (a == std::string::npos) return false;
  // In "host:80:east:3" the colons are at 4, 7 and 12, so the name is the 4 characters from 8 and
  // first becomes 3. Without a second colon the port's length is huge, and substr stops at the end
  // of the text.
  size_t b = text.find(':', a + 1), c = b == std::string::npos ? b : text.find(':', b + 1);
  vantor::ServerEntry e;
  e.address = text.substr(0, a);
  e.port = uint32_t(std::strtoul(text.substr(a + 1, b - a - 1).c_str(), nullptr, 10));
  if (b != std::string::npos) e.name = text.substr(b + 1, c == std::string::npos ? c : c - b - 1);
  if (c != std::string::npos) e.first = uint32_t(std::strtoul(text.substr(c + 1).c_str(), nullptr, 10));
  *entry = e;
  return true;
}

}  // namespace quill::serviceserver
