/*
 * Fills each of descriptors 0 to 2 left closed with /dev/null and records which, so
 * closedByCaller() can tell these placeholders from the caller's streams.
 */
#include "stdstreams.h"

#include <fcntl.h>

namespace
{

bool s_closed[3] = {false, false, false};

} // namespace

bool openStandardStreams()
{
    // Ascending order matters: every lower descriptor is open by the time fd is checked, so open()
    // returns fd itself.
    for (int fd = 0; fd <= 2; fd++)
    {
        if (fcntl(fd, F_GETFD) >= 0)
            continue;
        // The lowest free descriptor: this very one.
        if (open("/dev/null", O_RDWR) < 0)
            return false;
        s_closed[fd] = true;
    }
    return true;
}

bool closedByCaller(int fd)
{
    return fd >= 0 && fd <= 2 && s_closed[fd];
}
