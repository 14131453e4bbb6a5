/*
 * Draws QR codes into synthetic camera pictures, converts them to the pixel layouts cameras
 * deliver and checks what the reader finds. scene() paints the picture, blurred() may soften it
 * and frameOf() turns it into a QVideoFrame for readQrCodes(). The last test hands such frames to
 * LatestFrameDecoder, which reads one at a time and answers by signal, so it needs a running event
 * loop.
 */
#include "platform/camera/latest_frame_decoder.h"
#include "platform/camera/qr_frame_reader.h"

#include "core/qr/qr_matrix.h"
#include "features/auth/domain/invitation/invitation_qr_payload.h"
#include "tests/support/wait_limit.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using camera::Barcode;
using Format = QVideoFrameFormat::PixelFormat;

const QString invitation = auth::buildRestaurantInviteQrPayload(
    QStringLiteral("admin-uid-1"), QStringLiteral("ZLT-AB12CD34"), QStringLiteral("resto-1"),
    QStringLiteral("Crêperie L'Été"));
const QString otherInvitation = auth::buildRestaurantInviteQrPayload(
    QStringLiteral("admin-uid-2"), QStringLiteral("ZLT-XY98ZW76"), QStringLiteral("resto-2"), QStringLiteral("Le Port"));

// One code in a camera picture: its text, its side in pixels, its centre, its turn.
struct Placement {
    QString text;
    int side;
    QPointF centre;
    double degrees = 0;
};

// A 1280 x 720 camera picture of a grey table with the codes on it; the aiming frame of
// the page is the 260 x 260 square in the middle.
QImage scene(const QList<Placement> &codes)
{
    QImage picture(1280, 720, QImage::Format_RGB32);
    picture.fill(QColor(0x8A, 0x8F, 0x98));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Placement &code : codes) {
        const QImage drawn = qr::QrMatrix::encode(code.text).render(code.side, code.side / 12);
        // Saved and restored around each code, so that the shift and turn of one do not carry over
        // to the next.
        painter.save();
        painter.translate(code.centre);
        painter.rotate(code.degrees);
        // The origin now lies at the code's centre, so drawing from minus half the side makes it
        // turn about that centre. A side of 220 at (640, 360) covers x from 530 to 750 and y from
        // 250 to 470.
        painter.drawImage(QPointF(-code.side / 2.0, -code.side / 2.0), drawn);
        painter.restore();
    }
    return picture;
}

