/*
 * Checks how TBasicCredentials::Parse reads a Basic authorization field: one table gives the name
 * and password that each field must yield, the other lists fields that must yield nothing. The
 * field is set as the trace, so a failure tells which one broke.
 */
#include "platform/signin/TBasicCredentials.h"

#include <gtest/gtest.h>

namespace signin {
namespace {

TEST(TBasicCredentials, ReadsNameAndPassword)
{
    struct TCase {
        const char* field;
        const char* name;
        const char* password;
    };
    const TCase cases[] = {
        { "Basic YW5uOm9wZW4gc2VzYW1l", "ann", "open sesame" },
        { "basic YW5uOm9wZW4gc2VzYW1l", "ann", "open sesame" }, // the scheme in any case
        { "BASIC   YW5uOm9wZW4gc2VzYW1l  ", "ann", "open sesame" },
        { "Basic YW5uOmE6Yg==", "ann", "a:b" }, // the password keeps later colons
        { "Basic YW5uOmE6Yg", "ann", "a:b" }, // padding left out
        { "Basic YW5uOg==", "ann", "" }, { "Basic OnB3", "", "pw" },
        { "Basic w6VzYTrDpA==", "\xc3\xa5sa", "\xc3\xa4" }, // UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const auto credentials = TBasicCredentials::Parse(c.field);
        // ASSERT, not EXPECT: the lines below dereference the result, so the test must stop when
        // it is empty.
        ASSERT_TRUE(credentials);
        EXPECT_EQ(credentials->name, c.name);
        EXPECT_EQ(credentials->password, c.password);
    }
}

TEST(TBasicCredentials, RefusesWhatIsNotBasicOfNameAndPassword)
{
    // The reasons differ: no data, another scheme, no space after the scheme, a stray character,
    // padding before the end, a lone Base64 character, a second word.
    for (const char* field :
        { "", "Basic", "Basic ", "Bearer YW5uOm9w", "BasicYW5uOm9w", "Digest username=\"ann\"",
            "Basic YW5u", // no colon
            "Basic YW5uOm9w*", "Basic YW5u=Om9w", "Basic Y", "Basic YW5uOm9w YW5u" }) {
        SCOPED_TRACE(field);
        EXPECT_FALSE(TBasicCredentials::Parse(field));
    }
}

} // namespace
} // namespace signin
