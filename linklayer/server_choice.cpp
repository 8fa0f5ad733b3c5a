/*
 * Turns the server list of a signature into candidate indexes and picks one by a pseudo-random
 * number. A preferred server is tried first and ends the search on a hit; otherwise up to three
 * filters narrow the list one after the other. The generator state is one atomic for the whole
 * process, so drawing from several threads needs no lock.
 */
#include "server_choice.h"

#include <atomic>

#include "text_codec.h"

namespace quill::link {
namespace {

std::atomic<uint32_t> g_seed{1};

bool Contains(const std::string& text, const std::string& word) {
  return text.find(word) != std::string::npos;
}

// The other name of the same network: "网通" for "联通" and the reverse.
std::string AlternativeWord(const std::string& isp) {
  // Converted once to GBK, because the words are compared with code-page bytes.
  static const std::string kUnicom = wp::ToCodePage("联通", CP_GBK);
  static const std::string kNetcom = wp::ToCodePage("网通", CP_GBK);
  if (Contains(isp, kUnicom)) return kNetcom;
  if (Contains(isp, kNetcom)) return kUnicom;
  return isp;
}

template <class Pass>
void Narrow(std::vector<size_t>& candidates, Pass pass) {
  std::vector<size_t> kept;
  for (size_t i : candidates)
    if (pass(i)) kept.push_back(i);
  if (!kept.empty()) candidates.swap(kept);
}

}  // namespace

void SeedServerChoice(uint32_t seed) { g_seed = seed; }

int NextServerChoiceValue() {
  uint32_t s = g_seed.load(), next;
  do {
    // A failed exchange reloads s, so next is computed again from the newer state. Seed 1 gives
    // 2745024, and the value returned is 41.
    next = s * 214013u + 2531011u;
  } while (!g_seed.compare_exchange_weak(s, next));
  return int((next >> 16) & 0x7FFF);
}

std::vector<size_t> ServerCandidates(const std::vector<sign::ServerRecord>& servers,
                                     const std::string& preferredHost, int preferredPort,
                                     const ServerFilters& f) {
  if (!preferredHost.empty() && preferredPort != 0) {
    for (size_t i = 0; i < servers.size(); ++i)
      if (uint32_t(preferredPort) == servers[i].port && wp::MbsICmp(servers[i].host, preferredHost) == 0)
        return {i};
  }
  std::vector<size_t> candidates;
  for (size_t i = 0; i < servers.size(); ++i) candidates.push_back(i);
  if (!f.ispWord.empty()) {
    std::string alt = AlternativeWord(f.ispWord);
    Narrow(candidates, [&](size_t i) {
      return Contains(servers[i].name, f.ispWord) || Contains(servers[i].name, alt);
    });
  }
  for (const std::string* word : {&f.filter2, &f.filter3})
    if (!word->empty()) Narrow(candidates, [&](size_t i) { return Contains(servers[i].name, *word); });
  return candidates;
}

size_t PickCandidate(size_t count, int r) {
  if (count < 2) return 0;
  // With five candidates r = 2 gives 4 mod 3 = 1, and r of 4 or more gives 4. r must not be
  // negative: -1 would make the divisor zero.
  return (count - 1) % (size_t(r) + 1);
}

}  // namespace quill::link
