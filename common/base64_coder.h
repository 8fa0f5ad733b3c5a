// Base64 of RFC 4648 (standard alphabet, padded) for the proxy negotiators:
// Basic credentials, NTLM tokens and the proxy's challenge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CBase64Coder {
 public:
  CBase64Coder();
  // Slot order: build the table, destructor, decode from text, decode from a
  // byte array, encode to text, encode to a byte array.
  virtual void BuildDecodeTable();
  virtual ~CBase64Coder();
  // Tolerant decode: blanks are skipped, "=" ends the data. On failure the
  // result is empty and false is returned.
  virtual bool Decode(const std::string& text, std::vector<uint8_t>& out);
  virtual bool Decode(const std::vector<uint8_t>& text, std::vector<uint8_t>& out);
  // Text with CR LF after every 72 characters (never after the last group).
  virtual std::string EncodeText(const std::vector<uint8_t>& bytes);
  // Text without line breaks.
  virtual std::vector<uint8_t> Encode(const std::vector<uint8_t>& bytes);

  static constexpr uint8_t kOutside = 255;
  static constexpr uint8_t kBlank = 254;

 private:
  bool DecodeChars(const uint8_t* text, size_t length, std::vector<uint8_t>& out);
  void EncodeInto(const uint8_t* data, size_t length, std::string& out, bool lineBreaks);

  uint8_t table_[256];
  bool built_ = false;
};
