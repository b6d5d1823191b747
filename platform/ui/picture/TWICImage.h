#pragma once

#include <QImage>
#include <QString>

namespace ui {

// A picture decoded from a file (JPEG, PNG, BMP, GIF, ...), in premultiplied 32-bit BGRA. Assigning
// it to a bitmap is taking a copy of Image().
class TWICImage {
public:
    // Raises rtl::EReadError, naming the file and the reason, when the file cannot be opened or
    // decoded.
    void LoadFromFile(const QString& fileName);

    const QImage& Image() const { return FImage; }

private:
    QImage FImage;
};

} // namespace ui
