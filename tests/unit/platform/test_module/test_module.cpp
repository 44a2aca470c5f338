// A module for the loader tests: one value and an address inside itself.
extern "C" int PlatformTestModuleAnswer() { return 42; }

extern "C" const void* PlatformTestModuleAddress() { return reinterpret_cast<const void*>(&PlatformTestModuleAnswer); }
