// The sign-centre list file: the parser's nodes, and the servers the
// loader takes from fixture files.
#include <gtest/gtest.h>

#include <cstring>

#include "byte_io.h"
#include "sign_center_list.h"
#include "sign_data.h"

namespace quill::vantor {
namespace {

// A 65-byte server record taken apart, so that a test compares all five fields at once with the
// defaulted operator==.
struct Server {
  uint16_t id;
  uint32_t port;
  uint16_t ability;
  std::string ip;
  std::string name;
  bool operator==(const Server&) const = default;
};

// The address field runs from 6 to 22: 15 characters and the NUL, which is why a longer host name
// comes out cut. Address and name are read up to a NUL, so the record has to hold one in each
// field.
Server Read(const SignServerBytes& r) {
  return {LoadU16LE(r.data()), LoadU32LE(r.data() + 2), LoadU16LE(r.data() + 22),
          reinterpret_cast<const char*>(r.data() + 6), reinterpret_cast<const char*>(r.data() + 24)};
}

std::string Data(const char* name) { return std::string(QUILL_TEST_DATA) + "/" + name; }

std::vector<SignCenterService> Load(const char* name) {
  std::vector<SignCenterService> table;
  LoadSignCenterXml(table, Data(name).c_str());
  return table;
}

TEST(SignCenterList, ElementNamesInAnyCaseAttributeNamesExactly) {
  std::vector<SignCenterService> table = Load("sign_centers_mixed_case.xml");
  ASSERT_EQ(table.size(), 2u) << "\"ID\", id 0 and no id are skipped";
  EXPECT_EQ(table[0].service, 51000u);
  ASSERT_EQ(table[0].servers.size(), 3u) << "one id twice adds to one entry";
  EXPECT_EQ(Read(table[0].servers[0]), (Server{3, 7700, 1, "10.1.2.3", "更新服务器"}));
  // Trimmed, digits only; a name that does not resolve is kept, cut to 15.
  EXPECT_EQ(Read(table[0].servers[1]), (Server{4, 0, 0, "no-such-host.in", "第二"}));
  EXPECT_EQ(Read(table[0].servers[2]), (Server{8, 7701, 0, "127.0.0.1", "two words"}));
  EXPECT_EQ(table[1].service, 53000u);
  EXPECT_EQ(Read(table[1].servers[0]), (Server{9, 81, 0, "", ""}));
}

// The parse stops at the end of a DOCTYPE with an internal subset, so the loader finds no services
// and the x element behind it makes no node.
TEST(SignCenterList, InternalSubsetEndsTheParse) {
  EXPECT_TRUE(Load("sign_centers_doctype.xml").empty());
  std::string text = "<!DOCTYPE x [ <!ELEMENT x ANY> <!ATTLIST x a CDATA #IMPLIED> <!ENTITY e \"v\">"
                     " <!NOTATION n SYSTEM \"s\"> ]><x/>";
  XmlNode doc;
  ParseXml(text.data(), text.size(), doc);
  ASSERT_EQ(doc.children.size(), 1u);
  XmlNode& type = *doc.children[0];
  EXPECT_EQ(type.kind, kXmlDocType);
  EXPECT_STREQ(type.name, "x");
  std::vector<int> kinds;
  for (auto& c : type.children) kinds.push_back(c->kind);
  EXPECT_EQ(kinds, (std::vector<int>{kXmlElementDecl, kXmlAttListDecl, kXmlEntityDecl, kXmlNotationDecl}));
  EXPECT_STREQ(type.children[1]->name, "x");
  EXPECT_STREQ(type.children[1]->value, "a CDATA #IMPLIED");
}

// A service cut off in the file is not thrown away: the second server keeps the id, port and
// address that were read, and what it lacks is 0 or empty.
TEST(SignCenterList, FileCutInsideTheSecondServerKeepsTwoRecords) {
  std::vector<SignCenterService> table = Load("sign_centers_cut.xml");
  ASSERT_EQ(table.size(), 1u);
  ASSERT_EQ(table[0].servers.size(), 2u);
  EXPECT_EQ(Read(table[0].servers[0]), (Server{1, 7700, 2, "10.0.0.1", "one"}));
  EXPECT_EQ(Read(table[0].servers[1]), (Server{2, 7701, 0, "10.0.0.2", ""}));
}

TEST(SignCenterList, NoFileOrAnEmptyOneAddsNothing) {
  std::vector<SignCenterService> table;
  LoadSignCenterXml(table, nullptr);
  LoadSignCenterXml(table, Data("no_such_file.xml").c_str());
  LoadSignCenterText(table, "");
  LoadSignCenterText(table, "<other><service id=\"1\"><server id=\"1\"/></service></other>");
  EXPECT_TRUE(table.empty());
  // Loading twice adds the records twice.
  LoadSignCenterXml(table, Data("sign_centers_cut.xml").c_str());
  LoadSignCenterXml(table, Data("sign_centers_cut.xml").c_str());
  ASSERT_EQ(table.size(), 1u);
  // 2 + 2: the second load finds the entry by its service id and adds to it, without looking for
  // servers already there.
  EXPECT_EQ(table[0].servers.size(), 4u);
}

TEST(XmlParser, MakesANodeOfEachKind) {
  std::string text =
      "lead <?xml version='1.0' ?><? x?><root a = ' x  y ' b=\"2\">  some \n text <!-- a   note -->"
      "<![CDATA[ raw <b> ]]><![INCLUDE[ inc ]]><child/>tail skipped</root>after";
  XmlNode doc;
  char* stop = ParseXml(text.data(), text.size(), doc);
  EXPECT_EQ(stop, text.data() + text.size());
  // Only the xml instruction and the root become nodes: the text before and after them and the
  // instruction without a name are dropped.
  ASSERT_EQ(doc.children.size(), 2u);
  XmlNode& pi = *doc.children[0];
  EXPECT_EQ(pi.kind, kXmlProcessing);
  EXPECT_STREQ(pi.name, "xml");
  ASSERT_EQ(pi.attributes.size(), 1u);
  EXPECT_STREQ(pi.attributes[0].value, "1.0");
  XmlNode& root = *doc.children[1];
  EXPECT_STREQ(root.name, "root");
  EXPECT_STREQ(root.Attribute("a").value, "x y");
  // Attribute takes a pattern and returns the first match in document order: [ab] fits both a and
  // b and gives a, [!a] passes over a and gives b.
  EXPECT_STREQ(root.Attribute("[ab]").value, "x y");
  EXPECT_STREQ(root.Attribute("[!a]").value, "2");
  EXPECT_STREQ(root.Attribute("?").value, "x y");
  std::vector<std::pair<int, std::string>> children;
  for (auto& c : root.children) children.emplace_back(c->kind, c->kind == kXmlElement ? c->name : c->value);
  // Space is trimmed and runs of it become one, in text and comments as in attribute values. The
  // text after the child element is skipped, which leaves five children.
  EXPECT_EQ(children, (std::vector<std::pair<int, std::string>>{{kXmlText, "some text"},
                                                                {kXmlComment, "a note"},
                                                                {kXmlCharData, "raw <b>"},
                                                                {kXmlInclude, "inc"},
                                                                {kXmlElement, "child"}}));
  // No entity decoding; a missing attribute is appended empty.
  std::string refs = "<a v=\"&amp;&#65;\"/>";
  XmlNode d2;
  ParseXml(refs.data(), refs.size(), d2);
  XmlNode& a = *d2.children[0];
  EXPECT_STREQ(a.Attribute("v").value, "&amp;&#65;");
  EXPECT_STREQ(a.Attribute("missing").value, "");
  EXPECT_EQ(a.attributes.size(), 2u);
  // The second look-up must find the attribute that the first one appended; a third would have
  // another address. A look-up can thus change the node.
  EXPECT_EQ(&a.Attribute("missing"), &a.attributes[1]);
}

TEST(XmlParser, CutOffConstructsStopWithinTheText) {
  const char* cases[] = {"<", "<a", "<a b", "<a b=", "<a b='", "<a b='x", "<a/", "<!--", "<!-- x", "<![CDATA[",
                         "<?pi", "<?pi a='1'", "<!DOCTYPE", "<!DOCTYPE d [", "<!DOCTYPE d [ <!ENTITY e 'x",
                         "<a></", "<a>text", "<!x"};
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    // Exactly the bytes of the case, with the NUL the parser may cut at.
    std::vector<char> text(c, c + std::strlen(c) + 1);
    XmlNode doc;
    // The length leaves the NUL out, so the returned pointer may reach the NUL but not pass it.
    // The vector ends right behind it.
    char* stop = ParseXml(text.data(), text.size() - 1, doc);
    EXPECT_LE(stop, text.data() + text.size() - 1);
  }
}

TEST(XmlParser, PatternsOfTheAttributeLookup) {
  // A star takes any run, even an empty one, while ? needs one character. In a*b*c the stars take
  // xx and yy of axxbyyc. The set without its closing bracket does not match.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"id", "id", true},     {"id", "ID", false},    {"i*", "ip", true},      {"*", "", true},
               {"?d", "id", true},     {"?", "", false},       {"[a-c]x", "bx", true},  {"[!a-c]x", "bx", false},
               {"[!a-c]x", "dx", true}, {"[ab", "a", false},   {"a*b*c", "axxbyyc", true}, {"a*b", "ac", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(XmlPatternMatch(c.pattern, c.name), c.match);
  }
}

}  // namespace
}  // namespace quill::vantor

