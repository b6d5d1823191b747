#pragma once

#include <optional>

namespace wordserver {

// Turns SIGINT, SIGTERM and SIGHUP into a readable descriptor for the lifetime of the object, so that
// the main thread can wait for them next to the console: the first two stop the server cleanly,
// SIGHUP asks it to open its log files again (after logrotate moved them). Made before any other
// thread, so that every thread inherits the blocked mask and none of them is killed instead.
class TServerSignals {
public:
    enum class TSignal { Stop, HangUp };

    TServerSignals();
    ~TServerSignals();
    TServerSignals(const TServerSignals&) = delete;
    TServerSignals& operator=(const TServerSignals&) = delete;

    int Fd() const { return FFd; }
    // Blocks until one of the signals arrives, and takes it.
    TSignal Wait() const;
    // Takes the signal that made the descriptor readable; nothing if none is there (any more).
    std::optional<TSignal> Take() const;

private:
    // The signals blocked in the calling thread for its lifetime.
    class TBlocked {
    public:
        TBlocked();
        ~TBlocked();
        TBlocked(const TBlocked&) = delete;
        TBlocked& operator=(const TBlocked&) = delete;
    };

    // Before the descriptor: unblocked after it is closed, or at once when making it fails.
    TBlocked FBlocked;
    int FFd { -1 };
};

} // namespace wordserver
