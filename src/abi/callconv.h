// The calling convention of every function pointer that crosses a module boundary.
// cdecl (the caller removes the arguments) is chosen by architecture, not by OS: on
// x86-64 there is only one convention, so these expand to nothing there.
#pragma once

#if defined(__i386__)
#define SALVOR_CDECL __attribute__((cdecl))
#define SALVOR_STDCALL __attribute__((stdcall))
#else
#define SALVOR_CDECL
#define SALVOR_STDCALL
#endif

// i686 layout checks: the tables are binary contracts on 32-bit Windows only.
#if defined(__i386__) && defined(_WIN32)
#define SALVOR_I686_LAYOUT 1
#else
#define SALVOR_I686_LAYOUT 0
#endif
