// NTLM for a proxy record without a user: Samba's winbind helper ntlm_auth
// computes the messages for the user who runs the program from the
// credentials winbind keeps for that user, over its ntlmssp-client-1
// helper protocol on standard input and output:
//
//   -> YR\n              <- YR <negotiate, Base64>\n
//   -> TT <challenge>\n  <- KK <authenticate>\n  (or AF <authenticate>\n)
//
// Any other answer (BH <reason>, NA <reason>), an end of output or no answer
// in time means the helper cannot authenticate this user.
#pragma once

#include <sys/types.h>

#include <string>

namespace quill::ntlm {

// The helper program: Debian's winbind installs it as /usr/bin/ntlm_auth.
// Tests name a stand-in.
std::string NtlmHelperProgram();
void SetNtlmHelperProgram(const std::string& path);

class CNtlmHelper {
 public:
  static constexpr int kAnswerMs = 5000;

  CNtlmHelper() = default;
  ~CNtlmHelper();
  CNtlmHelper(const CNtlmHelper&) = delete;
  CNtlmHelper& operator=(const CNtlmHelper&) = delete;

  // Starts the helper for the user who runs the program and asks it for the
  // negotiate message, as Base64. domain is the record's, passed on when
  // the user's own name carries none. False when the helper is not
  // installed, does not start or does not answer for the user.
  bool Start(const std::string& domain, std::string& negotiate);
  // The authenticate message, as Base64, for the proxy's challenge message;
  // false when the helper does not give one.
  bool Respond(const std::string& challenge, std::string& authenticate);

 private:
  // Sends one line and reads the answer's line; false on any failure.
  bool Exchange(const std::string& line, std::string& answer);
  void Stop();

  int fd_ = -1;
  pid_t pid_ = -1;
};

}  // namespace quill::ntlm
