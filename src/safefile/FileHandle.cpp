/*
 * Closes the held descriptor and leaves -1, so a repeated Reset closes nothing.
 */
#include "safefile/FileHandle.h"

#include <unistd.h>

namespace talvor {

void FileHandle::Reset()
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

} // namespace talvor
