#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace picstack {

// number * numerator / denominator through a 64-bit product, rounded to the nearest integer
// (halves away from zero); -1 when the denominator is 0 or the result does not fit.
int MulDiv(int number, int numerator, int denominator);

// The size a picture of the stack is shown at: landscape pictures 800 wide, portrait and square
// ones 500 high, the other side in proportion; small pictures are enlarged.
QSize StackTargetSize(QSize frame);

// One file made ready for the stack: frame 0 in premultiplied BGRA at its target size in device
// pixels (the target size times the panel's device pixel ratio, which the image carries), or, if
// the file could not be read, the reason.
struct TStackPicture {
    QString path;
    QImage image;
    std::string error;
};

// Decodes and scales the files on all cores at once for a panel of device pixel ratio `ratio`, so
// that they are drawn pixel for pixel; the result keeps the order of paths.
std::vector<TStackPicture> DecodeStackPictures(const QStringList& paths, qreal ratio = 1);

} // namespace picstack
