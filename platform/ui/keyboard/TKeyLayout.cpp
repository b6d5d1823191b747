/*
 * Builds the keys of a layout from tables of characters and places them by proportion. Standard
 * picks a table, turns its strings into keys one unit wide and adds the special keys around them.
 * Arrange then scales each row's units to the width it is given, so a key's width counts only
 * relative to the others in its row. The rows stay as Standard filled them, and Arrange can be
 * called again for each new size.
 */
#include "platform/ui/keyboard/TKeyLayout.h"

#include <numeric>

namespace ui {

namespace {

// The four character rows of a layout, plain and shifted, character for character.
struct TCharacterRows {
    const char16_t* Normal[4];
    const char16_t* Shifted[4];
};

constexpr TCharacterRows EnglishUS {
    { u"`1234567890-=", u"qwertyuiop[]\\", u"asdfghjkl;'", u"zxcvbnm,./" },
    { u"~!@#$%^&*()_+", u"QWERTYUIOP{}|", u"ASDFGHJKL:\"", u"ZXCVBNM<>?" },
};

constexpr TCharacterRows FrenchFR {
    { u"²&é\"'(-è_çà)=", u"azertyuiop^$", u"qsdfghjklmù*", u"<wxcvbn,;:!" },
    { u"²1234567890°+", u"AZERTYUIOP¨£", u"QSDFGHJKLM%µ", u">WXCVBN?./§" },
};

constexpr TCharacterRows GermanDE {
    { u"^1234567890ß´", u"qwertzuiopü+", u"asdfghjklöä#", u"<yxcvbnm,.-" },
    { u"°!\"§$%&/()=?`", u"QWERTZUIOPÜ*", u"ASDFGHJKLÖÄ'", u">YXCVBNM;:_" },
};

const TCharacterRows& CharacterRowsOf(HKL layout)
{
    switch (layout) {
    case HKL_FR_FR:
        return FrenchFR;
    case HKL_DE_DE:
        return GermanDE;
    default:
        return EnglishUS;
    }
}

// Pairs the two strings by position and stops at the end of the shorter one, so a character
// without a partner makes no key.
std::vector<TKey> CharacterKeys(const char16_t* normal, const char16_t* shifted)
{
    std::vector<TKey> keys;
    for (; *normal && *shifted; ++normal, ++shifted)
        keys.push_back({ TKeyKind::Character, QChar(*normal), QChar(*shifted), 1 });
    return keys;
}

TKey Special(TKeyKind kind, double width)
{
    return { kind, QChar(), QChar(), width };
}

} // namespace

TKeyLayout TKeyLayout::Standard(HKL layout)
{
    const TCharacterRows& chars = CharacterRowsOf(layout);
    TKeyLayout result;
    auto& rows = result.FRows;
    rows.resize(5);

    rows[0] = CharacterKeys(chars.Normal[0], chars.Shifted[0]);
    rows[0].push_back(Special(TKeyKind::Backspace, 2));

    rows[1].push_back(Special(TKeyKind::Tab, 1.5));
    for (auto& key : CharacterKeys(chars.Normal[1], chars.Shifted[1]))
        rows[1].push_back(key);

    rows[2].push_back(Special(TKeyKind::CapsLock, 1.75));
    for (auto& key : CharacterKeys(chars.Normal[2], chars.Shifted[2]))
        rows[2].push_back(key);
    rows[2].push_back(Special(TKeyKind::Enter, 2.25));

    rows[3].push_back(Special(TKeyKind::Shift, 2.25));
    for (auto& key : CharacterKeys(chars.Normal[3], chars.Shifted[3]))
        rows[3].push_back(key);
    rows[3].push_back(Special(TKeyKind::Shift, 2.25));

    // The two gaps take up room without becoming keys: 3.5 + 8 + 3.5 = 15 units, with the space
    // bar in the middle.
    rows[4] = { Special(TKeyKind::Gap, 3.5), Special(TKeyKind::Space, 8), Special(TKeyKind::Gap, 3.5) };
    return result;
}

std::vector<TKeyCap> TKeyLayout::Arrange(QSizeF size, double gap) const
{
    std::vector<TKeyCap> caps;
    double rowHeight = size.height() / FRows.size();
    for (std::size_t row = 0; row < FRows.size(); ++row) {
        const auto& keys = FRows[row];
        double units = std::accumulate(
            keys.begin(), keys.end(), 0.0, [](double sum, const TKey& key) { return sum + key.Width; });
        // At a width of 705 the first US row has 13 characters and a Backspace of 2, so 15 units
        // of 47 pixels; the second has 14.5 units, and its keys come out slightly wider.
        double unit = size.width() / units;
        double x = 0;
        for (const auto& key : keys) {
            QRectF cell(x, row * rowHeight, key.Width * unit, rowHeight);
            // Advances for a Gap too, which is what pushes the keys after it to the right.
            x += cell.width();
            // The gap comes off all four sides of the cell: with a gap of 2, neighbouring keys
            // stand 4 pixels apart and the outer ones 2 from the edge.
            if (key.Kind != TKeyKind::Gap)
                caps.push_back({ key, cell.adjusted(gap, gap, -gap, -gap) });
        }
    }
    return caps;
}

QString TKeyLayout::Caption(const TKey& key, bool shifted)
{
    switch (key.Kind) {
    case TKeyKind::Character:
        return shifted ? key.Shifted : key.Normal;
    case TKeyKind::Backspace:
        return QStringLiteral("Bksp");
    case TKeyKind::Tab:
        return QStringLiteral("Tab");
    case TKeyKind::Enter:
        return QStringLiteral("Enter");
    case TKeyKind::Shift:
        return QStringLiteral("Shift");
    case TKeyKind::CapsLock:
        return QStringLiteral("Caps");
    case TKeyKind::Space:
    case TKeyKind::Gap:
        break;
    }
    return {};
}

} // namespace ui
