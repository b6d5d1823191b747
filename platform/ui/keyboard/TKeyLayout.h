#pragma once

// The keys of the on-screen keyboard's "Standard" layout for one keyboard layout: five rows of
// keys, each with the character it types plain and shifted, and its width in key units. Arrange
// turns the rows into key rectangles for a given keyboard size, each row stretched to the width.

#include "platform/ui/keyboard/KeyboardLayout.h"

#include <QChar>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace ui {

enum class TKeyKind { Character, Backspace, Tab, Enter, Shift, CapsLock, Space, Gap };

struct TKey {
    TKeyKind Kind = TKeyKind::Gap;
    QChar Normal;
    QChar Shifted;
    double Width = 1;
};

struct TKeyCap {
    TKey Key;
    QRectF Rect;
};

class TKeyLayout {
public:
    // The standard keys of a layout: en-US QWERTY, fr-FR AZERTY or de-DE QWERTZ; en-US for any other.
    static TKeyLayout Standard(HKL layout);

    const std::vector<std::vector<TKey>>& Rows() const { return FRows; }

    // The keys laid out over size, with gap pixels around every key; gaps are not returned.
    std::vector<TKeyCap> Arrange(QSizeF size, double gap) const;

    // What a key shows on its cap, given the shift state.
    static QString Caption(const TKey& key, bool shifted);

private:
    std::vector<std::vector<TKey>> FRows;
};

} // namespace ui
