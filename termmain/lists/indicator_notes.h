// The indicator notes file ("data/indnote.tb" in the work folder): one note
// per line, the indicator's name, a space and the text, "$" standing for a
// line break. Read in code page 936, kept as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The name an indicator id stands for in the file: the intraday ids 1 to 4
// (klineIds false) or the K-line ids; "" for an id without a note.
const char* IndicatorNoteName(int id, bool klineIds);

// The lines of the file, without their line ends; false when it cannot be
// read.
bool ReadIndicatorNoteLines(const std::string& path, std::vector<std::string>* lines);
// The lines of the file's bytes, each without its LF or CR LF.
std::vector<std::string> SplitIndicatorNoteLines(std::string_view bytes);

// The note of the first line whose name (everything before its first
// space) is the wanted one, letters compared without case, with every "$"
// as CR LF; "" when no line has it or the wanted name is empty.
std::string FindIndicatorNote(const std::vector<std::string>& lines, const std::string& name);
