// Renders the payment dialogs over a sheet of 80.00 into PNG files:
//   xvfb-run -a payment_screenshots <output folder>
#include "support/screenshot_display.h"

#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "features/orders/data/customer_accounts_repository.h"
#include "features/payment/presentation/payment_flow_sheet_model.h"
#include "features/printing/application/room_print_service_providers.h"
#include "payment_sheet_session.h"

#include "core/widgets/view_model/provider_scope.h"
#include "platform/state/provider_container.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Orvanel_PaymentPlugin)

namespace {

struct Shot {
    QString file;
    QString kind;
    QString args;
};

bool render(QQmlEngine &engine, const Shot &shot, int width, const QString &folder)
{
    QQuickWindow window;
    window.resize(width, 720);
    QQmlComponent component(&engine);
    // The sheet as the application shows it: 94 % of the window, at its bottom.
    const QString qml = QStringLiteral(
        "import QtQuick\nimport Orvanel.Payment\n"
        "Item { PaymentFlowSheet { id: sheet; model: paymentModel; width: parent.width; height: parent.height * 0.94;"
        " y: parent.height - height }\n"
        "Timer { running: true; interval: 100; onTriggered: sheet.dialogPopup.show(PaymentKinds.%1, %2) } }")
                            .arg(shot.kind, shot.args);
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/shot.qml")));
    auto *item = qobject_cast<QQuickItem *>(component.create(engine.rootContext()));
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(width, 720));
    window.show();
    QTest::qWait(2500);
    const bool saved =
        window.grabWindow().save(folder + QStringLiteral("/payment_%1_%2.png").arg(shot.file).arg(width));
    delete item;
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    if (!testsupport::prepareScreenshotDisplay("payment_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: payment_screenshots <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    const orders::RoomTableState session = paymentSheetSession();
    // The sheet over the application's providers, with two customers on the restaurant's list
    // (the account chooser) and nothing stored.
    state::ProviderContainer providers;
    const auto customer = [](const QString &name, orders::CustomerAccountType type) {
        return orders::CustomerAccount{.id = name.left(2), .type = type, .displayName = name};
    };
    providers.overrideWithValue(orders::customerAccountsStreamProvider,
                                QList<orders::CustomerAccount>{
                                    customer(QStringLiteral("Mme Durand"), orders::CustomerAccountType::individual),
                                    customer(QStringLiteral("Traiteur du Port"), orders::CustomerAccountType::business)});
    providers.overrideWithValue(orders::customerAccountsRepositoryProvider, std::shared_ptr<orders::CustomerAccountsRepository>());
    providers.overrideWithValue(orders::roomOrderControllerProvider, std::shared_ptr<orders::RoomOrderController>());
    providers.overrideWithValue(printing::roomPrintServiceProvider, std::shared_ptr<printing::RoomPrintService>());
    providers.overrideWith(orders::roomTableProvider, [session](state::Ref &, const QString &) {
        return std::optional<orders::RoomTableState>(session);
    });
    view_model::ProviderScope scope(providers);
    payment::PaymentFlowSheetModel sheet;
    sheet.setTableId(QStringLiteral("t1"));
    sheet.setScope(&scope);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("paymentModel"), &sheet);
    const QString methods = QStringLiteral(
        "[{ key: \"cash\", label: \"Especes\", icon: \"banknotes\" }, { key: \"card\", label: \"Carte bancaire\", icon: "
        "\"credit_card\" }, { key: \"check\", label: \"Cheque\", icon: \"receipt\" }, { key: \"voucher\", label: \"Titre "
        "restaurant\", icon: \"voucher\" }, { key: \"account\", label: \"Sur le compte\", icon: \"wallet\" }]");
    const QList<Shot> shots{
        {QStringLiteral("method"), QStringLiteral("Method"),
         QStringLiteral("{ methods: %1, amount: 80, remainingAfter: 0 }").arg(methods)},
        {QStringLiteral("keyboard"), QStringLiteral("Amount"), QStringLiteral("{ title: \"Montant encaisse\", text: \"80.00\" }")},
        {QStringLiteral("tip"), QStringLiteral("Tip"),
         QStringLiteral("{ text: \"Surplus enregistre comme pourboire : 5.00 EUR.\" }")},
        {QStringLiteral("cash_received"), QStringLiteral("CashReceived"), QStringLiteral("{ initialReceived: 100, due: 80 }")},
        {QStringLiteral("cash_change"), QStringLiteral("CashChange"), QStringLiteral("{ change: 20, received: 100, due: 80 }")},
        {QStringLiteral("account_chooser"), QStringLiteral("Customers"), QStringLiteral("{}")},
        {QStringLiteral("account_confirm"), QStringLiteral("AccountConfirm"),
         QStringLiteral("{ text: \"Mettre 80.00 EUR sur le compte de Mme Durand ?\", closesTicket: true }")},
        {QStringLiteral("line_quantities"), QStringLiteral("LineQuantities"),
         QStringLiteral("{ title: \"Regler des articles\", actionLabel: \"Encaisser\", showBulkActions: true, lines: ["
                        "{ id: \"a\", name: \"Steak frites\", quantity: 2, paid: 1, total: 37 },"
                        "{ id: \"b\", name: \"Coca\", quantity: 4, paid: 0, total: 14 },"
                        "{ id: \"c\", name: \"Tiramisu\", quantity: 3, paid: 3, total: 21 }] }")},
    };
    bool ok = true;
    for (const auto &shot : shots)
        for (const int width : {1280, 700})
            ok = render(engine, shot, width, folder) && ok;
    return ok ? 0 : 1;
}
