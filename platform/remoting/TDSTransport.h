#pragma once

namespace remoting {

// Something that carries calls to a TDSServer: the server starts and stops it with itself.
class TDSTransport {
public:
    virtual ~TDSTransport() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

} // namespace remoting
