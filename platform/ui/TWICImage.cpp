/*
 * Decodes a frame from a file; if that throws, the earlier image stays.
 */
#include "platform/ui/TWICImage.h"

#include "platform/ui/TImageDecoder.h"

namespace ui {

void TWICImage::LoadFromFile(const QString& fileName)
{
    FImage = TImageDecoder(fileName).DecodeFrame();
}

} // namespace ui
