#include "wordserver/TRawTerminal.h"

#include "platform/rtl/Exception.h"

namespace wordserver {

TRawTerminal::TRawTerminal(int fd)
    : FFd(fd)
{
    if (::tcgetattr(FFd, &FSaved) != 0)
        throw rtl::LastOSError();
    termios raw = FSaved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // At once, keeping what was typed: a key pressed as soon as the prompt shows may have come
    // before this, and flushing would lose it.
    if (::tcsetattr(FFd, TCSANOW, &raw) != 0)
        throw rtl::LastOSError();
}

TRawTerminal::~TRawTerminal()
{
    ::tcsetattr(FFd, TCSAFLUSH, &FSaved);
}

} // namespace wordserver
