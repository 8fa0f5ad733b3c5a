// What the F10 view makes of its data without a window: the providers, the
// stock keys, the unpacking of the packet's blocks, the check of a packet
// before the view takes it, and the text and index it holds. Packets and
// cache files come from outside; nothing here trusts their lengths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "f10_packet.h"

// One information provider, as the provider menu lists them.
struct F10Provider {
  uint16_t number;
  unsigned menuId;
  const char* menuText;   // UTF-8
  const char* labelText;  // UTF-8
  const char* folder;
};

constexpr uint16_t kDefaultF10Provider = 3;
constexpr int kF10ProviderCount = 4;
// In menu order: 巨潮 (3), 维赛特 (1), 巨灵 (2), 港澳 (4).
const F10Provider* F10Providers();
// Null for numbers outside 1..4 and for other menu ids.
const F10Provider* FindF10Provider(int number);
const F10Provider* FindF10ProviderByMenu(unsigned menuId);

// The view's test of a key (at least 10 characters holding "SHHQ" or
// "SZHQ"): its first four characters are the market tag, the rest the code.
bool IsF10Key(std::string_view key);
// A key that may name folders and files: at least 10 characters, the
// market tag SHHQ or SZHQ, then letters and digits only.
bool IsFileSafeF10Key(std::string_view key);
inline std::string_view F10KeyMarket(std::string_view key) { return key.substr(0, 4); }
inline std::string_view F10KeyCode(std::string_view key) { return key.size() > 4 ? key.substr(4) : ""; }

// Bigger blocks are refused before anything is allocated for them.
constexpr uint32_t kMaxF10BlockLength = 16u << 20;

// Unpacks one block into destination (destinationLength bytes, the block's
// raw length): method 0 copies stored bytes, which must be exactly that
// long; 1 unpacks an LZO block, 2 a gzip member, each of which must fill
// the raw length exactly. Any other method fails.
bool DecompressF10Block(int method, const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                        uint32_t destinationLength);
// A zero-filled buffer of the raw length, then DecompressF10Block; false
// for a raw length above the limit.
bool UnpackF10Block(int method, const uint8_t* source, uint32_t sourceLength, uint32_t rawLength,
                    std::string* out);

enum class F10PacketCheck {
  kRefused,  // malformed, or not for this view: not taken
  kNoData,   // the service has nothing for the key
  kData,     // blocks that lie inside the packet
};

// Reads the packet handed to the view (its total length is the bytes the
// service holds for it) and checks it against the view's key: a provider
// of 1 to 4, a file-safe key with its NUL equal to viewKey, a total length
// of at least 45, blocks inside the total length, raw lengths within the
// limit, and stored blocks as long as their raw length. why tells a
// refusal.
F10PacketCheck CheckF10Packet(const uint8_t* packet, std::string_view viewKey, quill::f10::PacketHeader* header,
                              std::string* why);

// The text and index of one stock as the view holds them, with the index
// read into its sections.
class CF10Content {
 public:
  // Takes the two buffers (an index and a text) whole; an index that does
  // not read leaves an empty section list.
  void Set(std::string text, std::string index);
  void Clear();

  bool HasText() const { return hasText_; }
  bool HasIndex() const { return hasIndex_; }
  const std::string& Text() const { return text_; }
  const std::string& Index() const { return index_; }
  // The sections the index names and holds entries for.
  int SectionCount() const { return int(sections_.entries.size()); }
  const quill::f10::IndexEntry& Section(int n) const { return sections_.entries[size_t(n)]; }
  // The bytes of section n that lie inside the text (the index and the
  // text may disagree); empty past the text or for n out of range.
  std::string_view SectionText(int n) const;

  void SetText(std::string text);
  void SetIndex(std::string index);

 private:
  std::string text_, index_;
  bool hasText_ = false, hasIndex_ = false;
  quill::f10::IndexFile sections_;
};

// The cache files' rule: an index of at least 16 bytes and a text of at
// least 256, neither above the block limit. False leaves content alone.
bool TakeF10CacheFiles(std::string index, std::string text, CF10Content* content);
