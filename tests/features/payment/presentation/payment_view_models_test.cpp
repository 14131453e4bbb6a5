#include "features/payment/presentation/customer_account_form_model.h"
#include "features/payment/presentation/payment_action_tiles.h"
#include "features/payment/presentation/payment_finalization_model.h"
#include "features/payment/presentation/payment_flow_sheet_model.h"
#include "features/payment/presentation/payment_summary_rows.h"

#include "features/orders/application/room_order_providers.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "features/orders/data/customer_accounts_repository.h"
#include "features/printing/application/room_print_service_providers.h"

#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/support/wait_limit.h"

#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace payment;

namespace {

orders::RoomOrderLine article(const QString &id, double price, qint64 quantity = 1)
{
    orders::RoomOrderLine line;
    line.id = id;
    line.name = id;
    line.quantity = quantity;
    line.unitPrice = price;
    return line;
}

QStringList captionsOf(const QList<PaymentActionTile> &tiles)
{
    QStringList captions;
    for (const auto &tile : tiles)
        captions << tile.label + ": " + tile.caption + (tile.enabled ? "" : " (off)");
    return captions;
}

} // namespace

TEST(PaymentActionTilesTest, DiscountTilesFollowTheSettingsAndThePartTileTheShare)
{
    EXPECT_EQ(captionsOf(paymentActionTiles(CashRegisterSettings::defaults(), std::nullopt)),
              QStringList({"Solder: Payer le reste", "Clavier: Montant libre", "Liste: Regler articles",
                           "Remise devise: Desactivee (off)", "Remise %: Desactivee (off)", "Cadeau: Desactive (off)",
                           "Voir liste: Consulter"}));
    const auto settings =
        CashRegisterSettings::defaults().copyWith({.discountsEnabled = true, .discountPercentEnabled = false,
                                                   .maxDiscountPercent = 30.0});
    EXPECT_EQ(captionsOf(paymentActionTiles(settings, 20.0)),
              QStringList({"Solder: Payer le reste", "Clavier: Montant libre", "Liste: Regler articles",
                           "Part: 20.00 EUR", "Remise devise: Montant fixe", "Remise %: Desactivee (off)",
                           "Cadeau: Offrir article", "Voir liste: Consulter"}));
    EXPECT_TRUE(PaymentActionsLayout::isCompact(370));
    EXPECT_FALSE(PaymentActionsLayout::isCompact(380));
    EXPECT_EQ(PaymentActionsLayout::tileWidth(262), 126);
    EXPECT_EQ(PaymentActionsLayout::tileWidth(410), 200);
}

TEST(PaymentSummaryRowsTest, CashAndAccountPartsAreShownApart)
{
    orders::RoomTableState session;
    session.lines = {article("a", 50.0)};
    session.covers = 3;
    session.payments = {
        orders::RoomPaymentEntry{.id = "p1", .amount = 30.0, .methodKey = "cash", .methodLabel = "Especes"},
        orders::RoomPaymentEntry{.id = "p2", .amount = 20.0, .methodKey = "account", .methodLabel = "Sur le compte"},
    };
    const auto rows = paymentSummaryRows(session);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1], (PaymentAmountRow{"Deja encaisse", 30.0}));
    EXPECT_EQ(rows[2], (PaymentAmountRow{"Mis sur compte", 20.0}));
    EXPECT_EQ(rows[3], (PaymentAmountRow{"Reste a couvrir", 0.0}));
    EXPECT_EQ(rows[4].toVariant().value("amountText"), "16.67 EUR");
    EXPECT_EQ(paymentSummaryChips(session), QStringList({session.accountingSettlementLabel(), "Mixte"}));
}

