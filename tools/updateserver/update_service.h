// The loopback update server's service 51000: the permission answer, the
// update list built from a manifest in its folder (reread at every list
// request, sizes and MD5 taken from the files' content), the packages by
// the manifest's packing method, and error 102 for a file it does not know.
//
// The manifest ("manifest.txt", UTF-8, one record a line, fields separated
// by tabs, "#" starts a comment):
//
//   user      NUMBER
//   option    NUMBER                      (nonzero: test version by default)
//   product   NUMBER  REGISTRY-NAME  DISPLAY-NAME
//   module    PRODUCT  MODULE  LEVEL  MANDATORY  OPTION  DEFAULT  NAME
//   file      MODULE  FILE-ID  PACKAGE  FOLDER  NAME  SOURCE
//             [METHOD [REGISTER [VERSION-FLAGS [CHECK]]]]
//   cleanup   PRODUCT  FOLDER
//   shortcut  TARGET-ID  ICON-ID  FOLDER  NAME  OPTION
//
// SOURCE is a file below the folder; METHOD 0 stored, 1 LZO, 2 gzip,
// 3 zlib (content too small for LZO or gzip goes stored).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "update_records.h"

namespace quill::updateserver {

// Faults the server can be told to commit, by name.
enum class Fault {
  kWrongMd5,         // "wrong-md5": the list names an MD5 that is not the content's
  kBadPayload,       // "bad-payload": a package that does not unpack
  kLongList,         // "long-list": the list one byte longer than its records
  kShortPackage,     // "short-package": a 24-byte package reply
  kDotDotTarget,     // "dotdot-target": the first file's folder climbs out with ".."
  kOutsideShortcut,  // "outside-shortcut": the first shortcut's folder is "/tmp/"
  kDeny,             // "deny": permission 0
  // Faults of the link rather than of the answers (the server's main
  // sets them up; the service only says which request freezes):
  kRedirectLoop,     // "redirect-loop": every log-in redirected to this same server
  kFreeze,           // "freeze": a package reply stops after half its bytes, then nothing
  kSilent,           // "silent": logged in, no request answered
};
bool ParseFault(const std::string& name, Fault* fault);

struct ManifestFile {
  UpdateFileRecord record;
  std::string source;  // below the folder
  uint8_t method = 0;
  UpdateBytes content;
};

struct Manifest {
  UpdateList list;
  std::vector<ManifestFile> files;
};

// Reads the manifest of the folder; false with the reason of the first bad
// line (or an unreadable source).
bool ReadManifest(const std::string& folder, Manifest& manifest, std::string* reason);

class CUpdateService {
 public:
  CUpdateService(std::string folder, std::set<Fault> faults);

  // The answer body of a request body.
  UpdateBytes Answer(const UpdateBytes& request);
  // The answer to this request is cut short and the link then falls
  // silent ("freeze": the package requests).
  bool Freezes(const UpdateBytes& request) const;

 private:
  UpdateBytes AnswerList();
  UpdateBytes AnswerPackage(uint32_t fileId, uint32_t package);

  std::string folder_;
  std::set<Fault> faults_;
  Manifest manifest_;
};

}  // namespace quill::updateserver
