// The one codec between the program's UTF-8 text and the code pages of the
// wire, the records and the system's files: 936 (GBK, the superset of
// GB2312) and 950 (Big5). Also the byte-wise helpers of those code pages:
// truncation that never splits a double-byte character, and the
// case-insensitive comparison and upper-casing that treat a double-byte
// character as one unit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "win_types.h"
#include "winport_export.h"

enum : UINT {
  CP_ACP = 0,  // the system code page: 936 here
  CP_GBK = 936,
  CP_BIG5 = 950,
  CP_UTF8 = 65001,
};

// The system's narrow code page, as the text lookups of the programs ask
// for it.
inline UINT GetACP() { return CP_GBK; }
// The user's language as a language id, from the locale of the process
// (LC_ALL, LC_MESSAGES, LANG): zh_CN 2052, zh_TW and zh_HK 1028, en_US 1033.
WINPORT_API WORD GetUserDefaultLangID();

namespace wp {

// The language id of a locale name such as "zh_TW.UTF-8" or "de_DE@euro";
// "C", "POSIX", an empty name and languages without an id here are en_US.
WINPORT_API WORD LanguageIdOfLocale(std::string_view locale);

// Characters the target cannot hold become '?' (or U+FFFD towards UTF-8 and
// UTF-16); undecodable bytes are replaced one at a time, never dropped
// silently as a whole.
WINPORT_API std::string ToCodePage(std::string_view utf8, UINT codePage = CP_GBK);
WINPORT_API std::string FromCodePage(std::string_view bytes, UINT codePage = CP_GBK);
WINPORT_API std::u16string Utf16FromCodePage(std::string_view bytes, UINT codePage = CP_GBK);
WINPORT_API std::string CodePageFromUtf16(std::u16string_view text, UINT codePage = CP_GBK);
WINPORT_API std::u16string Utf16FromUtf8(std::string_view utf8);
WINPORT_API std::string Utf8FromUtf16(std::u16string_view text);

// True for a byte that starts a double-byte character of the code page.
WINPORT_API bool IsLeadByte(uint8_t byte, UINT codePage = CP_GBK);

// The longest prefix of at most maxBytes bytes that ends on a character
// boundary of the code page (UTF-8 for CP_UTF8).
WINPORT_API size_t CharBoundary(std::string_view bytes, size_t maxBytes, UINT codePage = CP_GBK);
WINPORT_API std::string TruncateBytes(std::string_view bytes, size_t maxBytes, UINT codePage = CP_GBK);

// Copies into a fixed field of fieldSize bytes: at most fieldSize - 1 bytes
// of text cut on a character boundary, then zeros up to the end.
WINPORT_API void CopyToField(char* field, size_t fieldSize, std::string_view bytes, UINT codePage = CP_GBK);
// The text of a zero-terminated fixed field; a field without a terminator
// ends at its size.
WINPORT_API std::string_view FieldText(const char* field, size_t fieldSize);

// Comparisons of code-page text by characters: a double-byte character is
// one value (lead << 8 | trail), single-byte letters fold to lower case.
WINPORT_API int MbsCmp(std::string_view a, std::string_view b, UINT codePage = CP_GBK);
WINPORT_API int MbsICmp(std::string_view a, std::string_view b, UINT codePage = CP_GBK);
// Upper-cases the single-byte letters, leaving double-byte characters alone.
WINPORT_API std::string MbsUpper(std::string_view bytes, UINT codePage = CP_GBK);
WINPORT_API void MbsUprInPlace(char* text, UINT codePage = CP_GBK);

}  // namespace wp

// The conversion calls in their original shape, for code translated line by
// line. Wide text is UTF-16 in char16_t. A length of -1 means "up to and
// including the terminator"; an output size of 0 asks for the size needed.
// The result is the number of units written (or needed), 0 on failure.
WINPORT_API int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length,
                                    char16_t* out, int outSize);
WINPORT_API int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* text, int length,
                                    char* out, int outSize, const char* defaultChar,
                                    BOOL* usedDefault);
