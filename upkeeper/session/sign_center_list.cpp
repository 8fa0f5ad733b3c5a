/*
 * Reads a list of sign centres from XML text into a table of services, and builds a block of sign
 * data from such servers. LoadSignCenterXml reads the file and LoadSignCenterText parses and walks
 * it. The parser works in place: names and values are pointers into the text, ended by NULs
 * written over it, so the text must outlive the tree. Damaged input is not reported; the parse
 * stops and the nodes read so far remain. Each server becomes a fixed 65-byte record, which
 * BuildLocalSignData copies unchanged.
 */
#include "sign_center_list.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "byte_io.h"

namespace quill::vantor {
namespace {

// NUL does not count as white space; it may be a cut already made in the text.
bool IsSpace(char c) { return uint8_t(c) >= 1 && uint8_t(c) <= 32; }
// Bytes from 0x80 up count as name characters, so names in multi-byte encodings stay whole.
bool IsNameChar(char c) {
  uint8_t b = uint8_t(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b >= 0x80 || c == '-' ||
         c == '.' || c == ':' || c == '_';
}

// The loop ends with the shorter string; the last comparison is true only when both have ended.
bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == *b;
}

bool StartsWith(const char* p, const char* end, const char* word) {
  size_t n = std::strlen(word);
  return size_t(end - p) >= n && std::memcmp(p, word, n) == 0;
}

// First occurrence of word in [p, end), or null.
char* Find(char* p, char* end, const char* word) {
  size_t n = std::strlen(word);
  for (; size_t(end - p) >= n; ++p)
    if (std::memcmp(p, word, n) == 0) return p;
  return nullptr;
}

// Trims [p, e) and turns every inner run of white space into one blank;
// the result is NUL-terminated within the range (e itself may be cut).
char* Normalize(char* p, char* e) {
  while (p < e && IsSpace(*p)) ++p;
  // out never overtakes q, so the text can be rewritten in place. A blank is written only when
  // another character follows, which drops trailing white space: "a \t b " becomes "a b".
  char* out = p;
  bool blank = false;
  for (char* q = p; q < e; ++q) {
    if (IsSpace(*q)) {
      blank = true;
      continue;
    }
    if (blank && out != p) *out++ = ' ';
    blank = false;
    *out++ = *q;
  }
  *out = 0;
  return p;
}

// current_ is the node that receives new children: an opening tag moves it down, an end tag moves
// it up. A cut may fall on end_ itself, so the byte after the text must be writable.
class Parser {
 public:
  Parser(char* text, size_t length, XmlNode& document, size_t step)
      : p_(text), end_(text + length), current_(&document), step_(step ? step : 1) {}

  // Alternates between text and tags and returns where it stopped. Text straight after an end tag
  // or a self-closed element is skipped: in <a>x<b/>y</a>, x becomes a node and y does not.
  char* Run() {
    bool skipText = true;  // before the first tag
    while (p_ < end_) {
      if (*p_ != '<') {
        char* lt = static_cast<char*>(std::memchr(p_, '<', size_t(end_ - p_)));
        char* stop = lt ? lt : end_;
        if (!skipText) {
          char* q = p_;
          while (q < stop && IsSpace(*q)) ++q;
          // A run of white space alone makes no node.
          if (q < stop) {
            XmlNode* n = Add(kXmlText);
            n->value = Normalize(p_, stop);  // cuts the '<' too
          }
        }
        // The '<' may now be a NUL, so the code goes on to the tag without testing the character
        // again.
        p_ = stop;
        if (!lt) break;
      }
      // p_ is at a '<' (perhaps already cut by a text node).
      char* tag = p_ + 1;
      if (tag >= end_) break;
      int outcome = Tag(tag);
      if (outcome < 0) break;
      skipText = outcome == 1;
    }
    return p_;
  }

 private:
  // The node is held by a unique_ptr, so the returned pointer stays good when the list of children
  // grows. Room is added step_ places at a time.
  XmlNode* Add(int kind) {
    auto node = std::make_unique<XmlNode>();
    node->parent = current_;
    node->kind = kind;
    auto& children = current_->children;
    if (children.size() == children.capacity()) children.reserve(children.size() + step_);
    children.push_back(std::move(node));
    return children.back().get();
  }

  void AddAttribute(XmlNode* n, const char* name, const char* value) {
    if (n->attributes.size() == n->attributes.capacity()) n->attributes.reserve(n->attributes.size() + step_);
    n->attributes.push_back({name, value});
  }

