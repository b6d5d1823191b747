#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace net {

// UTF-8 as the servers check it, in one place: request paths and bodies, and every error text.
class TUtf8 {
public:
    // Whether lone surrogates (ED A0 80 to ED BF BF) count: the system keeps a lone UTF-16 half so,
    // but they are not UTF-8 that any other program reads.
    enum class TSurrogates { Allowed, Refused };

    // The length of the well-formed sequence that starts at bytes[at], or 0: overlong forms, code
    // points beyond U+10FFFF and sequences cut short are not well formed.
    static std::size_t SequenceLength(std::string_view bytes, std::size_t at, TSurrogates surrogates);

    static bool IsValid(std::string_view bytes, TSurrogates surrogates);

    // The text itself when it is valid UTF-8 (lone surrogates refused); otherwise every byte that is
    // not part of a well-formed sequence becomes "\xHH", so that an error message may quote anything.
    static std::string Escaped(std::string_view bytes);
};

} // namespace net
