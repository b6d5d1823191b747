#pragma once

// Raw touch input records. A window registered for touch (see TouchWindow.h) receives one touch
// message per input frame; the message carries the number of records and a handle through which
// they are read with GetTouchInputInfo and released with CloseTouchInputHandle.

#include <cstdint>
#include <vector>

namespace touch {

inline constexpr std::uint32_t WM_TOUCH = 0x0240;

inline constexpr std::uint32_t TOUCHEVENTF_MOVE = 0x0001;
inline constexpr std::uint32_t TOUCHEVENTF_DOWN = 0x0002;
inline constexpr std::uint32_t TOUCHEVENTF_UP = 0x0004;
inline constexpr std::uint32_t TOUCHEVENTF_INRANGE = 0x0008;

// dwMask: which of the optional fields hold values.
inline constexpr std::uint32_t TOUCHINPUTMASKF_CONTACTAREA = 0x0004;

// One contact in one input frame. x and y are screen positions in hundredths of a physical pixel;
// dwID names one finger from its down to its up; dwTime is in milliseconds. The layout is fixed at
// 40 bytes so that records can be copied and compared as plain memory.
struct TOUCHINPUT {
    std::int32_t x;
    std::int32_t y;
    std::uint32_t hSource;
    std::uint32_t dwID;
    std::uint32_t dwFlags;
    std::uint32_t dwMask;
    std::uint32_t dwTime;
    std::uint32_t dwExtraInfo;
    std::uint32_t cxContact;
    std::uint32_t cyContact;
};
static_assert(sizeof(TOUCHINPUT) == 40);

// Handle to the records of one touch message; 0 is never a valid handle.
enum class HTOUCHINPUT : std::uint32_t { None = 0 };

// Keeps the records until CloseTouchInputHandle; used by whatever delivers touch messages.
HTOUCHINPUT CreateTouchInputHandle(std::vector<TOUCHINPUT> inputs);

// Copies min(count, available) records into inputs. cbSize must be sizeof(TOUCHINPUT). Returns
// false, copying nothing, for an unknown or closed handle or a wrong record size.
bool GetTouchInputInfo(HTOUCHINPUT handle, unsigned count, TOUCHINPUT* inputs, int cbSize);

// Releases the records; false if the handle is not open.
bool CloseTouchInputHandle(HTOUCHINPUT handle);

bool IsTouchInputHandleOpen(HTOUCHINPUT handle);

} // namespace touch
