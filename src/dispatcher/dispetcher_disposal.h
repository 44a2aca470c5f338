// Destroying a closed dispatcher. One whose threads could not be stopped (POSIX cannot
// kill a thread) is not destroyed: it stays on a process-wide list with everything it
// owns, so a thread that still runs never touches freed memory.
#pragma once
#include <cstddef>

namespace salvor {

class xDispetcher;

void DisposeDispetcher(xDispetcher* dispatcher);
// How many dispatchers are kept alive that way.
size_t KeptAliveDispetchers();

}  // namespace salvor
