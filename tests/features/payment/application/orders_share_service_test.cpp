/*
 * Checks the text a table's bill is shared as: its subject, its body, and the VAT summary by rate.
 * A full ticket is compared with a golden file, while smaller sessions pin single rules with
 * figures worked out by hand. Setting ORVANEL_UPDATE_GOLDEN to 1 makes the golden test rewrite its
 * file instead of comparing.
 */
#include "features/payment/application/orders_share_service.h"
#include "support/build_paths.h"

#include "tests/features/orders/domain/order_fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace payment;
using orders::RoomOrderLine;
using orders::RoomTableState;

namespace {

// Both rates get the same value, so a line's VAT doesn't depend on whether the session is on site
// or takeaway.
RoomOrderLine line(const QString &id, const QString &name, qint64 quantity, double price, double vat)
{
    RoomOrderLine made;
    made.id = id;
    made.name = name;
    made.quantity = quantity;
    made.unitPrice = price;
    made.vatOnSite = vat;
    made.vatTakeaway = vat;
    return made;
}

// A session that brings many parts of the ticket together: a supplement, a removed constituent,
// notes with outer spaces, three VAT rates, a discount, a tip and two payments. Any change here
// changes the text and calls for a new golden file.
RoomTableState table4()
{
    RoomTableState session;
    session.id = QStringLiteral("t4");
    session.displayNumber = 4;
    session.dailyNumber = 4;
    session.isOpen = true;
    session.covers = 2;
    session.openedAt = QDateTime(QDate(2026, 3, 14), QTime(19, 5));
    session.tableNote = QStringLiteral(" terrasse ");
    auto reine = line("l1", "Reine", 2, 12.5, 10);
    reine.categoryPrefix = QStringLiteral("Pizza");
    reine.note = QStringLiteral(" bien cuite ");
    reine.selectedSupplements = {orders::testing::supplement("Oeuf", 1.0)};
    reine.removedConstituents = {orders::testing::supplement("Olives", 0.0)};
    // Has the name, price and rate of line l4, but its type makes it a cancellation of one unit.
    auto cancelled = line("l2", "Tiramisu", 1, 6.0, 5.5);
    cancelled.lineType = orders::RoomOrderLineType::productCancellation;
    session.lines = {reine, line("l3", "Vin", 1, 20.0, 20), line("l4", "Tiramisu", 2, 6.0, 5.5), cancelled};
    session.discountAmount = 5.0;
    session.discountLabel = QStringLiteral("Remise devise - Geste commercial");
    session.payments = {
        orders::RoomPaymentEntry{.id = "p1", .amount = 30.0, .tipAmount = 2.0, .methodKey = "cash",
                                 .methodLabel = "Especes"},
        orders::RoomPaymentEntry{.id = "p2", .amount = 10.0, .methodKey = "account", .methodLabel = "Sur le compte"},
    };
    return session;
}

QString golden(const QString &name)
{
    QFile file(testsupport::buildPath("ORVANEL_PAYMENT_FIXTURES") + QStringLiteral("/") + name);
    // Nothing is read in update mode, as the file may not exist yet.
    if (qEnvironmentVariableIntValue("ORVANEL_UPDATE_GOLDEN") == 1)
        return {};
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

void expectGolden(const QString &name, const QString &text)
{
    // In update mode the text is written and the function returns before comparing, so the new
    // file has to be read over by hand.
    if (qEnvironmentVariableIntValue("ORVANEL_UPDATE_GOLDEN") == 1) {
        QFile file(testsupport::buildPath("ORVANEL_PAYMENT_FIXTURES") + QStringLiteral("/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return;
    }
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(text.toStdString(), golden(name).toStdString());
}

} // namespace

TEST(OrdersShareServiceTest, TheSubjectNamesTheSessionAndItsPayableTotal)
{
    RoomTableState session;
    session.displayNumber = 4;
    session.lines = {line("l1", "Reine", 1, 12.5, 10)};
    EXPECT_EQ(OrdersShareService().buildShareSubject(session), "Table 4 - 12.50 EUR");
}

TEST(OrdersShareServiceTest, TheTicketTextMatchesItsGoldenFileAndEndsWithoutALineFeed)
{
    const QString text = OrdersShareService().buildTicketShareText(table4());
    expectGolden(QStringLiteral("table4_share.txt"), text);
    EXPECT_FALSE(text.endsWith('\n'));
    // A payment by the "account" method is reported on a line of its own, with its label.
    EXPECT_TRUE(text.contains("Sur compte client : 10.00 EUR - Sur le compte"));
}

TEST(OrdersShareServiceTest, ASessionWithoutPaymentsEndsWithItsTotal)
{
    RoomTableState session;
    session.sessionKind = orders::OrderSessionKind::takeaway;
    session.dailyNumber = 12;
    session.customerName = QStringLiteral(" Dupont ");
    // The second line's VAT is far below a cent, so its rate must be left out of the text, and the
    // total still shows 12.50. The customer's name is expected without its outer spaces.
    session.lines = {line("l1", "Reine", 1, 12.5, 10), line("l2", "Rien", 1, 0.00004, 20)};
    const QString text = OrdersShareService().buildTicketShareText(session);
    EXPECT_TRUE(text.startsWith("Emporte 12 - Dupont\n\nType : A emporter\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\nTOTAL : 12.50 EUR")) << text.toStdString();
    EXPECT_FALSE(text.contains("TVA 20 %"));
}

TEST(OrdersShareServiceTest, VatRatesAreWrittenInFrenchAndAscending)
{
    EXPECT_EQ(OrdersShareService::formatVatRate(10), "TVA 10 %");
    EXPECT_EQ(OrdersShareService::formatVatRate(5.5), "TVA 5,5 %");
    // The lines come in the order 10, 20, 5.5; the keys are ascending because QMap sorts them.
    EXPECT_EQ(OrdersShareService::buildVatSummary(table4()).keys(), (QList<double>{5.5, 10.0, 20.0}));
}

// The shared text's VAT is of the discounted total, the discount spread over the rates.
TEST(OrdersShareServiceTest, TheVatOfADiscountedTableIsOfWhatIsPaid)
{
    RoomTableState session;
    session.displayNumber = 6;
    session.lines = {line("l1", "Pates", 2, 15.0, 10), line("l2", "Poisson", 1, 24.5, 10), line("l3", "Vin", 1, 18.0, 20)};
    // The lines add up to 72.50: 54.50 at 10 % and 18.00 at 20 %. The discount of 7.25 is a tenth
    // of that, so each rate's share falls by a tenth, to 49.05 and 16.20.
    session.discountAmount = 7.25;
    const auto summary = OrdersShareService::buildVatSummary(session);
    EXPECT_EQ(summary.keys(), (QList<double>{10.0, 20.0}));
    // 49.05 x 10 / 110 = 4.459, rounded to 4.46, and 16.20 x 20 / 120 = 2.70. Without the discount
    // they would be 4.95 and 3.00.
    EXPECT_DOUBLE_EQ(summary.value(10.0), 4.46);
    EXPECT_DOUBLE_EQ(summary.value(20.0), 2.70);
    // The text must show the same figures as the summary, written with a point and two decimals.
    const QString text = OrdersShareService().buildTicketShareText(session);
    EXPECT_TRUE(text.contains("TVA 10 % : 4.46 EUR")) << text.toStdString();
    EXPECT_TRUE(text.contains("TVA 20 % : 2.70 EUR")) << text.toStdString();
}
