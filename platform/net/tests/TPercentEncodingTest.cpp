/*
 * Runs each text through both decoders: the strict one gives nothing on a bad escape, the lenient
 * one keeps it as it stands.
 */
#include "platform/net/TPercentEncoding.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(TPercentEncodingTest, DecodesEscapesAndTellsBadOnesStrictlyOrLeniently)
{
    struct TCase {
        const char* text;
        std::optional<std::string> strict;
        std::string lenient;
    };
    // In "%%41" the first "%" has no two hex digits after it and stays; decoding resumes at the
    // next character, where "%41" gives "A".
    const TCase cases[] = {
        { "%41b%20c", "Ab c", "Ab c" },
        { "%2F%2f", "//", "//" },
        { "%e2%82%AC", "\xE2\x82\xAC", "\xE2\x82\xAC" },
        { "plain", "plain", "plain" },
        { "a%zz", std::nullopt, "a%zz" },
        { "a%4", std::nullopt, "a%4" },
        { "%", std::nullopt, "%" },
        { "%%41", std::nullopt, "%A" },
        { "%00", std::string(1, '\0'), std::string(1, '\0') },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TPercentEncoding::Decoded(c.text), c.strict) << c.text;
        EXPECT_EQ(TPercentEncoding::DecodedLeniently(c.text), c.lenient) << c.text;
    }
}

} // namespace
} // namespace net