TEST(CustomerAccountFormModelTest, SubmitsOnlyWithAName)
{
    CustomerAccountFormModel form;
    EXPECT_EQ(form.title(), "Ajouter client");
    QSignalSpy submitted(&form, &CustomerAccountFormModel::submitted);
    EXPECT_FALSE(form.trySubmit());
    form.setProperty("civility", "M.");
    ASSERT_TRUE(form.submit());
    EXPECT_EQ(form.submit()->displayName, "M.");

    form.setProperty("lastName", "Durand");
    form.setProperty("business", true);
    form.setProperty("companyName", "Durand SARL");
    form.setProperty("country", "  ");
    const auto account = form.submit();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->displayName, "M. Durand");
    EXPECT_EQ(account->type, orders::CustomerAccountType::business);
    EXPECT_EQ(account->country, "France");
    EXPECT_TRUE(account->active);
    EXPECT_TRUE(form.trySubmit());
    EXPECT_EQ(submitted.count(), 1);
}

TEST(CustomerAccountFormModelTest, EditingKeepsTheIdActivationAndCreationDate)
{
    orders::CustomerAccount initial;
    initial.lastName = QStringLiteral("Martin");
    initial.country = QStringLiteral("");
    initial.active = false;
    initial.createdAt = QDateTime(QDate(2025, 1, 2), QTime(3, 4));
    CustomerAccountFormModel form;
    form.setInitial(initial);
    EXPECT_EQ(form.title(), "Modifier client");
    EXPECT_EQ(form.submitLabel(), "Enregistrer");
    EXPECT_EQ(form.property("country").toString(), "France");
    const auto account = form.submit();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, "");
    EXPECT_FALSE(account->active);
    EXPECT_EQ(account->createdAt, initial.createdAt);
}

TEST(PaymentFinalizationModelTest, ARefusedCloseLeavesTheSheetUsable)
{
    QStringList messages;
    QString answer = QStringLiteral("Impossible de cloturer tant que des articles ne sont pas envoyes.");
    PaymentFinalizationActions actions;
    actions.close = [&answer]() -> QCoro::Task<QString> { co_return answer; };
    actions.print = []() -> QCoro::Task<QString> { co_return QStringLiteral("Note imprimee."); };
    actions.share = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    PaymentFinalizationModel model(actions, [&](QString m) { messages << m; }, [] { return true; });
    QSignalSpy closing(&model, &PaymentFinalizationModel::closeRequested);

    model.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, testsupport::kWaitLimitMs));
    EXPECT_FALSE(model.closing());
    EXPECT_EQ(closing.count(), 0);

    model.share();
    model.print();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, testsupport::kWaitLimitMs));
    EXPECT_EQ(messages.last(), "Note imprimee.");

    answer = QStringLiteral("Table cloturee et deplacee vers Caisse.");
    model.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.count() == 1; }, testsupport::kWaitLimitMs));
    EXPECT_TRUE(closing.first().first().toBool());
}

TEST(PaymentFinalizationModelTest, AFailingCloseSaysWhy)
{
    QStringList messages;
    PaymentFinalizationActions actions;
    actions.close = []() -> QCoro::Task<QString> {
        throw std::runtime_error("hors ligne");
        co_return QString();
    };
    PaymentFinalizationModel model(actions, [&](QString m) { messages << m; }, [] { return true; });
    model.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, testsupport::kWaitLimitMs));
    EXPECT_EQ(messages.first(), "Cloture impossible : hors ligne");
    EXPECT_FALSE(model.closing());
}

