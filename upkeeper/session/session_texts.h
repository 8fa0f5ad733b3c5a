// The session library's failure texts. All but the fixed socket texts are
// entries of the updater's string table, read through the resource
// service; every text is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill::vantor {

// Sign-process codes 0 to 15; others: text 20013 and the code as "%u".
std::string GetSignErrorText(int code);
// Communication codes; others: text 20014 and the code as "%u".
std::string GetCommErrorText(int code);
// A sign-centre refusal: code 0 or a code without a string gives the
// carried text (code-page bytes).
std::string GetSignServerErrorText(uint16_t code, std::string_view carried);
// Fixed texts of socket errors seen at the sign centre.
std::string GetSocketErrorText(int error);
// The system's text of an error, without line breaks, then "(code)".
std::string FormatSystemError(int code);
// The text of an operation's result code.
std::string ResultText(int result);

// Replaces the first "%d" (or "%s", "%u") of a text.
std::string WithNumber(std::string format, long long value);
std::string WithString(std::string format, const std::string& value);

// Communication codes the library names.
enum CommCode : int {
  kCommDisabled = 0,
  kCommPutOut = 2,
  kCommUnknownHandshake = 4,
  kCommSocketFailed = 5,
  kCommVersion = 6,
  kCommBadData = 7,
  kCommProxyFailed = 8,
  kCommSignError = 9,
  kCommUserCancelled = 10,
  kCommSignInternal = 11,
  kCommSignUndefined = 12,
  kCommLinkBroken = 14,
  kCommNoServerChosen = 15,
  kCommBadSignData = 16,
  kCommPasswordChange = 17,
  kCommBadProtocol = 18,
  kCommBadScheme = 19,
  kCommConnectFailed = 20,
  kCommNoServers = 21,
  kCommNoServiceServer = 22,
  kCommRequestTimeout = 24,
  kCommTimeout = 35,
  kCommNetworkDown = 39,
  kCommNoResponse = 40,
  kCommCannotConnect = 41,
};

}  // namespace quill::vantor