// Out of focus: a quarter of the resolution, smoothed back up.
QImage blurred(const QImage &picture)
{
    return picture.scaled(picture.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The picture as a camera would deliver it, in the given layout (BT.601 luma for YUV).
QVideoFrame frameOf(const QImage &picture, Format format, bool mirrored = false)
{
    // On a little-endian machine, ARGB32 pixels lie in memory as blue, green, red, alpha, which
    // lets the BGRA case copy whole rows.
    const QImage rgb = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrameFormat frameFormat(rgb.size(), format);
    frameFormat.setMirrored(mirrored);
    QVideoFrame frame(frameFormat);
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    const auto luma = [&](int x, int y) {
        const QRgb pixel = rgb.pixel(x, y);
        // Integer arithmetic in the limited video range: black gives 16, and white gives 16 +
        // 56228 / 256 = 235.
        return uchar(16 + (66 * qRed(pixel) + 129 * qGreen(pixel) + 25 * qBlue(pixel) + 128) / 256);
    };
    for (int y = 0; y < rgb.height(); ++y) {
        // Rows may be padded, so each one starts at a multiple of bytesPerLine and not of the
        // width.
        uchar *row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        if (format == Format::Format_BGRA8888) {
            std::memcpy(row, rgb.constScanLine(y), size_t(rgb.width()) * 4);
            continue;
        }
        for (int x = 0; x < rgb.width(); ++x) {
            // YUYV packs two pixels into four bytes, Y U Y V: luma goes to the even bytes and
            // neutral chroma, 128, to the odd ones. In the planar layouts the first plane holds
            // luma alone.
            if (format == Format::Format_YUYV) {
                row[2 * x] = luma(x, y);
                row[2 * x + 1] = 128;
            } else {
                row[x] = luma(x, y);
            }
        }
    }
    // Grey chroma in the other planes.
    for (int plane = 1; plane < frame.planeCount(); ++plane)
        std::memset(frame.bits(plane), 128, size_t(frame.mappedBytes(plane)));
    // Ends the write mapping, so that the reader can map the frame for itself.
    frame.unmap();
    return frame;
}

QStringList rawValues(const QList<Barcode> &barcodes)
{
    QStringList values;
    for (const Barcode &barcode : barcodes)
        values.append(barcode.rawValue.value_or(QStringLiteral("<none>")));
    return values;
}

struct FrameCase {
    const char *name;
    QImage picture;
    Format format;
    QStringList expected;
};

TEST(QrFrameReaderTest, ReadsTheInvitationWhereverTheCameraSeesIt)
{
    const QPointF centre(640, 360);
    // Position, size, angle, focus and pixel layout vary together. The extremes still fit the
    // picture: side 170 at (110, 110) covers 25 to 195, and side 700 leaves 10 pixels above and
    // below.
    const QList<FrameCase> cases = {
        {"in the aiming frame, at the dialog's size", scene({{invitation, 220, centre}}), Format::Format_BGRA8888,
         {invitation}},
        {"small, in a corner, outside the aiming frame", scene({{invitation, 170, {110, 110}}}),
         Format::Format_NV12, {invitation}},
        {"large, over the whole height", scene({{invitation, 700, centre}}), Format::Format_YUV420P, {invitation}},
        {"turned by 30 degrees", scene({{invitation, 300, centre, 30}}), Format::Format_BGRA8888, {invitation}},
        {"out of focus", blurred(scene({{invitation, 360, {900, 400}}})), Format::Format_YUYV, {invitation}},
        {"no code", scene({}), Format::Format_NV12, {}},
    };
    for (const FrameCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        const QList<Barcode> barcodes = camera::readQrCodes(frameOf(entry.picture, entry.format));
        EXPECT_EQ(rawValues(barcodes), entry.expected);
        for (const Barcode &barcode : barcodes)
            EXPECT_EQ(barcode.displayValue, barcode.rawValue);
    }
}

TEST(QrFrameReaderTest, ReadsEveryCodeOfAFrameAndTurnsMirroredFramesBack)
{
    const QImage twoCodes = scene({{invitation, 260, {320, 360}}, {otherInvitation, 260, {960, 360}}});
    // The order in which codes are found does not matter here, only that both are.
    EXPECT_THAT(rawValues(camera::readQrCodes(frameOf(twoCodes, Format::Format_BGRA8888))),
                testing::UnorderedElementsAre(invitation, otherInvitation));

    // A front camera's frame is flagged mirrored; a QR code read in a mirror is no QR code.
    const QImage seenInAMirror = scene({{invitation, 260, {640, 360}}}).mirrored(true, false);
    EXPECT_EQ(rawValues(camera::readQrCodes(frameOf(seenInAMirror, Format::Format_BGRA8888, true))),
              QStringList{invitation});
}

TEST(QrFrameReaderTest, DropsFramesThatArriveWhileOneIsBeingRead)
{
    camera::LatestFrameDecoder decoder;
    QSignalSpy decoded(&decoder, &camera::LatestFrameDecoder::decoded);
    // Both frames are built beforehand, so that the second is submitted right after the first,
    // while that one is still being read.
    const QVideoFrame first = frameOf(scene({{invitation, 220, {640, 360}}}), Format::Format_NV12);
    const QVideoFrame second = frameOf(scene({{otherInvitation, 220, {640, 360}}}), Format::Format_NV12);

    EXPECT_TRUE(decoder.submit(first));
    // The refused frame is not queued for later: only one capture arrives, and it holds the first
    // invitation.
    EXPECT_FALSE(decoder.submit(second));
    ASSERT_TRUE(decoded.wait(testsupport::kWaitLimitMs));
    EXPECT_FALSE(decoder.busy());
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(rawValues(decoded.at(0).at(0).value<camera::BarcodeCapture>().barcodes), QStringList{invitation});

    // Free again; a frame without a code is read but gives no capture.
    EXPECT_TRUE(decoder.submit(frameOf(scene({}), Format::Format_NV12)));
    // An empty frame sends no decoded signal to wait for, so the test polls busy() while events
    // are processed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !decoder.busy(); }));
    EXPECT_TRUE(decoder.submit(second));
    ASSERT_TRUE(decoded.wait(testsupport::kWaitLimitMs));
    // Two captures from three accepted frames: the empty one added none.
    EXPECT_EQ(decoded.size(), 2);
    EXPECT_EQ(rawValues(decoded.at(1).at(0).value<camera::BarcodeCapture>().barcodes), QStringList{otherInvitation});
}

} // namespace
