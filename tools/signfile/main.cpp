// signfile: signs programs and libraries for the updater.
//
//   signfile --new-key KEYFILE            makes a key pair
//   signfile --key KEYFILE --in FILE --out SIGNED
//
// The signed file is the file with its signature trailer appended (see
// code_signature.h). No key lives in the tree: tests make theirs.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code_signature.h"
#include "loopback_server.h"

namespace {

bool Read(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  using quill::tools::Option;
  std::string newKey = Option(argc, argv, "--new-key");
  if (!newKey.empty()) return Write(newKey, MakeSigningKey()) ? 0 : 1;
  std::vector<uint8_t> key, bytes;
  if (!Read(Option(argc, argv, "--key"), key) || !Read(Option(argc, argv, "--in"), bytes)) {
    std::fprintf(stderr, "signfile: --key KEYFILE --in FILE --out SIGNED\n");
    return 2;
  }
  std::vector<uint8_t> signedBytes = SignBytes(bytes, key);
  if (signedBytes.empty()) {
    std::fprintf(stderr, "signfile: the key file holds no key\n");
    return 1;
  }
  return Write(Option(argc, argv, "--out"), signedBytes) ? 0 : 1;
}
