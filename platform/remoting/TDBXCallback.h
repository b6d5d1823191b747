#pragma once

#include <boost/json/value.hpp>

namespace remoting {

// The call-back object that the remote-method layer hands to a server method: Execute sends a JSON
// value to the client's call-back, waits for the client's answer and returns it.
class TDBXCallback {
public:
    virtual ~TDBXCallback() = default;
    virtual boost::json::value Execute(const boost::json::value& arg) = 0;
};

} // namespace remoting
