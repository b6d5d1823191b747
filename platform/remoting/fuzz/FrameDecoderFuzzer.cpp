// Feeds arbitrary bytes to the frame decoder, in pieces of the sizes the first byte picks, and every
// frame that comes out to the parser of its kind. Bad input must end in EProtocolError, never in a
// crash, a hang or an allocation the input did not pay for; a call that parses must encode back to
// the same bytes.
#include "platform/remoting/Errors.h"
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSFrameDecoder.h"

#include <cstdlib>
#include <string_view>

using namespace remoting;
using namespace remoting::protocol;

namespace {

void CheckCallRoundTrip(const TFrame& frame)
{
    auto call = ParseCall(frame.body);
    TFrameWriter writer(TFrameKind::Call);
    writer.ShortString(call.text).U16(static_cast<std::uint16_t>(call.args.size()));
    for (const auto& arg : call.args)
        writer.Value(arg.kind, arg.bytes);
    auto encoded = writer.Finish();
    if (std::string_view(encoded).substr(LengthSize + 1) != frame.body)
        std::abort();
    for (const auto& arg : call.args)
        if (arg.kind == TValueKind::JSON)
            ParseJSON(arg.bytes);
}

void ParseFrame(const TFrame& frame)
{
    switch (frame.kind) {
    case TFrameKind::Call:
        return CheckCallRoundTrip(frame);
    case TFrameKind::Signature:
        ParseSignature(frame.body);
        return;
    case TFrameKind::Result:
        ParseResult(frame.body);
        return;
    case TFrameKind::Error:
        ParseError(frame.body);
        return;
    case TFrameKind::Callback:
        ParseJSON(ParseCallback(frame.body).json);
        return;
    case TFrameKind::Answer:
        ParseJSON(frame.body);
        return;
    case TFrameKind::SignIn:
        ParseSignIn(frame.body);
        return;
    case TFrameKind::Prepare:
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t piece = data[0] % 16 + 1;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TDSFrameDecoder decoder;
    try {
        while (!bytes.empty()) {
            decoder.Feed(bytes.substr(0, piece));
            bytes.remove_prefix(std::min(piece, bytes.size()));
            while (auto frame = decoder.Next()) {
                try {
                    ParseFrame(*frame);
                } catch (const EProtocolError&) {
                    // a bad body: the server answers it and, for a broken frame, closes
                }
            }
        }
    } catch (const EProtocolError&) {
        // a bad header ends the stream
    }
    return 0;
}
