#pragma once

#include "barcode.h"

#include <QImage>
#include <QList>

class QVideoFrame;

namespace camera {

// The brightness of a frame as an 8-bit grey image, the way it would be seen (mirrored
// frames turned back); null when the frame cannot be read. Safe on any thread.
QImage lumaOf(const QVideoFrame &frame);

// The QR codes of a grey image, in the order zbar finds them. Safe on any thread.
QList<Barcode> readQrCodes(const QImage &gray);

// Both steps: what the scanner does with each frame it decodes.
QList<Barcode> readQrCodes(const QVideoFrame &frame);

} // namespace camera
