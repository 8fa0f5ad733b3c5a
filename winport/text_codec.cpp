/*
 * Converts text between UTF-8, UTF-16 and the code pages 936 and 950 through iconv, and steps
 * through byte strings by whole characters. A conversion looks up the iconv name, takes a
 * converter from a per-thread cache and runs it with a replacement for bad input, so one bad
 * character does not end it. UTF-16 passes through iconv as little-endian bytes, whatever the
 * machine's byte order. Truncation, comparison and upper-casing share CharLength. The
 * Windows-style calls wrap the conversions and leave sizes and terminators to Deliver.
 */
#include "text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace wp {
namespace {

// CP_ACP normally means the system's own code page; here it is fixed at 936, so results do not
// vary with the machine.
UINT Normalise(UINT codePage) { return codePage == CP_ACP ? CP_GBK : codePage; }

// Null means an unsupported code page, which the public conversions turn into an empty result.
const char* IconvName(UINT codePage) {
  switch (Normalise(codePage)) {
    case CP_GBK: return "CP936";
    case CP_BIG5: return "CP950";
    case CP_UTF8: return "UTF-8";
    default: return nullptr;
  }
}

// The code page number of little-endian UTF-16. It never reaches iconv and only tells SkipLength
// that the input comes in two-byte units.
constexpr UINT kUtf16Input = 1200;

// How much input one unconvertible character takes.
size_t SkipLength(std::string_view s, UINT inputCodePage) {
  // The caller comes here only with input left, so s[0] exists. The result is at least 1, which
  // keeps the loop in Run moving.
  uint8_t b = uint8_t(s[0]);
  size_t n = 1;
  if (inputCodePage == kUtf16Input) {
    uint16_t unit = uint16_t(b | (s.size() > 1 ? uint8_t(s[1]) << 8 : 0));
    n = unit >= 0xD800 && unit < 0xDC00 ? 4 : 2;
  } else if (Normalise(inputCodePage) == CP_UTF8) {
    if (b >= 0xF0) n = 4;
    else if (b >= 0xE0) n = 3;
    else if (b >= 0xC0) n = 2;
    // A sequence broken off by a byte that is no continuation is skipped only up to that byte: for
    // E4 41, k = 1 is returned and the letter 0x41 is still converted.
    for (size_t k = 1; k < n && k < s.size(); ++k)
      if ((uint8_t(s[k]) & 0xC0) != 0x80) return k;
  } else if (IsLeadByte(b, inputCodePage) && s.size() > 1) {
    // A second byte outside the trail range is not swallowed: D6 0A skips only D6, so a line feed
    // after a stray lead byte survives. A well-formed pair without a mapping is skipped whole and
    // gets one replacement.
    uint8_t t = uint8_t(s[1]);
    if (t >= 0x40 && t != 0x7F && t != 0xFF) n = 2;
  }
  // The input may end inside a character; without this limit src would pass the end and srcLeft
  // would wrap around.
  return std::min(n, s.size());
}

// iconv descriptors are not shareable between threads; each thread keeps
// the few it used.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  // iconv_open reports failure as -1 and not as null. Run then returns empty text, and the
  // destructor must not close the descriptor.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of in; an input byte that cannot be converted (invalid or
  // truncated sequence, or a character the target lacks) is skipped and the
  // replacement is emitted for it.
  std::string Run(std::string_view in, UINT inputCodePage, std::string_view replacement) {
    std::string out;
    if (!ok()) return out;
    // The descriptor is reused from call to call, so state left by an earlier run is cleared
    // first.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Only a first guess, with some room even for tiny input; the E2BIG branch enlarges it when
    // needed.
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      // Counted before the result is looked at, because iconv also keeps what it converted before
      // an error, and src and srcLeft have moved on with it.
      used = out.size() - dstLeft;
      if (r != size_t(-1)) break;
      if (errno == E2BIG) {
        // Resizing may move the buffer, which is why dst is worked out from used again on each
        // turn.
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ or EINVAL: skip one character of input and put the replacement.
      size_t skip = SkipLength(std::string_view(src, srcLeft), inputCodePage);
      src += skip;
      srcLeft -= skip;
      // Puts the descriptor back into its initial state, so the input after the skipped character
      // starts afresh.
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
      std::memcpy(out.data() + used, replacement.data(), replacement.size());
      used += replacement.size();
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t cd_;
};

// The cache keeps the name pointers and not copies, so they must outlive the thread; the callers
// pass string literals. A pair that iconv does not know is cached too and keeps giving empty text.
Converter& GetConverter(const char* to, const char* from) {
  struct Slot {
    const char* to;
    const char* from;
    // The pointer keeps a Converter in place when the vector grows, so references handed out
    // earlier stay valid, and its descriptor is closed only once.
    std::unique_ptr<Converter> converter;
  };
  thread_local std::vector<Slot> cache;
  for (auto& s : cache)
    if (std::strcmp(s.to, to) == 0 && std::strcmp(s.from, from) == 0) return *s.converter;
  cache.push_back(Slot{to, from, std::make_unique<Converter>(to, from)});
  return *cache.back().converter;
}

// Run copies a replacement into the output unconverted, so it must already be in the target's
// encoding.
const std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
const std::string_view kUtf16Replacement("\xFD\xFF", 2);  // U+FFFD little-endian

std::u16string U16FromLE(const std::string& bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  // The casts to uint8_t stop bytes from 0x80 up from being sign-extended: FD FF becomes 0xFF << 8
  // | 0xFD = 0xFFFD.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
  return out;
}

std::string LEFromU16(std::u16string_view text) {
  std::string out(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = char(text[i] & 0xFF);
    out[2 * i + 1] = char(text[i] >> 8);
  }
  return out;
}

// Length in bytes of the character that starts at p (at least 1, at most
// what is left).
size_t CharLength(std::string_view s, size_t i, UINT codePage) {
  // Goes by the first byte alone and does not check the ones after it, unlike SkipLength. A lead
  // byte at the very end counts as a character of 1.
  uint8_t b = uint8_t(s[i]);
  size_t n = 1;
  if (Normalise(codePage) == CP_UTF8) {
    if (b >= 0xF0) n = 4;
    else if (b >= 0xE0) n = 3;
    else if (b >= 0xC0) n = 2;
  } else if (IsLeadByte(b, codePage)) {
    n = 2;
  }
  return std::min(n, s.size() - i);
}

uint32_t CharValue(std::string_view s, size_t i, size_t n) {
  // Joins the bytes with the first one highest: D6 D0 becomes 0xD6D0, so characters order by lead
  // byte, then by trail byte. n is at most 4, which just fills the 32 bits.
  uint32_t v = 0;
  for (size_t k = 0; k < n; ++k) v = (v << 8) | uint8_t(s[i + k]);
  return v;
}

int CompareChars(std::string_view a, std::string_view b, UINT codePage, bool fold) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t na = CharLength(a, i, codePage), nb = CharLength(b, j, codePage);
    uint32_t ca = CharValue(a, i, na), cb = CharValue(b, j, nb);
    // Only one-byte characters fold, so a trail byte 0x41 is not taken for the letter A.
    if (fold) {
      if (na == 1 && ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
      if (nb == 1 && cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    i += na;
    j += nb;
  }
  // One text is the beginning of the other here, or they are equal; the shorter one sorts first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

std::string ToCodePage(std::string_view utf8, UINT codePage) {
  const char* name = IconvName(codePage);
  if (!name) return std::string();
  if (Normalise(codePage) == CP_UTF8) return std::string(utf8);
  return GetConverter(name, "UTF-8").Run(utf8, CP_UTF8, "?");
}

std::string FromCodePage(std::string_view bytes, UINT codePage) {
  const char* name = IconvName(codePage);
  if (!name) return std::string();
  // Converting UTF-8 to itself is a check: iconv stops at invalid sequences and Run replaces them.
  // ToCodePage, by contrast, copies UTF-8 unchanged.
  if (Normalise(codePage) == CP_UTF8) return GetConverter("UTF-8", "UTF-8").Run(bytes, CP_UTF8, kUtf8Replacement);
  return GetConverter("UTF-8", name).Run(bytes, codePage, kUtf8Replacement);
}

std::u16string Utf16FromCodePage(std::string_view bytes, UINT codePage) {
  const char* name = IconvName(codePage);
  if (!name) return std::u16string();
  return U16FromLE(GetConverter("UTF-16LE", name).Run(bytes, codePage, kUtf16Replacement));
}

std::string CodePageFromUtf16(std::u16string_view text, UINT codePage) {
  const char* name = IconvName(codePage);
  if (!name) return std::string();
  return GetConverter(name, "UTF-16LE").Run(LEFromU16(text), kUtf16Input, "?");
}

std::u16string Utf16FromUtf8(std::string_view utf8) { return Utf16FromCodePage(utf8, CP_UTF8); }

std::string Utf8FromUtf16(std::u16string_view text) {
  return GetConverter("UTF-8", "UTF-16LE").Run(LEFromU16(text), kUtf16Input, kUtf8Replacement);
}

bool IsLeadByte(uint8_t byte, UINT codePage) {
  switch (Normalise(codePage)) {
    case CP_GBK:
    case CP_BIG5: return byte >= 0x81 && byte <= 0xFE;
    // UTF-8 has no lead bytes in this sense; CharLength and SkipLength deal with it before they
    // ask here.
    default: return false;
  }
}

size_t CharBoundary(std::string_view bytes, size_t maxBytes, UINT codePage) {
  if (bytes.size() <= maxBytes) return bytes.size();
  size_t i = 0;
  while (i < maxBytes) {
    size_t n = CharLength(bytes, i, codePage);
    // A character that crosses the limit is left out whole. D6 D0 61 CE C4 with a limit of 4 moves
    // i to 2 and 3, then 3 + 2 > 4 ends the loop and 3 is returned.
    if (i + n > maxBytes) break;
    i += n;
  }
  return i;
}

std::string TruncateBytes(std::string_view bytes, size_t maxBytes, UINT codePage) {
  return std::string(bytes.substr(0, CharBoundary(bytes, maxBytes, codePage)));
}

void CopyToField(char* field, size_t fieldSize, std::string_view bytes, UINT codePage) {
  if (!field || fieldSize == 0) return;
  // One byte is held back, so the memset below writes at least one NUL; it also clears whatever
  // the rest of the field held before.
  size_t n = CharBoundary(bytes, fieldSize - 1, codePage);
  std::memcpy(field, bytes.data(), n);
  std::memset(field + n, 0, fieldSize - n);
}

std::string_view FieldText(const char* field, size_t fieldSize) {
  if (!field) return {};
  const void* end = std::memchr(field, 0, fieldSize);
  // A field filled to its last byte has no NUL and counts as text throughout. The view points into
  // field and lasts only as long as it does.
  return std::string_view(field, end ? size_t(static_cast<const char*>(end) - field) : fieldSize);
}

int MbsCmp(std::string_view a, std::string_view b, UINT codePage) {
  return CompareChars(a, b, codePage, false);
}

int MbsICmp(std::string_view a, std::string_view b, UINT codePage) {
  return CompareChars(a, b, codePage, true);
}

std::string MbsUpper(std::string_view bytes, UINT codePage) {
  std::string out(bytes);
  for (size_t i = 0; i < out.size();) {
    size_t n = CharLength(out, i, codePage);
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = char(out[i] - 'a' + 'A');
    i += n;
  }
  return out;
}

void MbsUprInPlace(char* text, UINT codePage) {
  if (!text) return;
  std::string upper = MbsUpper(text, codePage);
  // Upper-casing changes single bytes and keeps the length, so the copy ends just before the NUL
  // already in text.
  std::memcpy(text, upper.data(), upper.size());
}

}  // namespace wp

namespace {

// Shared tail of the two original-shape calls: copy what fits and report.
template <class Unit>
int Deliver(const std::basic_string<Unit>& converted, bool withTerminator, Unit* out, int outSize) {
  // Sizes count units and not bytes. A size of 0 asks for the room needed; output that is too
  // small gets 0 and nothing is written, not even a part.
  size_t need = converted.size() + (withTerminator ? 1 : 0);
  if (outSize == 0) return int(need);
  if (!out || outSize < 0 || size_t(outSize) < need) return 0;
  std::memcpy(out, converted.data(), converted.size() * sizeof(Unit));
  if (withTerminator) out[converted.size()] = Unit(0);
  return int(need);
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, const char* text, int length, char16_t* out, int outSize) {
  if (!text) return 0;
  // A negative length means text up to its NUL, and only then is a terminator written and counted.
  bool terminated = length < 0;
  size_t n = terminated ? std::strlen(text) : size_t(length);
  return Deliver(wp::Utf16FromCodePage(std::string_view(text, n), codePage), terminated, out, outSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, const char16_t* text, int length, char* out, int outSize,
                        const char*, BOOL* usedDefault) {
  if (!text) return 0;
  bool terminated = length < 0;
  size_t n = terminated ? std::char_traits<char16_t>::length(text) : size_t(length);
  std::u16string_view in(text, n);
  std::string converted = wp::CodePageFromUtf16(in, codePage);
  if (usedDefault) {
    *usedDefault = FALSE;
    // A '?' that was not a '?' in the input marks a replacement.
    size_t questionsIn = 0, questionsOut = 0;
    for (char16_t c : in) questionsIn += c == u'?';
    // Trail bytes in code pages 936 and 950 start at 0x40, so a byte 0x3F in the output is a real
    // question mark. For 한 the counts are 0 in and 1 out, which sets the flag.
    for (char c : converted) questionsOut += c == '?';
    *usedDefault = questionsOut > questionsIn;
  }
  return Deliver(converted, terminated, out, outSize);
}

namespace wp {

WORD LanguageIdOfLocale(std::string_view locale) {
  constexpr WORD kEnglishUs = 0x0409;
  // Cuts off the encoding and the modifier: zh_TW.UTF-8 becomes zh_TW and de_DE@euro becomes
  // de_DE. With neither sign, end is npos and the whole name stays.
  size_t end = locale.find_first_of(".@");
  std::string_view name = locale.substr(0, end);
  std::string_view language = name.substr(0, name.find('_'));
  std::string_view country = name.find('_') == std::string_view::npos ? std::string_view() : name.substr(name.find('_') + 1);
  if (language == "zh") {
    // These three use traditional characters and share one id; any other country, or none, gets
    // the simplified one.
    if (country == "TW" || country == "HK" || country == "MO") return 0x0404;
    return 0x0804;
  }
  if (language == "en") return country == "GB" ? 0x0809 : kEnglishUs;
  // Primary language ids, with the default sub-language.
  static constexpr std::pair<std::string_view, WORD> kPrimary[] = {
      {"de", 0x07}, {"es", 0x0A}, {"fr", 0x0C}, {"it", 0x10}, {"ja", 0x11},
      {"ko", 0x12}, {"nl", 0x13}, {"pt", 0x16}, {"ru", 0x19}, {"sv", 0x1D},
  };
  // A language id holds the sub-language above its low 10 bits, so 0x0400 is sub-language 1: de
  // gives 0x0400 | 0x07 = 0x0407, or 1031. The country plays no part here.
  for (const auto& [code, primary] : kPrimary)
    if (language == code) return WORD(0x0400 | primary);
  return kEnglishUs;
}

}  // namespace wp

WORD GetUserDefaultLangID() {
  // The language of messages, as the C library chooses it.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable that is set and not empty decides, even if its locale is unknown and ends
    // up as US English.
    if (value && *value) return wp::LanguageIdOfLocale(value);
  }
  return wp::LanguageIdOfLocale("C");
}
