/*
 * Checks that the error types keep their own class name and message when seen through the common
 * base, that they can be caught by their wider families, and that an operating system error code
 * becomes a readable message.
 */
#include "platform/rtl/Exception.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(ExceptionTest, CarriesClassNameAndMessageThroughTheBase)
{
    struct Case {
        std::shared_ptr<rtl::Exception> error;
        const char* className;
    };
    const Case cases[] = {
        { std::make_shared<rtl::Exception>("m"), "Exception" },
        { std::make_shared<rtl::EParserError>("m"), "EParserError" },
        { std::make_shared<rtl::EInvalidOperation>("m"), "EInvalidOperation" },
        { std::make_shared<rtl::EConvertError>("m"), "EConvertError" },
        { std::make_shared<rtl::EOSError>("m"), "EOSError" },
        { std::make_shared<rtl::EAssertionFailed>("m"), "EAssertionFailed" },
        { std::make_shared<rtl::EArgumentException>("m"), "EArgumentException" },
        { std::make_shared<rtl::EReadError>("m"), "EReadError" },
        { std::make_shared<rtl::EWriteError>("m"), "EWriteError" },
    };
    for (const auto& c : cases) {
        // Reading through the base reference matters: it shows that ClassName answers for the
        // object's real type, as a handler that catches the base would see it.
        const rtl::Exception& base = *c.error;
        EXPECT_STREQ(base.ClassName(), c.className);
        EXPECT_EQ(base.Message(), "m");
    }
}

TEST(ExceptionTest, CaughtByTheFamilyItBelongsTo)
{
    // The thrown type differs from the expected one on purpose, since EXPECT_THROW also accepts a
    // type derived from it.
    EXPECT_THROW(throw rtl::EReadError("short"), rtl::EStreamError);
    EXPECT_THROW(throw rtl::EParserError("bad"), rtl::Exception);
    EXPECT_THROW(throw rtl::EParserError("bad"), std::runtime_error);
}

TEST(ExceptionTest, OSErrorNamesTheCodeOnOneLine)
{
    // ENOENT is 2, and the text after the colon is the system's own wording for it, so this
    // expectation depends on the platform.
    const auto error = rtl::OSError(ENOENT);
    EXPECT_STREQ(error.ClassName(), "EOSError");
    EXPECT_EQ(error.Message(), "System error 2: No such file or directory");
}

} // namespace
