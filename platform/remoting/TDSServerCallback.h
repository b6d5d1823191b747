#pragma once

#include "platform/remoting/TDBXCallback.h"

#include <cstdint>

namespace remoting {

class TDSChannel;

// The call-back object a server method receives for a call-back parameter: Execute sends the
// argument to the client over the call's own connection and blocks until the client answers.
// An error answer is raised here as the client's exception, with its class name and message.
class TDSServerCallback : public TDBXCallback {
public:
    TDSServerCallback(TDSChannel& channel, std::uint16_t ordinal)
        : FChannel(channel)
        , FOrdinal(ordinal)
    { }

    boost::json::value Execute(const boost::json::value& arg) override;

private:
    TDSChannel& FChannel;
    std::uint16_t FOrdinal;
};

} // namespace remoting