TEST(PaymentFlowSheetModelTest, ClosingTheSheetAnswersThePendingDialogAsDismissed)
{
    orders::RoomTableState session;
    session.id = QStringLiteral("t1");
    session.displayNumber = 4;
    session.lines = {article("a", 42.30)};
    PaymentFlowServices services;
    services.readSession = [session](const QString &) { return std::optional<orders::RoomTableState>(session); };
    PaymentFlowSheetModel model;
    model.setTableId(QStringLiteral("t1"));
    model.useServices(services);
    EXPECT_TRUE(model.found());
    EXPECT_EQ(model.summaryRows().first().toMap().value("amountText"), "42.30 EUR");

    QSignalSpy dialogs(model.dialogs(), &PaymentDialogs::dialogRequested);
    model.runTile(PaymentKinds::Tile::Settle);
    ASSERT_TRUE(dialogs.count() == 1 || dialogs.wait(testsupport::kWaitLimitMs));
    EXPECT_EQ(dialogs.first().first().value<PaymentKinds::Dialog>(), PaymentKinds::Dialog::Method);
    const auto args = dialogs.first().at(1).toMap();
    EXPECT_EQ(args.value("amount").toDouble(), 42.30);
    EXPECT_EQ(args.value("methods").toList().last().toMap().value("label"), "Sur le compte");
    EXPECT_TRUE(model.busy());

    model.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, testsupport::kWaitLimitMs));
    EXPECT_EQ(dialogs.count(), 1);
}

// The percent discount's first answer leads to the lines to choose or to the whole order's percent.
TEST(PaymentFlowSheetModelTest, ThePercentChoiceLeadsToTheDiscountsNextDialog)
{
    struct Case {
        PaymentKinds::PercentChoice answer;
        PaymentKinds::Dialog next;
    };
    for (const Case c : {Case{PaymentKinds::PercentChoice::PerArticle, PaymentKinds::Dialog::LineCheckboxes},
                         Case{PaymentKinds::PercentChoice::Global, PaymentKinds::Dialog::Amount}}) {
        orders::RoomTableState session;
        session.id = QStringLiteral("t1");
        session.lines = {article("a", 12.00)};
        PaymentFlowServices services;
        services.readSession = [session](const QString &) { return std::optional<orders::RoomTableState>(session); };
        services.settings = [] {
            auto settings = CashRegisterSettings::defaults();
            settings.discountsEnabled = true;
            settings.discountPercentEnabled = true;
            return settings;
        };
        PaymentFlowSheetModel model;
        model.setTableId(QStringLiteral("t1"));
        model.useServices(services);
        QSignalSpy dialogs(model.dialogs(), &PaymentDialogs::dialogRequested);
        model.runTile(PaymentKinds::Tile::DiscountPercent);
        ASSERT_TRUE(dialogs.count() == 1 || dialogs.wait(testsupport::kWaitLimitMs));
        ASSERT_EQ(dialogs.at(0).first().value<PaymentKinds::Dialog>(), PaymentKinds::Dialog::PercentKind);
        // As the view answers: the kind's number.
        model.dialogs()->answer(int(c.answer));
        ASSERT_TRUE(dialogs.count() == 2 || dialogs.wait(testsupport::kWaitLimitMs));
        EXPECT_EQ(dialogs.at(1).first().value<PaymentKinds::Dialog>(), c.next) << int(c.answer);
        model.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, testsupport::kWaitLimitMs));
    }
}

TEST(PaymentFlowSheetModelTest, AddingACustomerInThePickerStoresAndPicksIt)
{
    testsupport::TestStore test;
    PaymentFlowServices services;
    services.readSession = [](const QString &) { return std::optional<orders::RoomTableState>(); };
    services.customerAccounts = std::make_shared<orders::CustomerAccountsRepository>(
        test.store, QStringLiteral("resto-1"), std::make_shared<core::FakeClock>());
    PaymentFlowSheetModel model;
    model.setTableId(QStringLiteral("t1"));
    model.useServices(services);
    EXPECT_FALSE(model.found());

    std::optional<QVariant> picked;
    auto picking = [](PaymentFlowSheetModel *sheet, std::optional<QVariant> *out) -> QCoro::Task<void> {
        *out = co_await sheet->dialogs()->request(PaymentKinds::Dialog::Customers, {});
    }(&model, &picked);
    CustomerAccountFormModel form;
    form.setProperty("lastName", "Durand");
    model.customerPicker()->create(&form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked.has_value(); }, testsupport::kWaitLimitMs));
    const auto chosen = picked->toMap();
    EXPECT_EQ(chosen.value("displayName"), "Durand");
    const auto stored = testsupport::runTask(services.customerAccounts->readCustomers());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().id, chosen.value("id").toString());
}

