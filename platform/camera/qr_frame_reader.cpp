/*
 * Turns a video frame or image into 8-bit gray and has zbar look for QR codes in it. A frame goes
 * through lumaOf, which takes brightness straight from the mapped memory where the pixel format
 * allows and otherwise lets Qt convert it. The gray rows are then packed for zbar, and barcodeOf
 * turns the bytes of each symbol found into text. No state is kept between calls.
 */
#include "qr_frame_reader.h"

#include <QStringDecoder>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <zbar.h>

#include <memory>

namespace camera {

namespace {

using Format = QVideoFrameFormat::PixelFormat;

// In these formats plane 0 holds one brightness byte per pixel, so it serves as a gray image as it
// is and the colour planes are ignored.
bool startsWithEightBitLumaPlane(Format format)
{
    switch (format) {
    case Format::Format_YUV420P:
    case Format::Format_YUV422P:
    case Format::Format_YV12:
    case Format::Format_NV12:
    case Format::Format_NV21:
    case Format::Format_IMC1:
    case Format::Format_IMC2:
    case Format::Format_IMC3:
    case Format::Format_IMC4:
    case Format::Format_Y8:
        return true;
    default:
        return false;
    }
}

bool startsWithSixteenBitLumaPlane(Format format)
{
    // These keep their significant bits at the top of each 16-bit sample.
    return format == Format::Format_Y16 || format == Format::Format_P010 || format == Format::Format_P016;
}

// Packed 4:2:2: two pixels in four bytes, luma at every other byte from `first`.
QImage lumaOfPacked(const QVideoFrame &frame, int first)
{
    QImage gray(frame.width(), frame.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height(); ++y) {
        const uchar *row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        uchar *out = gray.scanLine(y);
        // With UYVY (first = 1), pixel 3 is read from byte 2 * 3 + 1 = 7; with YUYV (first = 0),
        // from byte 6.
        for (int x = 0; x < frame.width(); ++x)
            out[x] = row[2 * x + first];
    }
    return gray;
}

// The frame must be mapped for reading. The result owns its pixels, so it stays valid after unmap;
// a null image means that the format has no direct route.
QImage lumaOfMapped(const QVideoFrame &frame)
{
    const Format format = frame.pixelFormat();
    const int width = frame.width();
    const int height = frame.height();
    // This QImage only wraps the frame's memory; copy() detaches it. The conversions further down
    // allocate anew and need no copy.
    if (startsWithEightBitLumaPlane(format))
        return QImage(frame.bits(0), width, height, frame.bytesPerLine(0), QImage::Format_Grayscale8).copy();
    if (startsWithSixteenBitLumaPlane(format))
        return QImage(frame.bits(0), width, height, frame.bytesPerLine(0), QImage::Format_Grayscale16)
            .convertToFormat(QImage::Format_Grayscale8);
    if (format == Format::Format_YUYV)
        return lumaOfPacked(frame, 0);
    if (format == Format::Format_UYVY)
        return lumaOfPacked(frame, 1);
    const QImage::Format imageFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
    if (imageFormat != QImage::Format_Invalid)
        return QImage(frame.bits(0), width, height, frame.bytesPerLine(0), imageFormat)
            .convertToFormat(QImage::Format_Grayscale8);
    return {};
}

// zbar gives the bytes as encoded; the invitation is UTF-8, other codes may not be.
Barcode barcodeOf(const QByteArray &data)
{
    Barcode barcode;
    if (data.isEmpty())
        return barcode;
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. A lone byte E9, for example, is an error: rawValue stays absent and displayValue
    // becomes "é".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        barcode.rawValue = text;
    // Bytes that are not UTF-8 follow the QR default character set, ISO 8859-1.
    barcode.displayValue = barcode.rawValue ? text : QString::fromLatin1(data);
    return barcode;
}

// These deleters let unique_ptr release zbar's C objects on every way out of readQrCodes.
struct ZbarScannerDeleter {
    void operator()(zbar::zbar_image_scanner_t *scanner) const { zbar::zbar_image_scanner_destroy(scanner); }
};
struct ZbarImageDeleter {
    void operator()(zbar::zbar_image_t *image) const { zbar::zbar_image_destroy(image); }
};

} // namespace

QImage lumaOf(const QVideoFrame &source)
{
    // A copy of the handle, because map() is not const.
    QVideoFrame frame(source);
    if (!frame.isValid())
        return {};
    QImage gray;
    if (frame.map(QVideoFrame::ReadOnly)) {
        gray = lumaOfMapped(frame);
        frame.unmap();
    }
    // Compressed or GPU-only frames: Qt's own conversion.
    if (gray.isNull())
        gray = frame.toImage().convertToFormat(QImage::Format_Grayscale8);
    if (!gray.isNull() && frame.surfaceFormat().isMirrored())
        gray = gray.mirrored(true, false);
    return gray;
}

// Gives an empty list for a null image, for a failed scan and when no code is found.
QList<Barcode> readQrCodes(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull())
        return {};
    // zbar expects rows without gaps, while QImage pads each to a multiple of four bytes: a row 6
    // pixels wide takes 8 bytes there, of which 6 are appended.
    QByteArray pixels;
    pixels.reserve(qsizetype(gray.width()) * gray.height());
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());

    std::unique_ptr<zbar::zbar_image_scanner_t, ZbarScannerDeleter> scanner(zbar::zbar_image_scanner_create());
    // Everything is switched off first, then QR alone switched on; in the other order QR would be
    // off as well.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // Asks for the bytes as they stand in the code, leaving the choice of character set to
    // barcodeOf.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    std::unique_ptr<zbar::zbar_image_t, ZbarImageDeleter> frame(zbar::zbar_image_create());
    zbar::zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(frame.get(), unsigned(gray.width()), unsigned(gray.height()));
    // Without a cleanup handler zbar does not free the buffer; pixels keeps it and must outlive
    // the scan.
    zbar::zbar_image_set_data(frame.get(), pixels.constData(), unsigned(pixels.size()), nullptr);

    QList<Barcode> barcodes;
    if (zbar::zbar_scan_image(scanner.get(), frame.get()) <= 0)
        return barcodes;
    for (const zbar::zbar_symbol_t *symbol = zbar::zbar_image_first_symbol(frame.get()); symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        // The symbols belong to the zbar image, so their bytes are copied out. The explicit length
        // keeps zero bytes inside the data.
        barcodes.append(barcodeOf(
            QByteArray(zbar::zbar_symbol_get_data(symbol), qsizetype(zbar::zbar_symbol_get_data_length(symbol)))));
    }
    return barcodes;
}

QList<Barcode> readQrCodes(const QVideoFrame &frame)
{
    return readQrCodes(lumaOf(frame));
}

} // namespace camera
