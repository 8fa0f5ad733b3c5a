// termmain: the market-analysis terminal.
#include "app.h"
#include "terminal_app.h"

namespace {
// The program's one application object, made before anything runs.
CTerminalApp theApp;
}  // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