namespace quill::vantor {
namespace {

TEST(LocalSignData, CarriesTheListsRecordsAndIsValid) {
  std::vector<SignServerBytes> servers(3);
  for (size_t i = 0; i < servers.size(); ++i) servers[i].fill(uint8_t(0x30 + i));
  Bytes d = BuildLocalSignData(51000, servers, "text one", "12345", 93015, 20260101);
  // The grant is 107 bytes plus 3 records of 65, 302 in all. The text follows after 4 more bytes
  // and ends in a NUL: 302 + 4 + 8 + 1 = 315.
  ASSERT_EQ(d.size(), 107 + 195 + std::strlen("text one") + 5);
  SignDataView v = ReadSignData(d.data(), d.size());
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.grantLength, 107u + 195);
  EXPECT_EQ(v.userNumber, 12345u);
  EXPECT_EQ(v.user, "12345");
  ASSERT_EQ(v.servers.size(), 3u);
  EXPECT_EQ(LoadU16LE(d.data() + 99), 3);
  EXPECT_EQ(LoadU32LE(d.data() + 4), 93015u);
  EXPECT_EQ(LoadU32LE(d.data() + 8), 20260101u);
  EXPECT_EQ(LoadU32LE(d.data() + 71), 51000u);
  EXPECT_EQ(d[88], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data() + 89), 4), "text");
  // The two-byte count at 99 is followed by the records at 101. Each server is filled with its own
  // byte, so comparing the second one also checks the order.
  EXPECT_EQ(std::memcmp(d.data() + 101 + 65, servers[1].data(), 65), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(d.data() + 107 + 195 + 4), "text one");

  Bytes empty = BuildLocalSignData(7, {}, "", "not a number", 0, 0);
  // 107 + 5 without any record. A user that is not a number gives user number 0, and the data
  // still counts as valid.
  EXPECT_EQ(empty.size(), 112u);
  SignDataView e = ReadSignData(empty.data(), empty.size());
  EXPECT_TRUE(e.valid);
  EXPECT_EQ(e.userNumber, 0u);
  EXPECT_TRUE(e.servers.empty());
}

}  // namespace
}  // namespace quill::vantor
