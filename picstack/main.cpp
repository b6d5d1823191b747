// The picture stack: pictures of the current folder, moved, turned and scaled by touch, with
// inertia; the mouse stands in for a finger, and a double click plants a second, fixed finger.

#include "picstack/TForm21.h"
#include "platform/ui/TApplication.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace {

// All six floating-point exceptions masked, 64-bit precision, rounding to nearest: the drawing and
// the processors rely on infinities and NaNs passing quietly instead of trapping.
void MaskFloatingPointExceptions()
{
#if defined(__i386__) || defined(__x86_64__)
    fpu_control_t word = 0x133F;
    _FPU_SETCW(word);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    MaskFloatingPointExceptions();
    ui::TApplication Application(argc, argv);
    picstack::TForm21 Form21;
    try {
        // The stack is built with the windows; if that fails, the program reports why and ends.
        Form21.HandleNeeded();
    } catch (...) {
        Application.ShowCurrentException();
        return 1;
    }
    Form21.show();
    return Application.exec();
}