  // Reads name="value" pairs from p until a character in `close` that is
  // not inside a value; cuts are made once the pairs are read. Returns the
  // position of that character, or end_ when the text ended first.
  char* Attributes(XmlNode* n, char* p, char* limit, const char* close) {
    struct Pending {
      char* nameEnd;
      char* valueStart;
      char* valueEnd;
    };
    std::vector<Pending> pending;
    char* result = limit;
    while (p < limit) {
      if (IsSpace(*p)) {
        ++p;
        continue;
      }
      // strchr also finds the NUL that ends close, so a NUL in the text has to be ruled out. With
      // an empty close, as Processing passes, no character ends the loop.
      if (std::strchr(close, *p) && *p) {
        result = p;
        break;
      }
      if (!IsNameChar(*p)) {
        ++p;
        continue;
      }
      char* name = p;
      while (p < limit && IsNameChar(*p)) ++p;
      char* nameEnd = p;
      while (p < limit && IsSpace(*p)) ++p;
      // A name without '=' is dropped, and reading goes on from the current character.
      if (p >= limit || *p != '=') continue;
      ++p;
      while (p < limit && IsSpace(*p)) ++p;
      if (p >= limit) break;
      // An unquoted value loses its pair: in id=5 x="1", id is dropped, 5 is tried as a name and
      // dropped as well, and x is stored.
      if (*p != '"' && *p != '\'') continue;
      char quote = *p++;
      char* value = p;
      char* close_quote = static_cast<char*>(std::memchr(p, quote, size_t(limit - p)));
      // Without a closing quote the value runs to the limit. The limit is also returned, which
      // makes Element end the parse.
      char* valueEnd = close_quote ? close_quote : limit;
      AddAttribute(n, name, value);
      pending.push_back({nameEnd, value, valueEnd});
      if (!close_quote) {
        p = limit;
        break;
      }
      p = close_quote + 1;
    }
    for (size_t i = 0; i < pending.size(); ++i) {
      *pending[i].nameEnd = 0;
      // The pairs of this call are the last pending.size() attributes. They are found by index
      // because the list may have moved while growing.
      n->attributes[n->attributes.size() - pending.size() + i].value =
          Normalize(pending[i].valueStart, pending[i].valueEnd);
    }
    return result;
  }

  // The tag after a '<'. 1: text after it is skipped; 0: text after it
  // counts; -1: the parse ends.
  int Tag(char* t) {
    if (*t == '/') {
      char* gt = static_cast<char*>(std::memchr(t, '>', size_t(end_ - t)));
      if (!gt) return Stop();
      // The name in the end tag is not compared; it closes whatever is open. Surplus end tags
      // leave current_ at the document, which has no parent.
      if (current_->parent) current_ = current_->parent;
      p_ = gt + 1;
      return 1;
    }
    if (*t == '?') return Processing(t + 1);
    if (*t == '!') return Markup(t + 1);
    if (IsNameChar(*t)) return Element(t);
    // A lone '<': skipped.
    p_ = t;
    return 0;
  }

  // Moving p_ to the end makes Run report the whole text as used.
  int Stop() {
    p_ = end_;
    return -1;
  }

  int Element(char* t) {
    char* nameEnd = t;
    while (nameEnd < end_ && IsNameChar(*nameEnd)) ++nameEnd;
    XmlNode* n = Add(kXmlElement);
    n->name = t;
    char* at = Attributes(n, nameEnd, end_, "/>");
    // Cut the name only now: its end may be the '>' or '/' just read.
    bool cutOff = at >= end_;
    char closer = cutOff ? 0 : *at;
    *nameEnd = 0;
    // The element and its attributes stay in the tree although its tag was never finished.
    if (cutOff) return Stop();
    if (closer == '/') {
      if (at + 1 >= end_) return Stop();
      // After a '/' outside a value the rest up to '>' is skipped, and current_ stays put since
      // the element takes no children.
      char* gt = static_cast<char*>(std::memchr(at, '>', size_t(end_ - at)));
      if (!gt) return Stop();
      p_ = gt + 1;
      return 1;
    }
    current_ = n;
    p_ = at + 1;
    return 0;
  }

  int Processing(char* t) {
    // The end is looked for first and limits the attributes, so a "?>" inside a quoted value
    // closes the instruction too.
    char* close = Find(t, end_, "?>");
    if (!close) return Stop();
    if (t < close && IsNameChar(*t)) {
      char* nameEnd = t;
      while (nameEnd < close && IsNameChar(*nameEnd)) ++nameEnd;
      XmlNode* n = Add(kXmlProcessing);
      n->name = t;
      Attributes(n, nameEnd, close, "");
      *nameEnd = 0;
    }
    p_ = close + 2;
    return 0;
  }

