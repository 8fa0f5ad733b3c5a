/*
 * Serves the update list and the packages from a tab-separated manifest, with faults mixed in on
 * request. Answer picks the reply by the request's kind. A list request reads the manifest anew
 * and loads the content of each file it names, from which size, MD5 and packed size are taken; a
 * package request searches what the last good list request loaded, so before the first one every
 * package is unknown. Files are packed once for the listed size and again for each package. Faults
 * are applied to copies and reply bytes, so the loaded manifest stays as read.
 */
#include "update_service.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "byte_io.h"
#include "gzip_member.h"
#include "md5.h"
#include "text_codec.h"
#include "vantor_packing.h"

namespace quill::updateserver {
namespace {

// Empty fields are kept: a, tab, tab, b gives three, the middle one empty. Even an empty line
// gives one field, so the first always exists.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    size_t tab = line.find('\t', at);
    out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return out;
    at = tab + 1;
  }
}

// Text that is no number becomes 0 rather than an error.
uint32_t Number(const std::string& text) { return uint32_t(std::strtoul(text.c_str(), nullptr, 10)); }
std::string Gbk(const std::string& utf8) { return wp::ToCodePage(utf8, CP_GBK); }

bool ReadWhole(const std::string& path, UpdateBytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The content packed by the method; the method actually used comes back
// (LZO and gzip take only content they can shrink).
UpdateBytes Pack(const UpdateBytes& content, uint8_t& method) {
  UpdateBytes out;
  if (method == vantor::kLzo) {
    out.resize(content.size() * 2 + 64);
    size_t n = 0;
    if (vantor::PackLzo(content.data(), content.size(), out.data(), out.size(), &n)) {
      out.resize(n);
      return out;
    }
  } else if (method == vantor::kGzip) {
    out.resize(content.size() + 1024);
    int n = int(out.size());
    if (GzipCompress(content.data(), int(content.size()), out.data(), &n) == 0) {
      out.resize(size_t(n));
      return out;
    }
  } else if (method == vantor::kZlib) {
    // compressBound gives the largest size compress can need, and n then returns the real one.
    // Zlib output is kept even when it is longer than the content.
    uLongf n = compressBound(uLong(content.size()));
    out.resize(n);
    if (compress(out.data(), &n, content.data(), uLong(content.size())) == Z_OK) {
      out.resize(n);
      return out;
    }
  }
  // Method 0, an unknown number and a failed packing all end here; method is rewritten so that the
  // reply names the form the bytes really have.
  method = vantor::kStored;
  return content;
}

}  // namespace

bool ParseFault(const std::string& name, Fault* fault) {
  static const std::map<std::string, Fault> kFaults = {
      {"wrong-md5", Fault::kWrongMd5},         {"bad-payload", Fault::kBadPayload},
      {"long-list", Fault::kLongList},         {"short-package", Fault::kShortPackage},
      {"dotdot-target", Fault::kDotDotTarget}, {"outside-shortcut", Fault::kOutsideShortcut},
      {"deny", Fault::kDeny},                  {"redirect-loop", Fault::kRedirectLoop},
      {"freeze", Fault::kFreeze},              {"silent", Fault::kSilent},
  };
  auto it = kFaults.find(name);
  if (it == kFaults.end()) return false;
  *fault = it->second;
  return true;
}

