/*
 * Encodes a text into a square grid of modules with libqrencode and draws that grid with QPainter.
 * Encoding copies the library's result into the object's own list, so no library memory is kept
 * after the call. Rendering to an image only prepares the canvas and leaves the drawing to paint,
 * which also serves other painters.
 */
#include "qr_matrix.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace qr {

namespace {

constexpr unsigned utf8Eci = 26;

QString encodeFailure(int error)
{
    switch (error) {
    case ERANGE:
        return QStringLiteral("Texte trop long pour un QR code.");
    case ENOMEM:
        return QStringLiteral("Memoire insuffisante pour generer le QR code.");
    default:
        return QStringLiteral("Texte invalide pour un QR code.");
    }
}

} // namespace

QrMatrix QrMatrix::encode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        throw QrEncodeError(QStringLiteral("Texte vide: aucun QR code a generer.").toStdString());
    // Cleared so that a value left by an earlier call cannot choose the error message.
    errno = 0;
    // Version 0 lets the encoder take the smallest version that holds the data.
    const std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(0, QR_ECLEVEL_L), &QRinput_free);
    if (!input)
        throw QrEncodeError(encodeFailure(errno).toStdString());
    // Byte mode means Latin-1 to a reader unless told otherwise: accented names would come out
    // garbled, so a text beyond ASCII announces UTF-8 (ECI 26).
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if ((!ascii && QRinput_appendECIheader(input.get(), utf8Eci) != 0)
        || QRinput_append(input.get(), QR_MODE_8, int(bytes.size()),
                          reinterpret_cast<const unsigned char *>(bytes.constData()))
               != 0)
        throw QrEncodeError(encodeFailure(errno).toStdString());
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeInput(input.get()), &QRcode_free);
    if (!code)
        throw QrEncodeError(encodeFailure(errno).toStdString());
    // Stored row by row, the order isDark() relies on: a version 1 code has 21 modules per side,
    // so 441 entries.
    QList<bool> modules(qsizetype(code->width) * code->width);
    // The lowest bit of each byte is the colour, 1 for dark; the other bits describe the module's
    // role and are dropped.
    for (qsizetype i = 0; i < modules.size(); ++i)
        modules[i] = (code->data[i] & 1) != 0;
    return QrMatrix(code->version, code->width, std::move(modules));
}

QImage QrMatrix::render(int size, int margin) const
{
    // The pixels start uninitialized; paint() fills the whole bounds with white first.
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, size, size), margin);
    return image;
}

void QrMatrix::paint(QPainter &painter, const QRectF &bounds, double margin) const
{
    painter.save();
    // Modules may have fractional edges, and smoothing would leave grey seams between neighbours.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(bounds, Qt::white);
    const QRectF area = bounds.adjusted(margin, margin, -margin, -margin);
    // A margin that takes up all the room leaves just the white background.
    if (area.width() > 0 && area.height() > 0 && m_width > 0) {
        // The shorter side decides, which keeps modules square: 230 pixels with a margin of 10 and
        // 21 modules give 210 / 21 = 10 pixels each.
        const double side = std::min(area.width(), area.height()) / m_width;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (int y = 0; y < m_width; ++y) {
            for (int x = 0; x < m_width; ++x) {
                if (isDark(x, y))
                    painter.drawRect(QRectF(area.left() + x * side, area.top() + y * side, side, side));
            }
        }
    }
    painter.restore();
}

} // namespace qr
