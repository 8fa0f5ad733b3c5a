/*
 * Finds the note of an indicator in a text file. An id is first mapped to a name through one of
 * two tables; the file's bytes are split into lines and converted to UTF-8, and the first line
 * that starts with the name gives the note.
 */
#include "indicator_notes.h"

#include <fstream>
#include <iterator>
#include <strings.h>

#include "text_codec.h"

namespace {

struct NoteName {
  int id;
  const char* name;
};

const NoteName kIntradayNames[] = {{1, "LBZB"}, {2, "MMLD"}, {3, "LTZB"}, {4, "PZYB"}};

const NoteName kKLineNames[] = {
    {9, "MACD"},     {10, "MIKE"},    {11, "PSY"},       {13, "VR"},     {14, "VROC"},     {15, "OBV"},
    {16, "VMACD"},   {17, "WVAD"},    {18, "EMV"},       {19, "VRSI"},   {20, "INTER"},    {21, "ABOR"},
    {22, "FLOW"},    {23, "TRACTOR"}, {24, "KDJ"},       {25, "R"},      {26, "RSI"},      {27, "BIAS"},
    {29, "DMI"},     {30, "ROC"},     {31, "CCI"},       {33, "ARBR"},   {-11, "DPCW"},    {-12, "HYCW"},
    {-13, "BGCW"},   {-21, "QJXTCM"}, {-22, "TLJZHCM"},  {-23, "QJGNCM"}, {-24, "DGDCM"},  {-25, "QJZHXFCM"},
};

}  // namespace

// Id 24 gives "KDJ" among the K-line ids and "" among the intraday ones. The result is static text
// that the caller must not free.
const char* IndicatorNoteName(int id, bool klineIds) {
  if (klineIds) {
    for (const NoteName& n : kKLineNames)
      if (n.id == id) return n.name;
  } else {
    for (const NoteName& n : kIntradayNames)
      if (n.id == id) return n.name;
  }
  return "";
}

std::vector<std::string> SplitIndicatorNoteLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a line feed still counts, while a final line feed adds no empty line:
    // "a\r\nb\n" gives "a" and "b".
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Splitting before converting works because no second byte of a code page 936 character equals
    // LF or CR.
    lines.push_back(wp::FromCodePage(line));
    start = end + 1;
  }
  return lines;
}

bool ReadIndicatorNoteLines(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path, std::ios::binary);
  // On failure the caller's lines stay as they were.
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (lines) *lines = SplitIndicatorNoteLines(bytes);
  return true;
}

std::string FindIndicatorNote(const std::vector<std::string>& lines, const std::string& name) {
  if (name.empty()) return std::string();
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    const std::string lineName = space == std::string::npos ? std::string() : line.substr(0, space);
    // The lengths are compared first, or "R" would match "RSI". A line without a space has an
    // empty name and is skipped here, so the space position used below is valid.
    if (lineName.size() != name.size() || strncasecmp(lineName.c_str(), name.c_str(), name.size()) != 0) continue;
    std::string text;
    for (char c : line.substr(space + 1)) {
      if (c == '$')
        text += "\r\n";
      else
        text += c;
    }
    return text;
  }
  return std::string();
}
