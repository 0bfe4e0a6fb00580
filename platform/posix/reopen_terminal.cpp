#include "platform/posix/reopen_terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

int reopen_terminal(int descriptor, int flags)
{
    char name[256];
    struct stat was = {};
    struct stat now = {};
    if (::isatty(descriptor) == 0 || ::ptsname(descriptor) != nullptr ||
        ::ttyname_r(descriptor, name, sizeof name) != 0 || ::fstat(descriptor, &was) != 0) {
        return -1;
    }
    const int reopened = ::open(name, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (reopened >= 0 && (::fstat(reopened, &now) != 0 || now.st_rdev != was.st_rdev)) {
        ::close(reopened);
        return -1;
    }
    return reopened;
}
