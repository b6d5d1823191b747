#pragma once

#include "platform/rtl/Callable.h"
#include "platform/rtl/Stream.h"

#include <memory>
#include <string>
#include <string_view>

namespace service {

// Told of every word with its reversal; setting AStop keeps this word and the rest of the text as
// they are.
using TTransformingWordCallback
    = rtl::TCallable<void(std::u16string_view AWord, std::u16string_view AReversed, bool& AStop)>;

// Returns the text that replaces AWord; setting AStop instead keeps this word and the rest of the
// text as they are.
using TWordTransformFunc = rtl::TCallable<std::u16string(std::u16string_view AWord, bool& AStop)>;

// Copies the 8-bit text of AStream, from its position to its end, into a new stream at position 0,
// replacing every word and every one-byte token other than ! , - . : ; ? with what AFunc returns.
// Blanks and the seven marks are copied unchanged. On any failure nothing is returned.
std::unique_ptr<rtl::TMemoryStream> TransformWordsInStream(
    rtl::TStream* AStream, const TWordTransformFunc& AFunc);

// TransformWordsInStream with every word reversed, each word reported to ACallBack first.
std::unique_ptr<rtl::TMemoryStream> ReverseWordsInStream(
    rtl::TStream* AStream, const TTransformingWordCallback& ACallBack);

} // namespace service
