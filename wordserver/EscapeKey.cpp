#include "wordserver/EscapeKey.h"

namespace wordserver {

namespace {
constexpr char Esc = '\x1b';
}

bool IsEscapeKeyDown(std::string_view input)
{
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] != Esc)
            continue;
        if (i + 1 == input.size() || input[i + 1] == Esc)
            return true;
        auto introducer = input[i + 1];
        i += 2;
        if (introducer == '[') // CSI: parameter and intermediate bytes, then one final byte
            while (i < input.size() && input[i] >= 0x20 && input[i] <= 0x3F)
                ++i;
        else if (introducer != 'O') // Alt+key: the key was the byte after ESC
            --i;
        // i is now on the sequence's last byte, which the loop steps over.
    }
    return false;
}

} // namespace wordserver
