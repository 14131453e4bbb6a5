/*
 * Drives the invitation scanner's model over a fake camera. The fixture puts the fake factory into
 * the container, and the model obtains its scanner from there once it has a scope. The tests then
 * report the first frame, wait through the event loop until the camera has started, and feed
 * captures or failures into the same scanner object. Results are read from the model's flags, its
 * error texts and its accepted-code signal.
 */
#include "features/auth/presentation/join_restaurant_qr_scanner_model.h"

#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/domain/invitation/invitation_qr_payload.h"
#include "platform/camera/barcode_scanner_provider.h"
#include "platform/camera/fake_barcode_scanner.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using auth::JoinRestaurantQrScannerModel;
using camera::Barcode;
using camera::BarcodeCapture;

// Wraps the code in the full QR payload with the other three fields fixed, so rows built with it
// differ by their code alone.
QString invitation(const QString &code)
{
    return auth::buildRestaurantInviteQrPayload(QStringLiteral("admin-1"), code, QStringLiteral("resto-1"),
                                                QStringLiteral("Le Port"));
}

Barcode raw(const QString &text)
{
    return Barcode{.rawValue = text, .displayValue = text};
}

// The page's model over the fake camera, drawn once.
class ScannerPageTest : public testing::Test {
protected:
    // The override has to be in place before setScope, because that call makes the model ask the
    // factory for its scanner, which lastScanner then returns.
    void SetUp() override
    {
        container.overrideWithValue(camera::barcodeScannerFactoryProvider,
                                    std::shared_ptr<camera::BarcodeScannerFactory>(factory));
        model = std::make_unique<JoinRestaurantQrScannerModel>();
        model->setScope(&scope);
        scanner = factory->lastScanner();
        ASSERT_TRUE(scanner);
    }

    // Shared with the container, so the test can still ask the factory what it was told to create.
    std::shared_ptr<camera::FakeBarcodeScannerFactory> factory = std::make_shared<camera::FakeBarcodeScannerFactory>();
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
    // Declared after the scope and the container, so it is destroyed before them.
    std::unique_ptr<JoinRestaurantQrScannerModel> model;
    std::shared_ptr<camera::FakeBarcodeScanner> scanner;
};

TEST_F(ScannerPageTest, StartsTheBackCameraAfterTheFirstFrameAndReleasesItWithThePage)
{
    EXPECT_EQ(factory->lastFacing(), camera::CameraFacing::back);
    EXPECT_TRUE(model->starting());
    EXPECT_EQ(scanner->startCount(), 0);

    model->firstFrameDrawn();
    // A repeated first frame must not start the camera twice: the start count below stays at 1.
    model->firstFrameDrawn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->starting(); }));
    EXPECT_EQ(scanner->startCount(), 1);
    EXPECT_TRUE(scanner->running());
    EXPECT_EQ(model->cameraError(), QString());

    // The fixture holds its own pointer to the scanner, so its released state can still be read
    // after the model is gone.
    model.reset();
    EXPECT_TRUE(scanner->released());
}

// One row: captures delivered in order, and the codes the model must announce for them. An empty
// accepted list means the page stays open.
struct CaptureCase {
    const char *name;
    QList<BarcodeCapture> captures;
    QStringList accepted;
};

// Codes come out trimmed and in capitals, whether they arrive in a payload or bare: " zlt-shown123
// " gives ZLT-SHOWN123. The display value counts when the raw value is absent; a raw value that is
// present but empty still wins, so ZLT-HIDDEN12 is not accepted.
TEST_F(ScannerPageTest, ClosesOnceWithTheFirstInvitationCodeOfTheCaptures)
{
    const QList<CaptureCase> cases = {
        {"a code that is no invitation keeps the page open",
         {{{raw(QStringLiteral("https://example.fr/menu")), raw(QStringLiteral("ABCDEFGH"))}}},
         {}},
        {"two invitations in one capture: the first one",
         {{{raw(QStringLiteral("hello")), raw(invitation(QStringLiteral("zlt-first111"))),
            raw(invitation(QStringLiteral("ZLT-SECOND22")))}}},
         {QStringLiteral("ZLT-FIRST111")}},
        {"captures after the accepted one are ignored",
         {{{raw(QStringLiteral("ZLT-ONCE1111"))}}, {{raw(QStringLiteral("ZLT-TWICE222"))}}},
         {QStringLiteral("ZLT-ONCE1111")}},
        {"the display value stands in for a missing raw value",
         {{{Barcode{}, Barcode{.rawValue = std::nullopt, .displayValue = QStringLiteral(" zlt-shown123 ")}}}},
         {QStringLiteral("ZLT-SHOWN123")}},
        {"the raw value wins over the display value",
         {{{Barcode{.rawValue = QStringLiteral("menu du jour"), .displayValue = QStringLiteral("ZLT-HIDDEN12")}}},
          {{Barcode{.rawValue = QString(), .displayValue = QStringLiteral("ZLT-HIDDEN12")}}}},
         {}},
        {"no value at all reads as an empty text", {{{Barcode{}}}, {{}}}, {}},
    };
    for (const CaptureCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Called again by hand so that each row gets a new model and scanner; otherwise a code
        // accepted in one row would make the model ignore the next row's captures.
        SetUp();
        model->firstFrameDrawn();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scanner->running(); }));
        // The spy records only what is emitted after it is connected, so it has to exist before
        // the first delivery.
        QSignalSpy accepted(model.get(), &JoinRestaurantQrScannerModel::inviteCodeAccepted);
        for (const BarcodeCapture &capture : entry.captures)
            scanner->deliver(capture);
        QStringList codes;
        for (const auto &arguments : accepted)
            codes.append(arguments.at(0).toString());
        // Read without waiting: deliver must reach the model before it returns.
        EXPECT_EQ(codes, entry.accepted);
        EXPECT_EQ(model->handled(), !entry.accepted.isEmpty());
        EXPECT_EQ(model->cameraError(), QString());
    }
}

TEST_F(ScannerPageTest, ACameraErrorShowsItsNameAndRelaunchStartsTheCameraAgain)
{
    // Set before the first frame, since that is what triggers the start.
    scanner->setStartFailure(QStringLiteral("permissionDenied"));
    QSignalSpy errorChanges(model.get(), &JoinRestaurantQrScannerModel::cameraErrorChanged);
    model->firstFrameDrawn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->starting(); }));
    EXPECT_EQ(model->cameraError(), QStringLiteral("permissionDenied"));
    EXPECT_EQ(model->cameraErrorText(), QStringLiteral("Camera indisponible : l acces a la camera est refuse sur cet appareil."));
    EXPECT_FALSE(errorChanges.isEmpty());

    // An empty name clears the failure, so the next start succeeds.
    scanner->setStartFailure(QString());
    model->relaunchCamera();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->starting(); }));
    // The refused start counts too, and relaunching needs no new first frame.
    EXPECT_EQ(scanner->startCount(), 2);
    EXPECT_EQ(model->cameraError(), QString());

    // A camera that fails while it runs shows the error view too.
    scanner->fail(QStringLiteral("cameraFailed"));
    // This text differs from the refused-permission one, and it must be there as soon as fail
    // returns.
    EXPECT_EQ(model->cameraErrorText(), QStringLiteral("Camera indisponible : la camera n a pas pu demarrer."));
    model->relaunchCamera();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->starting(); }));
    EXPECT_EQ(scanner->startCount(), 3);
    EXPECT_TRUE(scanner->running());
}

} // namespace
