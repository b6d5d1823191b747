/*
 * Calls the server methods directly and plays the remote client with callbacks derived from
 * remoting::TDBXCallback. Text for the stream method mostly goes through the ReverseWords helper,
 * which checks that the result comes back rewound and returns its bytes. TScriptedCallback keeps
 * the JSON it is sent, and its answers decide how far the reversal goes. Its place in the script
 * is the number of calls it has had, so each run needs a fresh one.
 */
#include "service/ServerMethods.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace json = boost::json;

// A client that records what it is sent and answers from a script (true once the script runs out).
class TScriptedCallback : public remoting::TDBXCallback {
public:
    explicit TScriptedCallback(std::vector<json::value> answers = {})
        : FAnswers(std::move(answers))
    { }

    json::value Execute(const json::value& arg) override
    {
        FReceived.push_back(arg);
        // The argument is stored first, so the size less one is the number of this call: with the
        // script { true, true, false } the third call has index 2 and gets false, and a fourth
        // would be past the end and get true.
        const auto index = FReceived.size() - 1;
        return index < FAnswers.size() ? FAnswers[index] : json::value(true);
    }

    const std::vector<json::value>& Received() const { return FReceived; }

private:
    std::vector<json::value> FAnswers;
    std::vector<json::value> FReceived;
};

std::string ReverseWords(
    service::TServerMethods& methods, TScriptedCallback& callback, const std::string& text)
{
    rtl::TStringStream input(text);
    const auto result = methods.ReverseWordsInStream(&callback, &input);
    EXPECT_EQ(result->Position(), 0);
    return std::string(result->Bytes());
}

TEST(ServerMethodsTest, ReverseStringReversesUtf16Units)
{
    service::TServerMethods methods;
    EXPECT_EQ(methods.ReverseString(u""), u"");
    EXPECT_EQ(methods.ReverseString(u"abc"), u"cba");
    // U+1F600 is the two units D83D DE00. Units are reversed, not characters, so the surrogates
    // are expected in the wrong order.
    EXPECT_EQ(methods.ReverseString(u"\U0001F600"), u"\xDE00\xD83D");
}

TEST(ServerMethodsTest, TransformStringGivesFourPairsInOrder)
{
    struct Case {
        std::u16string value;
        std::u16string upper;
        std::u16string lower;
        std::u16string reverse;
    };
    // In the second row the t becomes T but the accented letters keep their case. The last
    // reversal is split into two literals because a hex escape takes in every hex digit after it,
    // and the a would become part of it.
    const Case cases[] = {
        { u"Hello World", u"HELLO WORLD", u"hello world", u"dlroW olleH" },
        { u"\u00C9t\u00E9", u"\u00C9T\u00E9", u"\u00C9t\u00E9", u"\u00E9t\u00C9" },
        { u"", u"", u"", u"" },
        { u"a\U0001F600", u"A\U0001F600", u"a\U0001F600",
            u"\xDE00\xD83D"
            u"a" },
    };
    service::TServerMethods methods;
    for (const auto& c : cases) {
        const auto result = methods.TransformString(c.value);
        ASSERT_EQ(result.size(), 4u);
        const char* names[] = { "Original", "Upper", "Lower", "Reverse" };
        const std::u16string* values[] = { &c.value, &c.upper, &c.lower, &c.reverse };
        auto it = result.begin();
        // A boost::json object keeps insertion order, so the iterator can go in step with both
        // arrays. The size check above keeps it from passing the end.
        for (int i = 0; i < 4; ++i, ++it) {
            EXPECT_EQ(it->key(), names[i]);
            ASSERT_TRUE(it->value().is_string());
            EXPECT_EQ(rtl::Utf8ToUtf16(it->value().get_string()), *values[i]) << names[i];
        }
    }
}

