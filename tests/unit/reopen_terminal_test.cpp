// A terminal opened anew by its name: the same terminal, non-blocking, with
// the first description's flags left alone; none for a pseudo-terminal's
// master end, whose name opens another one, nor for a pipe.

#include "platform/posix/reopen_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// A new pseudo-terminal's two ends, closed at the end of the test.
struct pseudo_terminal {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    int slave = -1;

    pseudo_terminal()
    {
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        }
    }
    ~pseudo_terminal()
    {
        ::close(slave);
        ::close(master);
    }
};

dev_t device_of(int descriptor)
{
    struct stat status = {};
    EXPECT_EQ(::fstat(descriptor, &status), 0);
    return status.st_rdev;
}

TEST(ReopenTerminal, OpensTheSameTerminalNonBlockingAndLeavesTheFirstAlone)
{
    const pseudo_terminal terminal;
    ASSERT_GE(terminal.master, 0);
    if (terminal.slave < 0) {
        // As in a chroot that shares the host's /dev/ptmx but not its
        // /dev/pts: then no terminal can be opened by its name at all.
        GTEST_SKIP() << "the new pseudo-terminal's name opens nothing here";
    }
    const int reopened = reopen_terminal(terminal.slave, O_RDONLY);
    ASSERT_GE(reopened, 0);
    EXPECT_EQ(device_of(reopened), device_of(terminal.slave));
    ASSERT_NE(::fcntl(reopened, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(::fcntl(terminal.slave, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(::fcntl(reopened, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_NE(::fcntl(reopened, F_GETFD) & FD_CLOEXEC, 0);
    // Nothing typed: a read gives EAGAIN at once, where the first would wait.
    char byte = 0;
    EXPECT_EQ(::read(reopened, &byte, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
    ::close(reopened);
}

TEST(ReopenTerminal, GivesNoneForAMasterEndOrAPipe)
{
    const pseudo_terminal terminal;
    ASSERT_GE(terminal.master, 0);
    EXPECT_EQ(reopen_terminal(terminal.master, O_RDONLY), -1);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_EQ(reopen_terminal(ends[0], O_RDONLY), -1);
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace
