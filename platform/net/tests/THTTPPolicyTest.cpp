/*
 * Pins down three decisions of THTTPPolicy with tables of inputs: which statuses end a connection,
 * which transfer codings are accepted, and which part of a request target is used for routing.
 */
#include "platform/net/THTTPPolicy.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(THTTPPolicyTest, EveryRefusalButNotFoundEndsTheConnection)
{
    // 499 stands at the upper end of the 4xx range; 404 below is the exception in it.
    for (unsigned status : { 400u, 405u, 413u, 431u, 499u })
        EXPECT_TRUE(THTTPPolicy::EndsConnection(status)) << status;
    for (unsigned status : { 200u, 304u, 404u, 500u, 501u })
        EXPECT_FALSE(THTTPPolicy::EndsConnection(status)) << status;
}

TEST(THTTPPolicyTest, OnlyPlainChunkedFramingIsSupported)
{
    // An empty coding counts as supported, and neither case nor outer spaces matter.
    for (const char* coding : { "", "chunked", "Chunked", " chunked " })
        EXPECT_TRUE(THTTPPolicy::TransferEncodingSupported(coding)) << coding;
    for (const char* coding : { "gzip, chunked", "gzip", "chunked, chunked", "identity", "chunkedx" })
        EXPECT_FALSE(THTTPPolicy::TransferEncodingSupported(coding)) << coding;
}

TEST(THTTPPolicyTest, AnAbsoluteTargetIsRoutedByItsPath)
{
    struct TCase {
        const char* target;
        const char* origin;
    };
    // Scheme and host are cut off whatever the scheme's case; with no path left the result is "/".
    // "*" and unknown schemes pass unchanged.
    for (const auto& c : { TCase { "/remoting/rest/a", "/remoting/rest/a" },
             TCase { "http://127.0.0.1:8080/remoting/rest/a?x=1", "/remoting/rest/a?x=1" },
             TCase { "HTTP://host/p", "/p" }, TCase { "https://host/p/q", "/p/q" },
             TCase { "http://host", "/" }, TCase { "http://host?q", "/" }, TCase { "*", "*" },
             TCase { "httpx://host/p", "httpx://host/p" } }) {
        EXPECT_EQ(THTTPPolicy::OriginForm(c.target), c.origin) << c.target;
    }
}

} // namespace
} // namespace net