TEST(ServerMethodsTest, EveryWordGoesToTheClientAsAnOrderedPair)
{
    service::TServerMethods methods;
    TScriptedCallback callback;
    // The byte E9 does not belong to the word before it: caf is reversed without it, and it is
    // sent as a word of its own, in UTF-8 (C3 A9), while the result keeps the single byte. The
    // comma, the blank and the exclamation mark are copied without a call.
    EXPECT_EQ(ReverseWords(methods, callback, "Hello, caf\xE9!"), "olleH, fac\xE9!");
    const std::vector<std::pair<std::string, std::string>> expected
        = { { "Hello", "olleH" }, { "caf", "fac" }, { "\xC3\xA9", "\xC3\xA9" } };
    ASSERT_EQ(callback.Received().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& pair = callback.Received()[i].as_object();
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(pair.begin()->key(), "Original");
        EXPECT_EQ(pair.begin()->value(), json::value(expected[i].first));
        EXPECT_EQ((pair.begin() + 1)->key(), "Reverse");
        EXPECT_EQ((pair.begin() + 1)->value(), json::value(expected[i].second));
    }
}

TEST(ServerMethodsTest, OnlyJsonFalseStops)
{
    struct Case {
        const char* name;
        json::value answer;
        std::string output;
    };
    const Case cases[] = {
        { "false", false, "eno owt three four" },
        { "true", true, "eno owt eerht ruof" },
        { "null", nullptr, "eno owt eerht ruof" },
        { "zero", 0, "eno owt eerht ruof" },
        { "number", 1.5, "eno owt eerht ruof" },
        { "string false", "false", "eno owt eerht ruof" },
        { "empty object", json::object(), "eno owt eerht ruof" },
        { "array holding false", json::array { false }, "eno owt eerht ruof" },
    };
    service::TServerMethods methods;
    for (const auto& c : cases) {
        TScriptedCallback callback({ true, true, c.answer });
        EXPECT_EQ(ReverseWords(methods, callback, "one two three four"), c.output) << c.name;
        // An output ending in four was stopped at the third word, after 3 calls; one ending in
        // ruof took all 4.
        EXPECT_EQ(callback.Received().size(), c.output.ends_with("four") ? 3u : 4u) << c.name;
    }
}

TEST(ServerMethodsTest, AStopAtTheFirstWordGivesTheInputBack)
{
    service::TServerMethods methods;
    TScriptedCallback callback({ false });
    EXPECT_EQ(ReverseWords(methods, callback, "one two\r\n three"), "one two\r\n three");
    EXPECT_EQ(callback.Received().size(), 1u);
}

TEST(ServerMethodsTest, AnEmptyStreamMakesNoCall)
{
    service::TServerMethods methods;
    TScriptedCallback callback;
    EXPECT_EQ(ReverseWords(methods, callback, ""), "");
    EXPECT_TRUE(callback.Received().empty());
}

TEST(ServerMethodsTest, MissingArgumentsAreRefused)
{
    service::TServerMethods methods;
    rtl::TStringStream input("word");
    try {
        // The callback has to be checked before the stream is touched, which the position tested
        // below confirms.
        methods.ReverseWordsInStream(nullptr, &input);
        ADD_FAILURE() << "no error";
    } catch (const rtl::EArgumentException& error) {
        EXPECT_EQ(error.Message(), "Callback is null");
    }
    EXPECT_EQ(input.Position(), 0); // nothing read

    TScriptedCallback callback;
    try {
        methods.ReverseWordsInStream(&callback, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& error) {
        EXPECT_EQ(error.Message(), "Argument is null");
    }
}

TEST(ServerMethodsTest, AFailedExchangeEndsTheCall)
{
    class TBrokenCallback : public remoting::TDBXCallback {
    public:
        json::value Execute(const json::value&) override
        {
            throw rtl::EInvalidOperation("Connection closed");
        }
    } callback;
    service::TServerMethods methods;
    rtl::TStringStream input("one two");
    // The exception from Execute comes out with its own type, and the caller gets no partly
    // reversed stream.
    EXPECT_THROW(methods.ReverseWordsInStream(&callback, &input), rtl::EInvalidOperation);
}

} // namespace
