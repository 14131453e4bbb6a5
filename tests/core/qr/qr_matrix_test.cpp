/*
 * Encodes texts as QR codes and checks them from two sides: the rendered image is read back with
 * zbar, and the matrix is queried directly for version, width and single modules. The decode
 * helper turns an image into zbar's raw grey format, scans it and gives the text or nothing. It
 * keeps no state between calls, so the tests can run in any order. The last test covers the error
 * path, where encode throws instead of giving a matrix.
 */
#include "core/qr/qr_matrix.h"

#include "features/auth/domain/invitation/invitation_qr_payload.h"

#include <zbar.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace zbar;

enum class Reading { bytes, charsetAware };

// Reads the one QR code of the image back with zbar; nothing when none is found. Bytes
// are the data as encoded; charsetAware lets zbar turn them into text as a phone would.
std::optional<QString> decode(const QImage &image, Reading reading = Reading::bytes)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // QImage pads its scan lines to a multiple of four bytes, while zbar expects width times
    // height bytes without gaps. Copying row by row drops the padding; one copy of the whole
    // buffer would shear images whose width is not a multiple of four.
    QByteArray pixels;
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());

    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    // The order matters: first every symbology is switched off, then QR alone is switched on
    // again, so no barcode type can match by chance.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    if (reading == Reading::bytes)
        zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t *frame = zbar_image_create();
    zbar_image_set_format(frame, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame, unsigned(gray.width()), unsigned(gray.height()));
    // The null cleanup handler leaves the pixels owned by the QByteArray, which must therefore
    // stay alive and unchanged until the scan is over.
    zbar_image_set_data(frame, pixels.constData(), unsigned(pixels.size()), nullptr);

    std::optional<QString> text;
    if (zbar_scan_image(scanner, frame) > 0) {
        const zbar_symbol_t *symbol = zbar_image_first_symbol(frame);
        // The symbol belongs to the frame, so its text is copied into the QString before the frame
        // is destroyed below.
        text = QString::fromUtf8(zbar_symbol_get_data(symbol), int(zbar_symbol_get_data_length(symbol)));
    }
    zbar_image_destroy(frame);
    zbar_image_scanner_destroy(scanner);
    return text;
}

struct RoundTrip {
    const char *name;
    QString text;
    int size;
    int margin;
};

TEST(QrMatrixTest, RenderedCodesDecodeBackToTheirText)
{
    const QList<RoundTrip> cases = {
        {"invitation at the dialog's size",
         auth::buildRestaurantInviteQrPayload(QStringLiteral("admin-uid-1"), QStringLiteral("zlt-ab12cd34"),
                                              QStringLiteral("resto-1"), QStringLiteral("Crêperie L'Été à Noël")),
         220, 10},
        {"short text", QStringLiteral("ZLT-AB12CD34"), 220, 10},
        {"long text", QString(900, QLatin1Char('x')) + QStringLiteral("é"), 900, 20},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const QImage image = qr::QrMatrix::encode(entry.text).render(entry.size, entry.margin);
        EXPECT_EQ(image.size(), QSize(entry.size, entry.size));
        EXPECT_EQ(decode(image), std::optional<QString>(entry.text));
    }
}

TEST(QrMatrixTest, AReaderThatPicksTheCharacterSetItselfReadsAccentsRight)
{
    const QString payload = auth::buildRestaurantInviteQrPayload(
        QStringLiteral("admin-uid-1"), QStringLiteral("ZLT-AB12CD34"), QStringLiteral("resto-1"),
        QStringLiteral("Crêperie Été"));
    EXPECT_EQ(decode(qr::QrMatrix::encode(payload).render(220, 10), Reading::charsetAware),
              std::optional<QString>(payload));
}

TEST(QrMatrixTest, TakesTheSmallestVersionThatHoldsTheBytes)
{
    // Version 1 at level L holds 17 bytes in 8-bit mode; "é" takes two bytes.
    EXPECT_EQ(qr::QrMatrix::encode(QString(17, QLatin1Char('a'))).version(), 1);
    EXPECT_EQ(qr::QrMatrix::encode(QString(18, QLatin1Char('a'))).version(), 2);
    EXPECT_EQ(qr::QrMatrix::encode(QString(16, QLatin1Char('a')) + QStringLiteral("é")).version(), 2);
    EXPECT_EQ(qr::QrMatrix::encode(QStringLiteral("a")).width(), 21);
}

TEST(QrMatrixTest, DrawsBlackModulesInsideAWhiteMargin)
{
    const auto matrix = qr::QrMatrix::encode(QStringLiteral("ZLT-AB12CD34"));
    const QImage image = matrix.render(220, 10);
    // The image leaves 220 - 2 * 10 = 200 pixels for the modules. At 21 modules each is about 9.52
    // pixels wide, so the samples below fall on pixel 14, inside module 0, and pixel 24, inside
    // module 1.
    const double module = 200.0 / matrix.width();
    for (int i = 0; i < 220; ++i) {
        for (const QPoint point : {QPoint(i, 0), QPoint(i, 9), QPoint(0, i), QPoint(219, i), QPoint(i, 219)})
            ASSERT_EQ(image.pixel(point), qRgb(255, 255, 255)) << point.x() << "," << point.y();
    }
    // The finder pattern's dark corner and the light ring inside it.
    EXPECT_TRUE(matrix.isDark(0, 0));
    EXPECT_FALSE(matrix.isDark(1, 1));
    EXPECT_EQ(image.pixel(int(10 + module / 2), int(10 + module / 2)), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(int(10 + 1.5 * module), int(10 + 1.5 * module)), qRgb(255, 255, 255));
}

TEST(QrMatrixTest, RefusesTextsItCannotEncode)
{
    const QList<std::pair<QString, QString>> cases = {
        {QString(), QStringLiteral("Texte vide: aucun QR code a generer.")},
        {QString(3000, QLatin1Char('x')), QStringLiteral("Texte trop long pour un QR code.")},
    };
    for (const auto &[text, message] : cases) {
        try {
            qr::QrMatrix::encode(text);
            // Reached only when encode returns normally; without it a missing exception would let
            // the case pass.
            ADD_FAILURE() << "no error for a text of " << text.size() << " characters";
        } catch (const qr::QrEncodeError &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), message);
        }
    }
}

} // namespace
