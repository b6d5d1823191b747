#pragma once

#include <QImage>
#include <QString>

namespace ui {

// A picture decoded from a file by the imaging codecs (JPEG, PNG, BMP, GIF, ...). Assigning it to
// a bitmap is taking Image(), converted to the bitmap's pixel format.
class TWICImage {
public:
    // Throws EInvalidGraphic, naming the file and the decoder's reason, when the file cannot be
    // opened or decoded.
    void LoadFromFile(const QString& fileName);

    const QImage& Image() const { return FImage; }

private:
    QImage FImage;
};

} // namespace ui
