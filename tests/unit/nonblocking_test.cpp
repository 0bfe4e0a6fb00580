// Waiting for a descriptor that was left non-blocking: a signal that comes
// meanwhile, a stop and continue say, does not end the wait, and errno stays
// as the failed write left it.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>

#include "platform/posix/nonblocking.h"

namespace {

volatile std::sig_atomic_t alarm_came = 0;

extern "C" void note_alarm(int /*signal*/)
{
    alarm_came = 1;
}

TEST(WaitUntilReady, GoesOnWaitingAfterASignal)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    char filler[4096] = {};
    while (::write(ends[1], filler, sizeof filler) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);

    // No SA_RESTART: the alarm interrupts the wait's poll with EINTR.
    struct sigaction noting = {};
    noting.sa_handler = note_alarm;
    sigemptyset(&noting.sa_mask);
    struct sigaction before = {};
    ::sigaction(SIGALRM, &noting, &before);
    // The reader makes room only well after the alarm, and never takes it.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        [[maybe_unused]] const ssize_t got = ::read(ends[0], filler, sizeof filler);
    });
    ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    itimerval in_a_moment = {};
    in_a_moment.it_value.tv_usec = 50'000;
    ::setitimer(ITIMER_REAL, &in_a_moment, nullptr);

    errno = EAGAIN;
    EXPECT_TRUE(wait_until_ready(ends[1], POLLOUT));
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(alarm_came, 1);

    reader.join();
    ::sigaction(SIGALRM, &before, nullptr);
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace
