/*
 * Blocks three signals and reads them from a signalfd instead of letting them interrupt the
 * process. A caller either blocks in Wait, or polls the descriptor beside others and then calls
 * Take. Both consume a signal through the same read, so each one read is reported once.
 */
#include "wordserver/TServerSignals.h"

#include "platform/rtl/Exception.h"

#include <csignal>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace wordserver {

namespace {

sigset_t ServerSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

TServerSignals::TBlocked::TBlocked()
{
    auto set = ServerSet();
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        throw rtl::LastOSError();
}

TServerSignals::TBlocked::~TBlocked()
{
    auto set = ServerSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TServerSignals::TServerSignals()
{
    auto set = ServerSet();
    // Non-blocking, so that Take returns empty and the destructor's draining loop ends once
    // nothing is pending.
    FFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (FFd < 0)
        throw rtl::LastOSError();
}

TServerSignals::~TServerSignals()
{
    // Take what arrived, so that unblocking does not deliver it with its default action.
    signalfd_siginfo info;
    while (::read(FFd, &info, sizeof info) > 0) { }
    ::close(FFd);
}

TServerSignals::TSignal TServerSignals::Wait() const
{
    for (;;) {
        pollfd fd { FFd, POLLIN, 0 };
        if (::poll(&fd, 1, -1) < 0) {
            if (errno != EINTR)
                throw rtl::LastOSError();
            continue;
        }
        // Nothing to take after all (the descriptor is non-blocking): wait again.
        if (const auto signal = Take())
            return *signal;
    }
}

std::optional<TServerSignals::TSignal> TServerSignals::Take() const
{
    signalfd_siginfo info;
    // Reads one record per call; if SIGHUP and SIGTERM are both pending, the descriptor stays
    // readable and the next call gets the other.
    if (::read(FFd, &info, sizeof info) != sizeof info)
        return std::nullopt;
    return info.ssi_signo == SIGHUP ? TSignal::HangUp : TSignal::Stop;
}

} // namespace wordserver
