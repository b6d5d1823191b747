#include "platform/webapp/TLateResponse.h"

#include "platform/webapp/TFailureLog.h"

namespace webapp {

TLateResponse::TLateResponse(EXTENSION_CONTROL_BLOCK& ecb)
    : FEcb(ecb)
    , FResponse(ecb)
{ }

TLateResponse::~TLateResponse()
{
    if (FFinished)
        return;
    FResponse.SetStatusCode(500);
    FResponse.SetContentType({});
    FResponse.SetContent({});
    Finish();
}

void TLateResponse::Finish() noexcept
{
    if (FFinished)
        return;
    FFinished = true;
    // A client gone meanwhile makes sending fail; the request is complete all the same.
    try {
        FResponse.SendResponse();
    } catch (...) {
        TFailureLog::Current("a late response could not be sent");
    }
    FEcb.ServerSupportFunction(FEcb.ConnID, HSE_REQ_DONE_WITH_SESSION, nullptr, nullptr, nullptr);
}

} // namespace webapp
