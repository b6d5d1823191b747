#pragma once

#include <termios.h>

namespace wordserver {

// Puts a terminal into raw mode (no line editing, no echo, one byte at a time) for its lifetime and
// gives the old settings back however the scope is left. Ctrl+C still raises SIGINT, so the server
// can be stopped that way too. Fails with EOSError when the descriptor is not a terminal.
class TRawTerminal {
public:
    explicit TRawTerminal(int fd);
    ~TRawTerminal();
    TRawTerminal(const TRawTerminal&) = delete;
    TRawTerminal& operator=(const TRawTerminal&) = delete;

private:
    int FFd;
    termios FSaved {};
};

} // namespace wordserver
