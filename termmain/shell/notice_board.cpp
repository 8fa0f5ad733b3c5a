/*
 * Turns the web service's reply into notices, picks the ones to pop up, finds a window a free slot
 * and remembers which ids were read. ParseNoticeReply yields the list; ChooseNoticesToShow filters
 * it by type, age and the CReadNoticeIds set and returns indices, so they hold only while that
 * list is unchanged. Load comes before MarkRead, since it supplies the path Save writes to and
 * discards ids held until then.
 */
#include "notice_board.h"

#include <cstdio>
#include <cstdlib>

#include "byte_io.h"
#include "text_codec.h"
#include "user_folders.h"

namespace {

constexpr std::string_view kSeparator = "|$|";

uint32_t ParseUnsigned(std::string_view text) {
  return uint32_t(std::strtoul(std::string(text).c_str(), nullptr, 10));
}

}  // namespace

std::vector<PopNotice> ParseNoticeReply(std::string_view reply) {
  std::vector<PopNotice> notices;
  size_t at = 0;
  while (at < reply.size()) {
    size_t end = reply.find('\r', at);
    if (end == std::string_view::npos) end = reply.size();
    std::string_view line = reply.substr(at, end - at);
    // After a last line without a carriage return this is one past the end, hence the bounds test
    // before reply[at].
    at = end + 1;
    if (at < reply.size() && reply[at] == '\n') ++at;

    std::string_view fields[5];
    size_t from = 0;
    int n = 0;
    // Only four separators are sought, so "7|$|1011|$|t|$|a|$|b|$|c" keeps "b|$|c" as its content.
    for (; n < 4; ++n) {
      size_t sep = line.find(kSeparator, from);
      if (sep == std::string_view::npos) break;
      fields[n] = line.substr(from, sep - from);
      from = sep + kSeparator.size();
    }
    if (n < 4) continue;
    fields[4] = line.substr(from);

    PopNotice notice;
    notice.id = ParseUnsigned(fields[0]);
    notice.type = int32_t(std::strtol(std::string(fields[1]).c_str(), nullptr, 10));
    // Scanned aside first, so a partial match leaves the notice's time all zero.
    int parts[6] = {};
    if (std::sscanf(std::string(fields[2]).c_str(), "%d-%d-%d %d:%d:%d", &parts[0], &parts[1], &parts[2], &parts[3],
                    &parts[4], &parts[5]) == 6) {
      notice.year = parts[0];
      notice.month = parts[1];
      notice.day = parts[2];
      notice.hour = parts[3];
      notice.minute = parts[4];
      notice.second = parts[5];
    }
    notice.title = wp::FromCodePage(fields[3]);
    notice.content = wp::FromCodePage(fields[4]);
    notices.push_back(std::move(notice));
  }
  return notices;
}

bool IsNoticeExpired(const PopNotice& notice, const quill::mkt::CivilTime& now) {
  using namespace quill::mkt;
  const int64_t then = TimeFromCst(notice.year, notice.month, notice.day, notice.hour, notice.minute, notice.second);
  return TimeFromCst(now) - then > 86400;
}

void CReadNoticeIds::Load(const std::string& path) {
  path_ = path;
  ids_.clear();
  order_.clear();
  std::string bytes;
  if (!wp::ReadWholeFile(path, bytes)) return;
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    uint32_t id = quill::LoadU32LE(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
    // Repeated ids are dropped, keeping order_ and ids_ the same set.
    if (ids_.insert(id).second) order_.push_back(id);
  }
}

bool CReadNoticeIds::MarkRead(uint32_t id) {
  if (!ids_.insert(id).second) return false;
  order_.push_back(id);
  Save();
  return true;
}

bool CReadNoticeIds::Save() const {
  if (path_.empty()) return false;
  // Written from order_, because the hash set has no dependable order.
  std::string bytes(order_.size() * 4, '\0');
  for (size_t i = 0; i < order_.size(); ++i) {
    quill::StoreU32LE(reinterpret_cast<uint8_t*>(bytes.data()) + 4 * i, order_[i]);
  }
  return wp::ReplaceFileAtomically(path_, bytes);
}

std::vector<size_t> ChooseNoticesToShow(const std::vector<PopNotice>& notices, const CReadNoticeIds& read,
                                        const quill::mkt::CivilTime& now) {
  std::vector<size_t> shown;
  bool datedShown = false, singleShown = false;
  for (size_t i = 0; i < notices.size(); ++i) {
    const PopNotice& n = notices[i];
    if (read.Contains(n.id)) continue;
    if (n.type == NOTICE_DATED) {
      // An expired notice is passed over before the flag is set, so a later fresh one can still
      // show.
      if (datedShown || IsNoticeExpired(n, now)) continue;
      datedShown = true;
    } else if (n.type == NOTICE_SINGLE) {
      if (singleShown) continue;
      singleShown = true;
    } else if (n.type != NOTICE_WEB) {
      continue;
    }
    shown.push_back(i);
  }
  return shown;
}

// With a frame of (0,0)-(1000,700) and size 190 x 90, slots are 200 x 100: first (795,600), then
// (795,500) upwards, then x = 595.
POINT PlaceNoticeWindow(const RECT& frame, LONG width, LONG height, const std::vector<POINT>& taken) {
  const LONG w = width + 10, h = height + 10;
  POINT first{frame.right - w - 5, frame.bottom - h};
  // A step of zero or less would keep the loops from ending.
  if (w <= 0 || h <= 0) return first;
  for (LONG x = first.x; x >= frame.left; x -= w) {
    for (LONG y = frame.bottom - h; y >= frame.top; y -= h) {
      bool used = false;
      // Only an exact corner match occupies a slot.
      for (const POINT& p : taken) used = used || (p.x == x && p.y == y);
      if (!used) return POINT{x, y};
    }
  }
  return first;
}
