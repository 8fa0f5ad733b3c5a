// Indicator parameter blocks of a chart state, and the profile's form of
// the parameter set, from arbitrary bytes. The first byte picks the
// indicator. A block that is accepted must write back to a block that
// reads to the same parameters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tech_param_blocks.h"

namespace {

const int kIds[] = {1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                    24, 25, 26, 27, 28, 29, 30, 31, 32, 33};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  int id = kIds[data[0] % (sizeof kIds / sizeof kIds[0])];
  const uint8_t* block = data + 1;
  int length = int(size - 1);

  CTechParameters params;
  int mode = 1;
  if (ReadTechParamBlock(id, block, length, params, &mode)) {
    std::vector<uint8_t> out(size + 512);  // a block never outgrows its input by more
    int n = WriteTechParamBlock(id, params, mode, out.data(), int(out.size()));
    if (n < 7) __builtin_trap();
    CTechParameters again;
    int mode2 = 0;
    if (!ReadTechParamBlock(id, out.data() + 7, n - 7, again, &mode2)) __builtin_trap();
    std::vector<uint8_t> out2(out.size());
    int n2 = WriteTechParamBlock(id, again, mode2, out2.data(), int(out2.size()));
    if (n2 != n || std::vector<uint8_t>(out.begin(), out.begin() + n) !=
                       std::vector<uint8_t>(out2.begin(), out2.begin() + n2))
      __builtin_trap();
  }

  CTechParameters profile;
  profile.LoadFromBytes(block, length);
  if (profile.ResetInvalidParameters() != 0) __builtin_trap();  // loading leaves only valid values
  return 0;
}
