// The terminal's exit in the order of the program: the host object (a
// member of the application object) is made before anything runs, so it
// outlives the profile, which is made at its first use. Built with
// AddressSanitizer: the exit must touch nothing that is gone.
//   termmain_exit_asan WORK_FOLDER
// loads the name cache of the work folder, learns one name more, shuts the
// host down as the application's exit does and returns; the destructors
// run after main.
#include "host_object.h"
#include "profile.h"

namespace {
CHostServices theHost;
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string work = argv[1];
  if (work.empty() || work.back() != '/') work += '/';
  AfxGetProfile().SetWorkDirectory(work.c_str());
  CStkNameParser& names = theHost.Receiver().NameParser();
  if (!names.LoadNameCache(AfxGetProfile().GetStkParseCache())) return 3;
  names.ParseInitialTable("A\nB\n");
  if (!names.Abbreviate("CD56")) return 4;
  theHost.Shutdown();
  return 0;
}
