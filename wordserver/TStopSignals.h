#pragma once

namespace wordserver {

// Turns SIGINT and SIGTERM into a readable descriptor for the lifetime of the object, so that the
// main thread can wait for them next to the console and stop the server cleanly. Made before any
// other thread, so that every thread inherits the blocked mask and none of them is killed instead.
class TStopSignals {
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    int Fd() const { return FFd; }
    // Blocks until one of the signals arrives.
    void Wait() const;

private:
    // The stop signals blocked in the calling thread for its lifetime.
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
