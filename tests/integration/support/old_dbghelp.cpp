// A DBGHELP.DLL that lacks MiniDumpWriteDump, put beside a crash child: the handler
// takes the host's copy first and must report it as too old.
#include <cstdint>

extern "C" int32_t SymInitializeLookAlike() { return 0; }
