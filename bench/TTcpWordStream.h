#pragma once

#include "platform/remoting/TDBXCallback.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <string>

namespace bench {

// ReverseWordsInStream over the TCP transport on one connection, through the client commands, every
// call-back answered true: the fair peer of the benchmarks of the other transports' call-backs.
class TTcpWordStream {
public:
    static constexpr int WordsPerCall = 2000;

    // The text of one call: WordsPerCall words, ten to a line.
    static std::string Text()
    {
        std::string text;
        for (int i = 0; i < WordsPerCall; ++i)
            text += i % 10 == 9 ? "word\n" : "word ";
        return text;
    }

    explicit TTcpWordStream(std::uint16_t port)
    {
        FConnection.Open("127.0.0.1", port);
        FCommand = FConnection.CreateCommand();
        FCommand->CommandType = remoting::TDBXCommand::ServerMethod;
        FCommand->Text = "TServerMethods.ReverseWordsInStream";
        FCommand->Prepare();
    }

    void ReverseWords(const std::string& text)
    {
        FCommand->Parameters()[0].Value().SetCallbackValue(std::make_unique<TTrue>());
        FCommand->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>(text), true);
        FCommand->ExecuteUpdate();
    }

private:
    class TTrue : public remoting::TDBXCallback {
    public:
        boost::json::value Execute(const boost::json::value&) override { return true; }
    };

    remoting::TDBXConnection FConnection;
    std::unique_ptr<remoting::TDBXCommand> FCommand; // goes before the connection it runs on
};

// A benchmark of word streams (TTcpWordStream::Text, once an iteration) on one connection of a
// TClient to port, which has TClient(port) and ReverseWords(text) as TTcpWordStream has; its items
// are the words.
template<class TClient> auto WordStreamsOn(std::uint16_t port, const std::string& text)
{
    return [port, &text](benchmark::State& state) {
        TClient client(port);
        for (auto _ : state)
            client.ReverseWords(text);
        state.SetItemsProcessed(state.iterations() * TTcpWordStream::WordsPerCall);
    };
}

} // namespace bench
