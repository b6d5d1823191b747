#pragma once

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace soak {

// A text for ReverseWordsInStream with everything a correct server must answer for it, worked out
// here from the tokenizing rules and not by the service's own code: the words (and one-byte tokens)
// that the call-back sees, in order, and the result for a run that stops at any of them.
class TSoakText {
public:
    struct TWord {
        std::string original;
        std::string reversed;
        std::size_t offset; // where the token starts in the text
    };

    // About `size` bytes of ASCII text in short lines: words, numbers, punctuation, blanks.
    static TSoakText Make(std::size_t size, std::mt19937& random);

    const std::string& Text() const { return FText; }
    const std::vector<TWord>& Words() const { return FWords; }
    // The result when the client answers false at word `stop` (0-based), or never.
    std::string Expected(std::optional<std::size_t> stop) const;

private:
    explicit TSoakText(std::string text);

    std::string FText;
    std::string FReversed; // every token reversed; lengths are kept, so offsets hold in both
    std::vector<TWord> FWords;
};

// A string for ReverseString and its expected answer, both UTF-8. The reference reverses UTF-16 code
// units, so a character outside the BMP comes back as two lone surrogates, each in its own
// three-byte form.
struct TReverseCase {
    std::string value;
    std::string reversed;

    static TReverseCase Make(std::mt19937& random, bool bmpOnly);
};

} // namespace soak