// The customers another screen already loaded send no change: the picker must show them at
// once rather than wait for one.
TEST(PaymentFlowSheetModelTest, ThePickerShowsCustomersAlreadyLoadedElsewhere)
{
    orders::CustomerAccount durand;
    durand.id = QStringLiteral("c1");
    durand.displayName = QStringLiteral("Durand");
    state::ProviderContainer container;
    container.overrideWithValue(orders::customerAccountsStreamProvider, QList<orders::CustomerAccount>{durand});
    container.overrideWithValue(orders::customerAccountsRepositoryProvider, std::shared_ptr<orders::CustomerAccountsRepository>());
    container.overrideWithValue(orders::roomOrderControllerProvider, std::shared_ptr<orders::RoomOrderController>());
    container.overrideWithValue(printing::roomPrintServiceProvider, std::shared_ptr<printing::RoomPrintService>());
    container.overrideWith(orders::roomTableProvider,
                           [](state::Ref &, const QString &) { return std::optional<orders::RoomTableState>(); });
    const auto elsewhere = container.listen(orders::customerAccountsStreamProvider, [](const auto &) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return container.read(orders::customerAccountsStreamProvider).hasValue(); }, testsupport::kWaitLimitMs));

    view_model::ProviderScope scope(container);
    PaymentFlowSheetModel model;
    model.setTableId(QStringLiteral("t1"));
    model.setScope(&scope);
    EXPECT_FALSE(model.customerPicker()->loading());
    ASSERT_EQ(model.customerPicker()->customers()->rowCount(), 1);
    EXPECT_EQ(model.customerPicker()->customers()->rows().first().value("displayName"), "Durand");
}

// The cash register's settings reach the device after the sheet opened (the document server
// answers later, and no other screen reads them): the discount tiles the sheet shows follow them.
TEST(PaymentFlowSheetModelTest, TheTilesFollowSettingsThatArriveAfterTheSheetOpened)
{
    state::ProviderContainer container;
    container.overrideWithValue(orders::customerAccountsStreamProvider, QList<orders::CustomerAccount>{});
    container.overrideWithValue(orders::customerAccountsRepositoryProvider, std::shared_ptr<orders::CustomerAccountsRepository>());
    container.overrideWithValue(orders::roomOrderControllerProvider, std::shared_ptr<orders::RoomOrderController>());
    container.overrideWithValue(printing::roomPrintServiceProvider, std::shared_ptr<printing::RoomPrintService>());
    container.overrideWith(orders::roomTableProvider,
                           [](state::Ref &, const QString &) { return std::optional<orders::RoomTableState>(); });
    container.overrideWith(cashRegisterSettingsStreamProvider, [](state::Ref &) {
        return state::Stream<CashRegisterSettings>::fromTask([]() -> QCoro::Task<CashRegisterSettings> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            auto settings = CashRegisterSettings::defaults();
            settings.discountsEnabled = true;
            co_return settings;
        }());
    });

    view_model::ProviderScope scope(container);
    PaymentFlowSheetModel model;
    model.setTableId(QStringLiteral("t1"));
    model.setScope(&scope);
    const auto percentTile = [](const QVariantList &tiles) {
        for (const auto &tile : tiles)
            if (tile.toMap().value("action") == "discountPercent")
                return tile.toMap();
        return QVariantMap();
    };
    EXPECT_EQ(percentTile(model.tiles()).value("caption"), "Desactivee");
    // What the screen shows: the tiles read again each time the sheet says they changed.
    QVariantList shown = model.tiles();
    QObject::connect(&model, &PaymentFlowSheetModel::sessionChanged, [&] { shown = model.tiles(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return percentTile(shown).value("enabled").toBool(); }, testsupport::kWaitLimitMs));
    EXPECT_EQ(percentTile(shown).value("caption"), "Max 100%");
}
