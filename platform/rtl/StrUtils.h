#pragma once

#include <string>
#include <string_view>

namespace rtl {

// The UTF-16 code units of text in reverse order; a surrogate pair comes out with its halves swapped.
std::u16string ReverseString(std::u16string_view text);
// The same, into a string whose storage is reused from call to call.
void ReverseString(std::u16string_view text, std::u16string& reversed);

// Case mappings of the 26 ASCII letters only, whatever the locale.
std::u16string UpperCase(std::u16string_view text);
std::u16string LowerCase(std::u16string_view text);

// UTF-8 <-> UTF-16. Lone surrogates (which ReverseString can make) travel as their own three-byte
// sequences, so that every UTF-16 string survives the round trip unchanged.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view bytes);
// The UTF-8 of text appended to out, which grows once, by exactly that length.
void AppendAsUtf8(std::string& out, std::u16string_view text);

} // namespace rtl
