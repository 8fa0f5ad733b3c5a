/*
 * Keeps three lists of UTF-8 texts and converts them to and from one binary image with GBK text in
 * fixed-size fields. The Append methods refuse texts too long for a field, so Save can lay out the
 * head and records without cutting any of them. Load checks the announced size first, then walks
 * the records in the order Save wrote them. Both use the same literal field offsets, so a layout
 * change has to be made in both.
 */
#include "install_info_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "byte_io.h"
#include "text_codec.h"

using quill::LoadU32LE;
using quill::StoreU32LE;

namespace {

constexpr size_t kTextField = 260;
static_assert(kTextField + 16 == kPackageRecordSize);
static_assert(5 * kTextField + 8 == kShortcutInfoRecordSize);
static_assert(16 + 64 == kInstallInfoHeadSize);

// Measured after conversion because the lengths differ: 100 common Chinese characters take 300
// bytes in UTF-8 but 200 in GBK, and so fit.
bool Fits(const std::string& utf8) { return wp::ToCodePage(utf8, CP_GBK).size() <= kInstallInfoPathBytes; }

// Writes no terminator: the caller passes a field already filled with zeros, and the limit of 259
// leaves the last of its 260 bytes untouched.
void PutText(uint8_t* field, const std::string& utf8) {
  std::string bytes = wp::ToCodePage(utf8, CP_GBK);
  std::memcpy(field, bytes.data(), std::min(bytes.size(), kInstallInfoPathBytes));
}

// A field without its terminating zero is read up to its end.
std::string GetText(const uint8_t* field) {
  const void* end = std::memchr(field, 0, kTextField);
  size_t n = end ? size_t(static_cast<const uint8_t*>(end) - field) : kTextField;
  return wp::FromCodePage(std::string(reinterpret_cast<const char*>(field), n), CP_GBK);
}

}  // namespace

bool CInstallInfoFile::AppendPackage(const std::string& path) {
  if (!Fits(path)) return false;
  packages_.push_back(path);
  return true;
}

bool CInstallInfoFile::AppendShortcut(const ShortcutInfoRecord& r) {
  // All five texts are checked before the push, so a shortcut is taken whole or not at all.
  for (const std::string* text : {&r.folder, &r.name, &r.target, &r.workFolder, &r.icon})
    if (!Fits(*text)) return false;
  shortcuts_.push_back(r);
  return true;
}

bool CInstallInfoFile::AppendDeletePath(const std::string& path) {
  if (!Fits(path)) return false;
  deletePaths_.push_back(path);
  return true;
}

bool CInstallInfoFile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < kInstallInfoHeadSize) return false;
  // Widened to 64 bits so that three counts near the 32-bit limit cannot wrap the sum below. One
  // package and two shortcuts need 80 + 276 + 2 * 1308 = 2972 bytes.
  uint64_t packages = LoadU32LE(&b[4]), shortcuts = LoadU32LE(&b[8]), deletions = LoadU32LE(&b[12]);
  uint64_t needed = kInstallInfoHeadSize + packages * kPackageRecordSize + shortcuts * kShortcutInfoRecordSize +
                    deletions * kDeletePathRecordSize;
  if (b.size() < needed) return false;
  std::vector<std::string> p, d;
  std::vector<ShortcutInfoRecord> s;
  size_t at = kInstallInfoHeadSize;
  // The offset runs on through all three loops, so each kind starts where the one before it ended.
  for (uint64_t i = 0; i < packages; ++i, at += kPackageRecordSize) p.push_back(GetText(&b[at]));
  for (uint64_t i = 0; i < shortcuts; ++i, at += kShortcutInfoRecordSize) {
    ShortcutInfoRecord r;
    r.folder = GetText(&b[at]);
    r.name = GetText(&b[at + 260]);
    r.target = GetText(&b[at + 520]);
    r.workFolder = GetText(&b[at + 780]);
    r.icon = GetText(&b[at + 1040]);
    r.option = LoadU32LE(&b[at + 1300]);
    r.product = LoadU32LE(&b[at + 1304]);
    s.push_back(std::move(r));
  }
  for (uint64_t i = 0; i < deletions; ++i, at += kDeletePathRecordSize) d.push_back(GetText(&b[at]));
  packages_ = std::move(p);
  shortcuts_ = std::move(s);
  deletePaths_ = std::move(d);
  return true;
}

bool CInstallInfoFile::Save(const std::string& path) const {
  if (packages_.empty()) return false;
  // The vector starts as zeros, which supplies the reserved parts of the head, the 16 bytes after
  // each package path and the padding of every text.
  std::vector<uint8_t> b(kInstallInfoHeadSize + packages_.size() * kPackageRecordSize +
                         shortcuts_.size() * kShortcutInfoRecordSize + deletePaths_.size() * kDeletePathRecordSize);
  StoreU32LE(&b[4], uint32_t(packages_.size()));
  StoreU32LE(&b[8], uint32_t(shortcuts_.size()));
  StoreU32LE(&b[12], uint32_t(deletePaths_.size()));
  size_t at = kInstallInfoHeadSize;
  for (const std::string& p : packages_) {
    PutText(&b[at], p);
    at += kPackageRecordSize;
  }
  for (const ShortcutInfoRecord& r : shortcuts_) {
    PutText(&b[at], r.folder);
    PutText(&b[at + 260], r.name);
    PutText(&b[at + 520], r.target);
    PutText(&b[at + 780], r.workFolder);
    PutText(&b[at + 1040], r.icon);
    StoreU32LE(&b[at + 1300], r.option);
    StoreU32LE(&b[at + 1304], r.product);
    at += kShortcutInfoRecordSize;
  }
  for (const std::string& d : deletePaths_) {
    PutText(&b[at], d);
    at += kDeletePathRecordSize;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  // Closing flushes the buffered bytes, so a write that fails only at this point still turns the
  // result false.
  out.close();
  return bool(out);
}
