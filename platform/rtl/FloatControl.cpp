/*
 * Reads and writes the x87 control word, which belongs to the calling thread, through the
 * fpu_control.h macros on x86 targets.
 */
#include "platform/rtl/FloatControl.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#define RTL_HAS_X87 1
#endif

namespace rtl {

void Set8087CW([[maybe_unused]] std::uint16_t controlWord)
{
#ifdef RTL_HAS_X87
    fpu_control_t word = controlWord;
    _FPU_SETCW(word);
#endif
}

std::uint16_t Get8087CW()
{
#ifdef RTL_HAS_X87
    fpu_control_t word;
    _FPU_GETCW(word);
    return static_cast<std::uint16_t>(word);
#else
    return 0;
#endif
}

} // namespace rtl
