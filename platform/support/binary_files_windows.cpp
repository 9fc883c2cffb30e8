// Linked into every Windows program: files open in binary mode unless asked
// otherwise, as on Linux, so the log's lines end in the game's own CR LF and
// never in CR CR LF. (mingw-w64's binmode.o leaves the mode as it is.)
#include <fcntl.h>

#include <cstdlib>

namespace {
const int binaryFiles = (_fmode = _O_BINARY, 0);
} // namespace
