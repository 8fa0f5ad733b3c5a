// The signed query that every address of the product's web service
// carries, and the addresses of the web commands.
#pragma once

#include <cstdint>
#include <string>

#include "market_time.h"
#include "win_types.h"

struct WebQueryInput {
  uint32_t personId = 0;       // 0: nobody signed on
  std::string userName;        // code page 936
  std::string storedPassword;  // the account's stored password bytes
  double serverOffsetDays = 0; // the server's clock less ours
  std::string versionText;     // verind.txt
};

// "&user=..&personid=..&md5=..&ts=..&ver=.." for a signed-on user, only
// "&ver=.." otherwise. ts is the server's clock as Unix seconds; md5 is the
// digest of person id, the password's digest and ts. The user name and
// version are percent-encoded, so that a name holding '&' or '=' cannot add
// fields of its own.
std::string BuildWebQueryParams(const WebQueryInput& in, const quill::mkt::CivilTime& nowCst);

// The Unix seconds of the server's clock: the CST time as a date number,
// plus the offset, read as UTC+8.
uint32_t ServerTimestamp(const quill::mkt::CivilTime& nowCst, double serverOffsetDays);

// Percent-encoding of every byte but the unreserved ones of RFC 3986.
std::string PercentEncode(const std::string& bytes);
// The bytes of every well-formed escape; anything else stays as it is.
std::string PercentDecode(const std::string& text);

// The version text of verind.txt in the program folder: at most 255 bytes,
// up to the first line end; the last text read when the file is missing.
std::string ReadVersionText(const std::string& programFolder);

// The web service's base address (a setting of the program's ini file,
// section "Web", key "BaseAddress") and the update hand-over address.
std::string WebServiceBase();
// Puts another base address in force for this process (tests, and the
// loopback demonstration); "" returns to the setting.
void SetWebServiceBase(const std::string& base);
std::string UpdateHandOverAddress();
// A value of the program ini file's section "Web" (trailing "/" removed).
std::string WebSetting(const char* key, const std::string& fallback);

// The product id, the "pid" of the web addresses: Plugins/ProductId.ini of
// the program folder, section "OEM", key "ProductId", 0 without the file.
uint32_t ReadProductId(const std::string& programFolder);
// The id in force for this process: what the application object read when
// it was made (0 until then).
uint32_t ProductId();
void SetProductId(uint32_t id);

// A text beginning with "http://" opens in the desktop's browser; any
// other is shown in a message box with the caption.
void OpenLinkOrShowMessage(HWND owner, const char* text, const char* caption);

// The page of a web action: "/krvfree/index.php?action=<name>" + query.
std::string WebActionAddress(const std::string& action, const std::string& query);
// The client size of the web page dialog of an action.
void WebActionDialogSize(const std::string& action, int& width, int& height);