  // Comment, character data, include section or document type.
  int Markup(char* t) {
    struct Section {
      const char* open;
      const char* close;
      int kind;
    } sections[] = {{"--", "-->", kXmlComment}, {"[CDATA[", "]]>", kXmlCharData}, {"[INCLUDE[", "]]>", kXmlInclude}};
    // The body is stored as one value and not parsed further. It goes through Normalize, so white
    // space is collapsed in character data as well.
    for (const Section& s : sections) {
      if (!StartsWith(t, end_, s.open)) continue;
      char* body = t + std::strlen(s.open);
      char* close = Find(body, end_, s.close);
      if (!close) return Stop();
      XmlNode* n = Add(s.kind);
      n->value = Normalize(body, close);
      p_ = close + std::strlen(s.close);
      return 0;
    }
    if (StartsWith(t, end_, "DOCTYPE")) return DocType(t + 7);
    // Any other declaration is skipped.
    char* gt = static_cast<char*>(std::memchr(t, '>', size_t(end_ - t)));
    if (!gt) return Stop();
    p_ = gt + 1;
    return 0;
  }

  int DocType(char* t) {
    XmlNode* doc = Add(kXmlDocType);
    char* p = t;
    while (p < end_ && IsSpace(*p)) ++p;
    char* name = p;
    while (p < end_ && IsNameChar(*p)) ++p;
    char* nameEnd = p;
    // Up to the internal subset or the end, outside quotes.
    char quote = 0;
    char* valueStart = p;
    // Quotes are tracked so that a '[' or '>' inside a quoted identifier does not end the search.
    for (; p < end_; ++p) {
      if (quote) {
        if (*p == quote) quote = 0;
        continue;
      }
      if (*p == '"' || *p == '\'') quote = *p;
      else if (*p == '[' || *p == '>') break;
    }
    if (p >= end_) {
      *nameEnd = 0;
      doc->name = name;
      return Stop();
    }
    // Saved before Normalize, whose closing NUL may overwrite this character.
    char found = *p;
    bool blank = nameEnd < p && IsSpace(*nameEnd);
    // The value starts one past the blank, because the blank itself becomes the NUL that ends the
    // name. For <!DOCTYPE a SYSTEM "x"> the name is a and the value is SYSTEM "x".
    doc->value = Normalize(blank ? valueStart + 1 : valueStart, p);
    if (blank || nameEnd == p) {
      // The name ends at a blank, or at the '[' or '>' just read.
      *nameEnd = 0;
      doc->name = name;
    }
    if (found == '>') {
      p_ = p + 1;
      return 0;
    }
    // The internal subset: its declarations, then the parse ends.
    XmlNode* outer = current_;
    // Declarations of the subset become children of the document type node; current_ is put back
    // after the loop.
    current_ = doc;
    ++p;
    while (p < end_ && *p != ']') {
      if (*p != '<') {
        ++p;
        continue;
      }
      if (StartsWith(p, end_, "<!--")) {
        char* close = Find(p + 4, end_, "-->");
        if (!close) break;
        XmlNode* n = Add(kXmlComment);
        n->value = Normalize(p + 4, close);
        p = close + 3;
        continue;
      }
      if (!StartsWith(p, end_, "<!")) {
        ++p;
        continue;
      }
      char* body = p + 2;
      // This kind also serves a declaration with none of the words below. Its skip stays 0, so its
      // own first word becomes the name.
      int kind = kXmlEntityDecl;
      size_t skip = 0;
      if (StartsWith(body, end_, "ATTLIST")) kind = kXmlAttListDecl, skip = 7;
      else if (StartsWith(body, end_, "ELEMENT")) kind = kXmlElementDecl, skip = 7;
      else if (StartsWith(body, end_, "NOTATION")) kind = kXmlNotationDecl, skip = 8;
      else if (StartsWith(body, end_, "ENTITY")) skip = 6;
      char* q = body + skip;
      char dq = 0;
      // A '>' inside quotes does not end the declaration: <!ENTITY c "x>y"> gives the name c and
      // the value "x>y", quotes included.
      for (; q < end_; ++q) {
        if (dq) {
          if (*q == dq) dq = 0;
          continue;
        }
        if (*q == '"' || *q == '\'') dq = *q;
        else if (*q == '>') break;
      }
      XmlNode* n = Add(kind);
      char* r = body + skip;
      while (r < q && IsSpace(*r)) ++r;
      char* declName = r;
      while (r < q && IsNameChar(*r)) ++r;
      char* declNameEnd = r;
      // The name is cut at the blank after it; one run on into its value
      // stays part of the value.
      bool blank = declNameEnd < q && IsSpace(*declNameEnd);
      n->value = Normalize(blank ? declNameEnd + 1 : declName, q);
      if (blank) {
        *declNameEnd = 0;
        n->name = declName;
      }
      // A declaration cut off by the end of the text keeps its node but ends the loop.
      if (q >= end_) break;
      p = q + 1;
    }
    current_ = outer;
    return Stop();
  }

