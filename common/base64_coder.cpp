/*
 * Turns bytes into Base64 text and back with one 64-character alphabet. Both decoders run through
 * one routine, which builds the reverse table on first use and gathers characters four at a time
 * into three bytes. Both encoders share another, which reads the alphabet directly, appends to its
 * output and breaks lines for the text form alone.
 */
#include "base64_coder.h"

#include <cstring>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 72;
}  // namespace

CBase64Coder::CBase64Coder() { std::memset(table_, kOutside, sizeof table_); }

CBase64Coder::~CBase64Coder() = default;

void CBase64Coder::BuildDecodeTable() {
  std::memset(table_, kOutside, sizeof table_);
  // The marks for blanks and outside characters lie above 63, so neither can be taken for a
  // character's value. "=" stays outside, as the decoder handles it before the look-up.
  for (uint8_t blank : {'\t', '\n', '\r', ' '}) table_[blank] = kBlank;
  for (int i = 0; i < 64; ++i) table_[uint8_t(kAlphabet[i])] = uint8_t(i);
  built_ = true;
}

bool CBase64Coder::Decode(const std::string& text, std::vector<uint8_t>& out) {
  return DecodeChars(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
}

bool CBase64Coder::Decode(const std::vector<uint8_t>& text, std::vector<uint8_t>& out) {
  return DecodeChars(text.data(), text.size(), out);
}

bool CBase64Coder::DecodeChars(const uint8_t* text, size_t length, std::vector<uint8_t>& out) {
  if (!built_) BuildDecodeTable();
  out.clear();
  out.reserve(1 + length / 4 * 3 + (length % 4) * 3 / 4);
  uint8_t group[4];
  int have = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t ch = text[i];
    if (ch == '=') {
      // "=" first in a group ends the data; third or fourth ends it early.
      if (have == 0) return true;
      if (have == 1) break;
      // Two characters carry 12 bits and give one byte, three carry 18 and give two; the spare low
      // bits are dropped. "TWE=" gives 77 and 97.
      out.push_back(uint8_t((group[0] << 2) | (group[1] >> 4)));
      if (have == 3) out.push_back(uint8_t((group[1] << 4) | (group[2] >> 2)));
      return true;
    }
    uint8_t v = table_[ch];
    if (v == kBlank) continue;
    if (v == kOutside) {
      // Not 0, so the check after the loop fails even when the bad character stood first in its
      // group.
      have = -1;
      break;
    }
    group[have++] = v;
    if (have == 4) {
      out.push_back(uint8_t((group[0] << 2) | (group[1] >> 4)));
      out.push_back(uint8_t((group[1] << 4) | (group[2] >> 2)));
      out.push_back(uint8_t((group[2] << 6) | group[3]));
      have = 0;
    }
  }
  // A group left part-filled without "=" is a failure: "TWE" is refused where "TWE=" decodes.
  if (have == 0) return true;
  out.clear();
  return false;
}

void CBase64Coder::EncodeInto(const uint8_t* data, size_t length, std::string& out,
                              bool lineBreaks) {
  size_t chars = (length + 2) / 3 * 4;
  out.reserve(chars + (lineBreaks ? chars / kLineLength * 2 : 0));
  size_t written = 0;
  auto put = [&](char c) {
    // The break goes in ahead of the next character, so none follows the last: 54 bytes make 72
    // characters and no break, 55 make 72, CR LF and 4 more.
    if (lineBreaks && written && written % kLineLength == 0) out += "\r\n";
    out += c;
    ++written;
  };
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put(kAlphabet[v & 63]);
  }
  if (length - i == 1) {
    uint32_t v = uint32_t(data[i]) << 16;
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put('=');
    put('=');
  } else if (length - i == 2) {
    uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put('=');
  }
}

std::string CBase64Coder::EncodeText(const std::vector<uint8_t>& bytes) {
  std::string out;
  EncodeInto(bytes.data(), bytes.size(), out, true);
  return out;
}

std::vector<uint8_t> CBase64Coder::Encode(const std::vector<uint8_t>& bytes) {
  std::string out;
  EncodeInto(bytes.data(), bytes.size(), out, false);
  return std::vector<uint8_t>(out.begin(), out.end());
}
