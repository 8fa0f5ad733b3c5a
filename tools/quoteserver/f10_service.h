// The loopback server's F10 service: a company text for each share but one,
// made from the synthetic market (name, code, industry, region, listing,
// shares, the latest reports and recent trading) in sections such as
// 公司概况, 股本结构 and 财务摘要, in code page 936, with its index of
// 256-byte entries. Each provider has its own text and packing:
//
//   provider 3 (巨潮)   method 1, LZO blocks (stored when LZO does not shrink them)
//   provider 1 (维赛特) method 2, gzip members
//   provider 2 (巨灵)   method 0, stored
//   provider 4 (港澳)   nothing: the bare 45-byte header
//
// A request whose digests are those of the text and index it would send
// gets the bare header as well. The edition changes every text (and so its
// digests), and so does the next trading day (the texts carry the open
// date and the latest days); one share can be given more than 16 sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "f10_packet.h"
#include "market.h"

namespace quill::quoteserver {

struct F10Options {
  int edition = 0;
  std::string withoutText;   // key of the share that has no text ("" for none)
  std::string manySections;  // key of the share given 20 sections
};

struct F10Text {
  std::string text;   // code page 936
  std::string index;  // F10IndexFile
};

// The text of a share from a provider; false for a key the service has no
// text for (not a share, the share without text, provider 4 or unknown).
bool MakeF10Text(const market::CMarket& market, const F10Options& options, uint16_t provider,
                 const std::string& key, F10Text* out);

// The F10 packet (with its in-memory prefix) answering a request.
std::vector<uint8_t> AnswerF10(const market::CMarket& market, const F10Options& options, uint16_t provider,
                               const f10::RequestRecord& request);

// --f10-edition N, --f10-without KEY, --f10-many-sections KEY.
bool ParseF10Options(int argc, char** argv, F10Options& out);

}  // namespace quill::quoteserver