  char* p_;
  char* end_;
  XmlNode* current_;
  size_t step_;
};

// The first character must be a digit, so a sign, a leading blank or an empty text gives 0.
// Reading stops at the first other character: "80x" gives 80.
uint32_t Decimal(const char* text) {
  if (!text || *text < '0' || *text > '9') return 0;
  return uint32_t(std::strtoul(text, nullptr, 10));
}

// Cuts the text to size - 1 bytes and ends it with a NUL; the bytes after that are left as they
// were.
void PutText(uint8_t* field, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace

// Matches the whole name, with regard to case. '*' stands for any run, even an empty one, '?' for
// one character, and a set in brackets for one character of it, or outside it after '!'. For
// "[!a-c]x" and "dx", d lies outside a to c, so the set accepts it and x is compared next.
bool XmlPatternMatch(const char* pattern, const char* name) {
  if (*pattern == 0) return *name == 0;
  if (*pattern == '*') {
    // Tries the rest of the pattern at each position, the terminating NUL included, so a '*' at
    // the end matches anything.
    for (const char* n = name;; ++n) {
      if (XmlPatternMatch(pattern + 1, n)) return true;
      if (*n == 0) return false;
    }
  }
  if (*name == 0) return false;
  if (*pattern == '?') return XmlPatternMatch(pattern + 1, name + 1);
  if (*pattern == '[') {
    const char* p = pattern + 1;
    bool negate = *p == '!';
    if (negate) ++p;
    bool matched = false;
    while (*p && *p != ']') {
      // A '-' makes a range only between two characters; right before the ']' it is an ordinary
      // member of the set.
      if (p[1] == '-' && p[2] && p[2] != ']') {
        if (uint8_t(*name) >= uint8_t(p[0]) && uint8_t(*name) <= uint8_t(p[2])) matched = true;
        p += 3;
      } else {
        if (*name == *p) matched = true;
        ++p;
      }
    }
    if (*p != ']') return false;  // an open set matches nothing
    return matched != negate && XmlPatternMatch(p + 1, name + 1);
  }
  return *pattern == *name && XmlPatternMatch(pattern + 1, name + 1);
}

// Never fails: when nothing matches, an attribute with an empty value is added under the pattern
// as its name, so a lookup can change the node. The reference holds until the attribute list grows
// again.
XmlAttribute& XmlNode::Attribute(const char* pattern) {
  for (XmlAttribute& a : attributes)
    if (XmlPatternMatch(pattern, a.name)) return a;
  appendedNames.emplace_back(pattern);
  // The attribute points at the string inside appendedNames, so that container must not move its
  // strings as it grows.
  attributes.push_back({appendedNames.back().c_str(), ""});
  return attributes.back();
}

// Writes into text, and one byte at text + length must be writable too. Returns the position where
// parsing stopped.
char* ParseXml(char* text, size_t length, XmlNode& document, size_t growStep) {
  if (!text) return text;
  return Parser(text, length, document, growStep).Run();
}

bool ResolveHostIPv4(const std::string& host, uint32_t& ipv4) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  ipv4 = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return true;
}

bool ReadListFile(const char* path, std::string& text, size_t chunkSize) {
  text.clear();
  // Each read takes chunkSize - 1 bytes, so a size of 1 would leave an empty buffer and read
  // nothing.
  if (!path || chunkSize < 2) return false;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::vector<char> chunk(chunkSize - 1);
  size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) text.append(chunk.data(), n);
  std::fclose(f);
  return !text.empty();
}

// Takes the text by value because parsing overwrites it. Entries are merged into the table: a
// service already there gets the new servers appended.
void LoadSignCenterText(std::vector<SignCenterService>& table, std::string text, const HostResolver& resolve) {
  if (text.empty()) return;
  size_t length = text.size();
  XmlNode document;
  ParseXml(text.data(), length, document, 4);
  for (auto& centre : document.children) {
    if (centre->kind != kXmlElement || !SameNoCase(centre->name, "fakesigncenter")) continue;
    for (auto& service : centre->children) {
      if (service->kind != kXmlElement || !SameNoCase(service->name, "service")) continue;
      uint32_t id = Decimal(service->Attribute("id").value);
      // A missing or non-numeric id also reads as 0, so such a service is skipped.
      if (id == 0) continue;
      SignCenterService* entry = nullptr;
      for (SignCenterService& e : table)
        if (e.service == id) entry = &e;
      if (!entry) {
        table.push_back({id, {}});
        // The pointer stays valid through the loop below, as the table does not grow there.
        entry = &table.back();
      }
      for (auto& server : service->children) {
        if (server->kind != kXmlElement || !SameNoCase(server->name, "server")) continue;
        // Layout of the 65 bytes: id at 0, port at 2, address text at 6 (16 bytes), ability at 22
        // and name at 24 (41 bytes). Unused bytes stay zero.
        SignServerBytes r{};
        StoreU16LE(r.data(), uint16_t(Decimal(server->Attribute("id").value)));
        StoreU32LE(r.data() + 2, Decimal(server->Attribute("port").value));
        StoreU16LE(r.data() + 22, uint16_t(Decimal(server->Attribute("ability").value)));
        std::string ip = server->Attribute("ip").value;
        uint32_t address = 0;
        // Without a resolver, or when it fails, the address text is stored as written, cut to 15
        // characters.
        if (resolve && resolve(ip, address)) {
          char dotted[16];
          std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255,
                        (address >> 8) & 255, address & 255);
          ip = dotted;
        }
        PutText(r.data() + 6, 16, ip);
        PutText(r.data() + 24, 41, server->Attribute("name").value);
        entry->servers.push_back(r);
      }
    }
  }
}

