// Small services of the shell that many parts of the terminal call: folder
// and file tests, the hexadecimal MD5 digest, the registry writer, the
// removal of the document type's shell registration, and the table that
// turns short keyboard codes into main-frame commands.
#pragma once

#include <string>

#include "paths.h"
#include "win_types.h"

// Paths are UTF-8; a trailing "/" of a folder path is ignored. The folder
// tests themselves (DirectoryExists, FileExists, EnsureDirectory) are
// winport's, shared with the updater.
// TRUE when the folder exists or could be made with every missing parent.
BOOL CreateDirectoryChain(const std::string& path);
// The size of the first entry matching the path or wildcard pattern that is
// not a folder; -1 when there is none.
int32_t GetFileLength(const std::string& pathOrPattern);

// The MD5 digest of the bytes as 32 lower-case hexadecimal characters into
// out; no terminator is written (callers give a zeroed 33-byte buffer).
void Md5HexDigest(const void* data, size_t length, char* out);
std::string Md5Hex(const std::string& bytes);

// HKEY_CURRENT_USER\Software\<company>\<product>\<section>, value name =
// text as a string value. FALSE for a null section, name or text, or a key
// that cannot be made.
BOOL WriteRegistryString(const char* company, const char* product, const char* section, const char* valueName,
                         const char* text);

// The document type's registration under HKEY_CLASSES_ROOT is removed at
// every start: its icon and open/print commands, and the extension when it
// still names the type.
void UnregisterShellFileTypes();
// Deletes the key when it has no sub-key, then each parent that became
// empty, walking up the path. Always TRUE.
BOOL DeleteEmptyKeyChain(const std::string& keyPath);

// The type id and extension of the program's document template.
constexpr const char kDocumentTypeId[] = "TovrinCEL.Document";
constexpr const char kDocumentExtension[] = ".cel";

// The main-frame command of a short keyboard code; 0 for a code without a
// row. Code 5 toggles between the intraday and the K-line chart. The
// posting itself (PostShortcutCommand) and the two cached paint fonts
// need windows: shortcut_command.h and app_fonts.h.
UINT ShortcutCommandId(int code, bool activeViewIsKLine);
