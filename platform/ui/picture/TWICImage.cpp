/*
 * Replaces the held picture with one decoded from a file, or keeps the old one when decoding
 * throws.
 */
#include "platform/ui/picture/TWICImage.h"

#include "platform/ui/imaging/TImageDecoder.h"

namespace ui {

void TWICImage::LoadFromFile(const QString& fileName)
{
    FImage = TImageDecoder(fileName).DecodeFrame();
}

} // namespace ui
