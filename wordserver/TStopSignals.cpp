/*
 * Blocks SIGINT and SIGTERM and makes them readable through a signalfd. Waiting only watches for
 * readability and consumes nothing; pending signals are read in the destructor, before the mask is
 * lifted.
 */
#include "wordserver/TStopSignals.h"

#include "platform/rtl/Exception.h"

#include <csignal>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace wordserver {

namespace {

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

TStopSignals::TBlocked::TBlocked()
{
    auto set = StopSet();
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        throw rtl::LastOSError();
}

TStopSignals::TBlocked::~TBlocked()
{
    auto set = StopSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TStopSignals::TStopSignals()
{
    auto set = StopSet();
    // Without SFD_NONBLOCK the destructor's read loop would hang once the descriptor is empty.
    FFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (FFd < 0)
        throw rtl::LastOSError();
}

TStopSignals::~TStopSignals()
{
    // Take what arrived, so that unblocking does not deliver it with its default action.
    signalfd_siginfo info;
    while (::read(FFd, &info, sizeof info) > 0) { }
    ::close(FFd);
}

void TStopSignals::Wait() const
{
    // The signal stays pending after this returns, so a second Wait returns at once.
    pollfd fd { FFd, POLLIN, 0 };
    while (::poll(&fd, 1, -1) < 0)
        if (errno != EINTR)
            throw rtl::LastOSError();
}

} // namespace wordserver