// Builds two parts, each led by its own length, which counts the length field too. With two
// servers and text1 "abcd" the first part takes 107 + 2 * 65 = 237 bytes and the second 4 + 4 + 1
// = 9, together 246.
Bytes BuildLocalSignData(uint32_t service, const std::vector<SignServerBytes>& servers, const std::string& text1,
                         const std::string& text2, uint32_t hhmmss, uint32_t yyyymmdd) {
  // Cuts text1 at its first NUL, if it has one.
  std::string first = text1.substr(0, strnlen(text1.c_str(), text1.size()));
  uint64_t grant = 107 + 65 * uint64_t(servers.size());
  Bytes out(size_t(grant) + first.size() + 5, 0);
  uint8_t* p = out.data();
  StoreU32LE(p, uint32_t(grant));
  StoreU32LE(p + 4, hhmmss);
  StoreU32LE(p + 8, yyyymmdd);
  // The user number is text2 read as a decimal number, when it is one.
  uint64_t number = 0;
  bool digits = !text2.empty() && text2.size() <= 20;
  for (char c : text2) {
    if (c < '0' || c > '9') {
      digits = false;
      break;
    }
    number = number * 10 + uint64_t(c - '0');
  }
  // Keeps the low 32 bits, so "4294967297" is stored as 1.
  StoreU32LE(p + 12, digits ? uint32_t(number) : 0);
  // At most 50 bytes are copied, ending at offset 66, so zero bytes follow the text before the
  // service at 71.
  std::memcpy(p + 16, text2.data(), std::min<size_t>(text2.size(), 50));
  StoreU32LE(p + 71, service);
  p[88] = 2;
  std::memcpy(p + 89, first.data(), std::min<size_t>(first.size(), 4));
  StoreU16LE(p + 99, uint16_t(servers.size()));
  for (size_t i = 0; i < servers.size(); ++i) std::memcpy(p + 101 + 65 * i, servers[i].data(), 65);
  // The 5 extra bytes are the length field and the closing NUL, which is already there because the
  // buffer starts out zeroed.
  StoreU32LE(p + grant, uint32_t(first.size() + 5));
  std::memcpy(p + grant + 4, first.data(), first.size());
  return out;
}

// A file that cannot be opened or is empty leaves the table as it was.
void LoadSignCenterXml(std::vector<SignCenterService>& table, const char* path, const HostResolver& resolve) {
  std::string text;
  if (!ReadListFile(path, text, 4096)) return;
  LoadSignCenterText(table, std::move(text), resolve);
}

}  // namespace quill::vantor
