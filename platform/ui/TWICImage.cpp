#include "platform/ui/TWICImage.h"

#include "platform/ui/EInvalidGraphic.h"

#include <QImageReader>

namespace ui {

void TWICImage::LoadFromFile(const QString& fileName)
{
    QImageReader reader(fileName);
    QImage image;
    if (!reader.read(&image))
        throw EInvalidGraphic(
            QStringLiteral("Cannot load picture %1: %2").arg(fileName, reader.errorString()).toStdString());
    FImage = std::move(image);
}

} // namespace ui
