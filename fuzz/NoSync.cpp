// Linked into every fuzz target: the readers' rewrites flush each file to the disk before they
// rename it, which would hold a target to a few dozen inputs a second. What reaches the disk is
// no concern of a fuzzer, so the flush returns at once.
#include <unistd.h>

extern "C" int fsync(int)
{
    return 0;
}
extern "C" int fdatasync(int)
{
    return 0;
}
