#pragma once

#include "tools/soak/TSoakContext.h"
#include "tools/soak/TSoakLink.h"

#include <boost/asio/awaitable.hpp>
#include <random>
#include <string>
#include <string_view>

namespace soak {

class TSoakText;

// The calls of the good clients, over any link, every answer checked against the local reference.

// An answer that is wrong, as opposed to an error the server reported.
struct TWrongAnswer {
    std::string what;
};

std::string WordsCall(const std::string& text);
std::string ReverseCall(const std::string& value);
std::string AnswerFrame(std::string_view json);
// Throws the server's Error frame as a runtime_error.
[[noreturn]] void ServerError(const TOwnedFrame& frame);

// ReverseWordsInStream over `text`, answering the call-backs and sometimes stopping the run at a word
// picked at random; each call-back is counted in the context's stats.
boost::asio::awaitable<void> ReverseWords(
    TSoakContext& context, TSoakLink& link, const TSoakText& text, std::mt19937& random);
// ReverseString of a random string.
boost::asio::awaitable<void> ReverseString(TSoakContext& context, TSoakLink& link, std::mt19937& random);

} // namespace soak
