#pragma once

// The canvas's font: face, size in points and colour. The canvas reads it whenever it writes text.

#include "platform/ui/canvas/TColor.h"

#include <QString>

namespace ui {

class TFont {
public:
    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    int Size() const { return FSize; }
    void SetSize(int points) { FSize = points; }
    TColor Color() const { return FColor; }
    void SetColor(TColor color) { FColor = color; }

private:
    QString FName = QStringLiteral("Tahoma");
    int FSize = 8;
    TColor FColor = clWindowText;
};

} // namespace ui
