// The sign-centre list file: the servers of each service from a local XML
// file instead of a sign centre.
//
//   <fakesigncenter>
//     <service id="51000">
//       <server id="3" port="7700" ability="1" ip="10.0.0.5" name="..."/>
//     </service>
//   </fakesigncenter>
//
// Element names count without regard to case, attribute names exactly.
// The file is read by a small parser that works in place: names and values
// point into the text, which it cuts with NUL bytes. Pure C++ (the parser
// is fuzzed on its own).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quill::vantor {

using Bytes = std::vector<uint8_t>;

enum XmlKind : int {
  kXmlDocument = 1,
  kXmlElement = 2,
  kXmlText = 3,
  kXmlCharData = 4,
  kXmlComment = 5,
  kXmlProcessing = 6,
  kXmlInclude = 7,
  kXmlDocType = 8,
  kXmlEntityDecl = 9,
  kXmlAttListDecl = 10,
  kXmlElementDecl = 11,
  kXmlNotationDecl = 12,
};

struct XmlAttribute {
  const char* name;
  const char* value;
};

struct XmlNode {
  XmlNode* parent = nullptr;
  int kind = kXmlDocument;
  const char* name = "";
  const char* value = "";
  std::vector<XmlAttribute> attributes;
  std::vector<std::unique_ptr<XmlNode>> children;
  // Names of attributes the lookup appended.
  std::deque<std::string> appendedNames;

  // The first attribute whose name matches the pattern ("*" any run, "?"
  // any one character, "[a-z]" and "[!...]" sets); when none does, an
  // attribute of that name with an empty value is appended and returned.
  XmlAttribute& Attribute(const char* pattern);
};

// Parses text[0, length) into the document node; text[length] must be
// NUL. Returns where the parse stopped. growStep is the step by which the
// arrays of a node grow.
char* ParseXml(char* text, size_t length, XmlNode& document, size_t growStep = 4);

bool XmlPatternMatch(const char* pattern, const char* name);

// One record of a service: the 65 bytes the sign data carries.
using SignServerBytes = std::array<uint8_t, 65>;

struct SignCenterService {
  uint32_t service = 0;
  std::vector<SignServerBytes> servers;
};

// Looks a host up; false when it does not resolve. The loader's default
// asks the system's resolver for an IPv4 address (host byte order).
using HostResolver = std::function<bool(const std::string& host, uint32_t& ipv4)>;
bool ResolveHostIPv4(const std::string& host, uint32_t& ipv4);

// Adds the servers of a list text to the table (never removes any).
void LoadSignCenterText(std::vector<SignCenterService>& table, std::string text,
                        const HostResolver& resolve = ResolveHostIPv4);
// The same from a file; a null path or an unreadable or empty file adds
// nothing.
void LoadSignCenterXml(std::vector<SignCenterService>& table, const char* path,
                       const HostResolver& resolve = ResolveHostIPv4);
// Sign data built here instead of at a sign centre, from the list's
// records of a service, 107 + 65·n + strlen(text1) + 5 bytes: the grant
// part carries the clock, the user number and text (text2), the service
// and the records; the completion part carries text1.
Bytes BuildLocalSignData(uint32_t service, const std::vector<SignServerBytes>& servers, const std::string& text1,
                         const std::string& text2, uint32_t hhmmss, uint32_t yyyymmdd);

// The whole file in chunks of chunkSize - 1 bytes, NUL-terminated; true
// when any byte was read.
bool ReadListFile(const char* path, std::string& text, size_t chunkSize = 4096);

}  // namespace quill::vantor
