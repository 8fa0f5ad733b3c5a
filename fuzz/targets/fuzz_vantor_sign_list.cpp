// The sign-centre list parser on any bytes: it stops inside the text and
// every name and value it made lies inside the text too; the loader takes
// the servers without asking a resolver.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sign_center_list.h"

namespace {

void Check(const quill::vantor::XmlNode& n, const char* begin, const char* end) {
  auto inside = [&](const char* p) { return (p >= begin && p <= end) || *p == 0; };
  if (!inside(n.name) || !inside(n.value)) __builtin_trap();
  for (const auto& c : n.children) Check(*c, begin, end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  quill::vantor::XmlNode document;
  char* stop = quill::vantor::ParseXml(text.data(), size, document);
  if (stop < text.data() || stop > text.data() + size) __builtin_trap();
  Check(document, text.data(), text.data() + size);
  std::vector<quill::vantor::SignCenterService> table;
  quill::vantor::LoadSignCenterText(table, std::string(reinterpret_cast<const char*>(data), size),
                                    [](const std::string&, uint32_t&) { return false; });
  return 0;
}
