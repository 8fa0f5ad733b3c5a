// The pop-up notices of the product's web service, without their windows:
// the reply's lines, which notices a run shows, when a dated one has
// expired, the ids already read (idread.dat) and where the next pop-up
// window goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "market_time.h"
#include "win_types.h"

enum NoticeType : int32_t {
  NOTICE_DATED = 1001,   // shown while it is at most a day old; one per run
  NOTICE_SINGLE = 1010,  // one per run
  NOTICE_WEB = 1011,     // every one, opened as a web page
};

struct PopNotice {
  uint32_t id = 0;
  int32_t type = 0;
  // China Standard Time; all zero when the reply's text does not parse.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string title;    // UTF-8
  std::string content;  // UTF-8
};

// The reply (code page 936): lines end at a carriage return (a line feed
// after it is skipped); fields "id|$|type|$|time|$|title|$|content", the
// content running to the end of the line. Lines without four separators
// are left out.
std::vector<PopNotice> ParseNoticeReply(std::string_view reply);

// More than one day (86,400 s) between the notice's time and now; a notice
// dated in the future has not expired.
bool IsNoticeExpired(const PopNotice& notice, const quill::mkt::CivilTime& now);

// The ids the user has opened, kept in idread.dat: u32 ids, little-endian,
// no header. The file is written whole after every new id.
class CReadNoticeIds {
 public:
  // A missing file is an empty set; a trailing partial id is ignored.
  void Load(const std::string& path);
  bool Contains(uint32_t id) const { return ids_.count(id) != 0; }
  // False when the id was read already (nothing written).
  bool MarkRead(uint32_t id);
  size_t size() const { return order_.size(); }

 private:
  bool Save() const;

  std::string path_;
  std::unordered_set<uint32_t> ids_;
  std::vector<uint32_t> order_;
};

// The notices a run shows, as indices into the list in reply order: unread
// ones only; the first dated notice that has not expired, the first single
// notice, and every web notice.
std::vector<size_t> ChooseNoticesToShow(const std::vector<PopNotice>& notices, const CReadNoticeIds& read,
                                        const quill::mkt::CivilTime& now);

// The top-left corner of a new pop-up of the given size over the main frame
// (screen rectangle): slots of the size plus 10 pixels, in columns from the
// bottom-right corner upwards, columns leftwards; the first slot no other
// pop-up stands at, else the first slot.
POINT PlaceNoticeWindow(const RECT& frame, LONG width, LONG height, const std::vector<POINT>& taken);
