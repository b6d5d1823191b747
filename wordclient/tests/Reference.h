#pragma once

#include "service/TransformStream.h"

#include <string>
#include <utility>
#include <vector>

namespace wordclient::test {

// What a run over the given 8-bit text must give, worked out by the transformer itself, with no
// network in between: the words reported, in order, and the answer. stopAfter as the form has it.
struct TReference {
    std::vector<std::pair<std::string, std::string>> words; // original, reversed
    std::string answer;
};

inline TReference ReferenceRun(const std::string& text, int stopAfter)
{
    TReference reference;
    rtl::TStringStream input(text);
    auto ascii = [](std::u16string_view s) { return std::string(s.begin(), s.end()); };
    auto answer = service::ReverseWordsInStream(
        &input, [&](std::u16string_view word, std::u16string_view reversed, bool& stop) {
            reference.words.emplace_back(ascii(word), ascii(reversed));
            stop = static_cast<int>(reference.words.size()) == stopAfter;
        });
    reference.answer = std::string(answer->Bytes());
    return reference;
}

} // namespace wordclient::test
