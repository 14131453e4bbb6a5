// A gift and a discount on one article made on the waiter's device, read on the cashier's, on
// one embedded database file and through a document server: the VAT the cashier's device
// gives is of what is paid, the article's own rate lowered.
#include "features/payment/application/orders_share_service.h"
#include "features/payment/application/payment_flow_core.h"

#include "features/orders/application/device_orders.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/two_device_documents.h"
#include "tests/features/payment/support/fake_payment_dialog_host.h"

#include <QTest>

#include <gtest/gtest.h>

using orders::RoomTableState;
using payment::DiscountPercentKind;
using paymenttest::FakePaymentDialogHost;
using testsupport::Backend;
using testsupport::runTask;

namespace {

const QString kRestaurant = QStringLiteral("resto_1");

// One unit of an article whose rate is set for on-site sale; the takeaway rate keeps its default.
// The item id follows from the line id, so two tables never share one here.
orders::RoomOrderLine article(const QString &id, const QString &name, double price, double vat)
{
    orders::RoomOrderLine line;
    line.id = id;
    line.itemId = QStringLiteral("item_") + id;
    line.name = name;
    line.quantity = 1;
    line.unitPrice = price;
    line.vatOnSite = vat;
    line.printerRoles = {QStringLiteral("caisse")};
    return line;
}

// Runs each test once per backend, with two sets of order services over the same documents. What
// one device writes reaches the other through the documents, so tests wait for it rather than read
// at once.
class ArticleDiscountTwoDevicesTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // The skip comes before anything is opened. TearDown still runs after a skip and then
        // finds an empty device list.
        if (GetParam() == Backend::remote)
            ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        m_documents = std::make_unique<testsupport::TwoDeviceDocuments>(GetParam());
        // The order is relied on below: first() is the waiter and last() the cashier, in both
        // lists. Both devices share one clock, so their times agree.
        for (const QString &name : {QStringLiteral("waiter"), QStringLiteral("cashier")}) {
            m_stores.append(m_documents->open(name));
            m_devices.append(orderstest::openDeviceOrders(m_stores.last(), kRestaurant, name, m_clock, m_clock));
        }
    }

    void TearDown() override
    {
        // Disposed here, while the stores and the documents behind them are still alive.
        for (const auto &device : m_devices)
            device.controller->dispose();
    }

    // Table n with a coca at 20 % and a steak at 10 %, seen by both devices.
    void openTable(const QString &id, qint64 number)
    {
        RoomTableState table;
        table.id = id;
        table.displayNumber = number;
        table.isOpen = true;
        table.covers = 2;
        table.lines = {article(id + QStringLiteral("_coca"), QStringLiteral("Coca"), 3.50, 20),
                       article(id + QStringLiteral("_steak"), QStringLiteral("Steak frites"), 18.50, 10)};
        // Written straight to the store as a document, without going through a controller, so both
        // devices learn of the table by reading it. The wait that follows makes sure later steps
        // start from a table each device already shows.
        runTask(m_stores.first()->set(QStringLiteral("restaurants/%1/room_orders/%2").arg(kRestaurant, id), table.toMap()));
        for (const auto &device : m_devices)
            ASSERT_TRUE(seen(device, id, [](const RoomTableState &) { return true; }));
    }

    // The table as the device's controller has it now, as a copy, or nothing when the device
    // doesn't show that id.
    std::optional<RoomTableState> shown(const orderstest::DeviceOrders &device, const QString &id) const
    {
        for (const RoomTableState &table : device.controller->tables())
            if (table.id == id)
                return table;
        return std::nullopt;
    }

    bool seen(const orderstest::DeviceOrders &device, const QString &id,
              const std::function<bool(const RoomTableState &)> &holds) const
    {
        // qWaitFor keeps the event loop running between checks, which lets the updates arrive.
        // `holds` is called when the table is present, so it never gets an empty optional; after
        // 20 seconds the result is false.
        return QTest::qWaitFor([&] { return shown(device, id) && holds(*shown(device, id)); }, 20000);
    }

    // The payment sheet of the table on the waiter's device, discounts switched on.
    std::shared_ptr<payment::PaymentFlowCore> paymentSheet(const QString &id, std::shared_ptr<FakePaymentDialogHost> host)
    {
        payment::PaymentFlowServices services;
        // The session is looked up at each call, so the sheet sees the table's current state. The
        // callback captures the fixture, so a sheet must not outlive the test.
        services.readSession = [this](const QString &tableId) { return shown(m_devices.first(), tableId); };
        services.controller = m_devices.first().controller;
        services.settings = [] { return payment::CashRegisterSettings::defaults().copyWith({.discountsEnabled = true}); };
        return std::make_shared<payment::PaymentFlowCore>(id, services, host);
    }

    // Declared first so that it is destroyed last, after the stores and devices opened from it.
    std::unique_ptr<testsupport::TwoDeviceDocuments> m_documents;
    std::shared_ptr<core::FakeClock> m_clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2026, 3, 14), QTime(20, 0), Qt::LocalTime));
    QList<std::shared_ptr<docdb::DocumentStore>> m_stores;
    QList<orderstest::DeviceOrders> m_devices;
};