bool ReadManifest(const std::string& folder, Manifest& manifest, std::string* reason) {
  std::ifstream in(folder + "/manifest.txt");
  if (!in) {
    if (reason) *reason = "no manifest.txt in " + folder;
    return false;
  }
  Manifest m;
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (reason) *reason = "manifest line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // Takes files with CRLF line ends; a CR left on would become part of the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = Fields(line);
    const std::string& kind = f[0];
    if (kind == "user" && f.size() == 2) {
      m.list.userNumber = Number(f[1]);
    } else if (kind == "option" && f.size() == 2) {
      m.list.listOption = Number(f[1]);
    } else if (kind == "product" && f.size() == 4) {
      m.list.products.push_back({Number(f[1]), Gbk(f[2]), Gbk(f[3]), ""});
    } else if (kind == "module" && f.size() == 8) {
      // The name stands last on the line but third in the record, hence f[7] before f[3].
      m.list.modules.push_back(
          {Number(f[1]), Number(f[2]), Gbk(f[7]), f[3], Number(f[4]), Number(f[5]), Number(f[6])});
    } else if (kind == "file" && f.size() >= 7 && f.size() <= 11) {
      ManifestFile file;
      UpdateFileRecord& r = file.record;
      r.module = Number(f[1]);
      r.fileId = Number(f[2]);
      r.package = Number(f[3]);
      r.folder = Gbk(f[4]);
      r.name = Gbk(f[5]);
      file.source = f[6];
      // Tested on the text before the source is opened, so a name such as a..b is refused too.
      if (file.source.find("..") != std::string::npos || file.source.empty() || file.source[0] == '/')
        return fail("source outside the folder");
      file.method = f.size() > 7 ? uint8_t(Number(f[7])) : 0;
      r.registerFlag = f.size() > 8 ? Number(f[8]) : 0;
      r.versionFlags = f.size() > 9 ? Number(f[9]) : 0;
      r.checkFlag = f.size() > 10 ? Number(f[10]) : 0;
      // The content stays in memory, so later packages match the listed size and MD5 even if the
      // file on disk changes.
      if (!ReadWhole(folder + "/" + file.source, file.content)) return fail("cannot read " + file.source);
      r.fileSize = uint32_t(file.content.size());
      Md5Digest(file.content.data(), int(file.content.size()), r.md5);
      // Pack overwrites its method argument; the copy keeps file.method as the manifest gives it,
      // for AnswerPackage to pack by.
      uint8_t method = file.method;
      r.downloadSize = uint32_t(Pack(file.content, method).size());
      // r refers into file, so it must be copied before file is moved on the next line.
      m.list.files.push_back(r);
      m.files.push_back(std::move(file));
    } else if (kind == "cleanup" && f.size() == 3) {
      m.list.cleanups.push_back({Number(f[1]), Gbk(f[2])});
    } else if (kind == "shortcut" && f.size() == 6) {
      m.list.shortcuts.push_back({Number(f[1]), Number(f[2]), Gbk(f[3]), Gbk(f[4]), Number(f[5])});
    } else {
      return fail("not a record: " + kind);
    }
  }
  // Replaced only once every line is good, so after a failed reread packages still come from the
  // last good manifest.
  manifest = std::move(m);
  return true;
}

CUpdateService::CUpdateService(std::string folder, std::set<Fault> faults)
    : folder_(std::move(folder)), faults_(std::move(faults)) {}

UpdateBytes CUpdateService::Answer(const UpdateBytes& request) {
  uint32_t kind = 0;
  if (!ReadBodyKind(request.data(), request.size(), &kind)) return BuildErrorReply(11);
  switch (kind) {
    case kReplyPermission: return BuildPermissionReply(!faults_.count(Fault::kDeny));
    // Error 11 answers a request of the wrong length, 10 an unknown kind.
    case kReplyList: return request.size() == 12 ? AnswerList() : BuildErrorReply(11);
    case kReplyPackage:
      if (request.size() != 16) return BuildErrorReply(11);
      return AnswerPackage(LoadU32LE(&request[8]), LoadU32LE(&request[12]));
    default: return BuildErrorReply(10);
  }
}

// Looks at the kind alone, so a package request for an unknown file, which gets error 102, freezes
// too.
bool CUpdateService::Freezes(const UpdateBytes& request) const {
  uint32_t kind = 0;
  return faults_.count(Fault::kFreeze) && ReadBodyKind(request.data(), request.size(), &kind) && kind == kReplyPackage;
}

UpdateBytes CUpdateService::AnswerList() {
  std::string why;
  if (!ReadManifest(folder_, manifest_, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return BuildErrorReply(101);
  }
  UpdateList list = manifest_.list;
  if (faults_.count(Fault::kWrongMd5))
    for (UpdateFileRecord& f : list.files) f.md5[0] ^= 0xFF;
  if (faults_.count(Fault::kDotDotTarget) && !list.files.empty()) list.files[0].folder = "$PROGRAMFILE$\\..\\..\\";
  if (faults_.count(Fault::kOutsideShortcut) && !list.shortcuts.empty()) list.shortcuts[0].folder = "/tmp/";
  UpdateBytes body = BuildUpdateList(list);
  if (faults_.count(Fault::kLongList)) body.push_back(0);
  return body;
}

UpdateBytes CUpdateService::AnswerPackage(uint32_t fileId, uint32_t package) {
  for (const ManifestFile& f : manifest_.files) {
    if (f.record.fileId != fileId || f.record.package != package) continue;
    if (faults_.count(Fault::kShortPackage)) {
      UpdateBytes reply = BuildPackageReply(0, 0, {});
      // Makes the length 24 whatever the builder returned, so bytes 21 to 23 exist for the memset.
      reply.resize(24);
      std::memset(&reply[21], 0xFF, 3);
      return reply;
    }
    uint8_t method = f.method;
    UpdateBytes packed = Pack(f.content, method);
    if (faults_.count(Fault::kBadPayload)) {
      // A zlib stream whose every byte is wrong.
      method = vantor::kZlib;
      for (uint8_t& b : packed) b ^= 0x5A;
      // With no packed bytes there is nothing to flip, so three wrong ones are put in.
      if (packed.empty()) packed = {0xFF, 0xFF, 0xFF};
    }
    // fileSize is the true unpacked size even under bad-payload; only the method and the payload
    // are spoiled.
    return BuildPackageReply(method, f.record.fileSize, packed);
  }
  return BuildErrorReply(102);
}

}  // namespace quill::updateserver
