#pragma once

#include "platform/webapp/TWebResponse.h"
#include "platform/webhost/extension/HttpExtension.h"

namespace webapp {

// A response finished after its request's handler has returned (see TWebResponse::FinishLater): it
// is filled and sent from whatever thread has the answer, and then tells the server that the
// request is complete (HSE_REQ_DONE_WITH_SESSION). Only a request the server was told is pending
// (HSE_STATUS_PENDING) can be finished so. One that goes unfinished is answered 500 as it goes, so
// that the server never waits for it in vain.
class TLateResponse {
public:
    explicit TLateResponse(EXTENSION_CONTROL_BLOCK& ecb);
    ~TLateResponse();
    TLateResponse(const TLateResponse&) = delete;
    TLateResponse& operator=(const TLateResponse&) = delete;

    // To be filled before Finish.
    TWebResponse& Response() { return FResponse; }
    // Sends the response and completes the request; the control block is the server's again. Once.
    void Finish() noexcept;

private:
    EXTENSION_CONTROL_BLOCK& FEcb;
    TWebResponse FResponse;
    bool FFinished = false;
};

} // namespace webapp