// The waiter gives away the coca on table 6 and takes 10 % off the coca on table 5; the cashier's
// copies must then show the lowered total and VAT.
TEST_P(ArticleDiscountTwoDevicesTest, TheCashierSeesTheVatOfWhatIsPaid)
{
    openTable(QStringLiteral("table_6"), 6);
    openTable(QStringLiteral("table_5"), 5);

    // Table 6: "Cadeau", the coca.
    auto giftHost = std::make_shared<FakePaymentDialogHost>();
    // The host's answers are set before the sheet opens, since the flow asks for them while it
    // runs: which line and how many, then the reason.
    giftHost->lineQuantities = {payment::LineQuantities{{"table_6_coca", 1}}};
    giftHost->reasons = {QStringLiteral("Client fidele")};
    runTask(paymentSheet(QStringLiteral("table_6"), giftHost)->openGiftDiscount());

    // Table 5: "Remise %", "Remise sur article", the coca, 10.
    auto percentHost = std::make_shared<FakePaymentDialogHost>();
    // This path also asks for the kind of percentage and for the amount, here 10 %.
    percentHost->percentKinds = {DiscountPercentKind::perArticle};
    percentHost->lineQuantities = {payment::LineQuantities{{"table_5_coca", 1}}};
    percentHost->amounts = {10.0};
    percentHost->reasons = {QStringLiteral("Client fidele")};
    runTask(paymentSheet(QStringLiteral("table_5"), percentHost)->openDiscountPercentChoice());

    const orderstest::DeviceOrders &cashier = m_devices.last();
    // The cashier already shows both tables, so waiting for their presence would pass too early;
    // waiting for a discount shows that the waiter's change has arrived.
    const auto discounted = [](const RoomTableState &table) { return table.effectiveDiscountAmount() > 0; };
    ASSERT_TRUE(seen(cashier, QStringLiteral("table_6"), discounted));
    ASSERT_TRUE(seen(cashier, QStringLiteral("table_5"), discounted));
    const RoomTableState table6 = *shown(cashier, QStringLiteral("table_6"));
    const RoomTableState table5 = *shown(cashier, QStringLiteral("table_5"));
    // The 3.50 coca is free, leaving the 18.50 steak. Its VAT is 18.50 x 10 / 110 = 1.68, and the
    // 20 % rate must be missing from the map altogether, not present with zero.
    EXPECT_DOUBLE_EQ(table6.payableTotal(), 18.50);
    EXPECT_EQ(payment::OrdersShareService::buildVatSummary(table6), (QMap<double, double>{{10.0, 1.68}}));
    // 10 % of 3.50 is 0.35, so 22.00 becomes 21.65. The coca's VAT is 3.15 x 20 / 120 = 0.525,
    // rounded to 0.53, while the steak keeps 1.68: the discount isn't spread over the other rate.
    EXPECT_NEAR(table5.payableTotal(), 21.65, 1e-9);
    EXPECT_EQ(payment::OrdersShareService::buildVatSummary(table5), (QMap<double, double>{{10.0, 1.68}, {20.0, 0.53}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, ArticleDiscountTwoDevicesTest, ::testing::Values(Backend::embedded, Backend::remote),
                         [](const auto &info) { return testsupport::backendName(info.param); });

} // namespace
