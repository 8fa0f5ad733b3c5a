// The choice of one data server out of the signature's server list: an
// optional preferred server, then the ISP word and two more filter words on
// the server names, then a pseudo-random pick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sign_message.h"

namespace quill::link {

struct ServerFilters {
  // Code-page bytes; empty words do not filter.
  std::string ispWord;
  std::string filter2;
  std::string filter3;
};

// The pseudo-random source of the choice: values 0 to 32767, seeded by the
// connection's configuration (with the tick count).
void SeedServerChoice(uint32_t seed);
int NextServerChoiceValue();

// The candidates after the preference and the filters, in list order. A
// filter that no name passes leaves the candidates as they were.
std::vector<size_t> ServerCandidates(const std::vector<sign::ServerRecord>& servers,
                                     const std::string& preferredHost, int preferredPort,
                                     const ServerFilters& filters);

// Index into the candidates for a random value r: 0 for fewer than two,
// else (n - 1) mod (r + 1), which nearly always takes the last of few.
size_t PickCandidate(size_t count, int r);

}  // namespace quill::link
