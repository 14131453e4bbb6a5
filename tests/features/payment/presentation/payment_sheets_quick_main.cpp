#include "features/payment/presentation/payment_flow_sheet_model.h"
#include "payment_sheet_session.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/qml_test_events.h"
#include "tests/support/quick_test_main.h"

#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Orvanel_PaymentPlugin)

// A payment sheet over a fixed session of 80.00 with 4 covers and a discount switch on.
class PaymentSheetsSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        testsupport::exposeTestEvents(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const orders::RoomTableState session = paymentSheetSession();
        payment::PaymentFlowServices services;
        services.readSession = [session](const QString &) { return std::optional<orders::RoomTableState>(session); };
        services.settings = [] { return payment::CashRegisterSettings::defaults().copyWith({.discountsEnabled = true}); };
        m_sheet.setTableId(QStringLiteral("t1"));
        m_sheet.useServices(services);
        m_services = services;
        engine->rootContext()->setContextProperty(QStringLiteral("paymentModel"), &m_sheet);

        orders::RoomTableState paid = session;
        paid.id = QStringLiteral("t2");
        paid.payments = {orders::RoomPaymentEntry{.id = "p1", .amount = 80.0, .methodKey = "card",
                                                  .methodLabel = "Carte bancaire"}};
        payment::PaymentFlowServices paidServices = services;
        paidServices.readSession = [paid](const QString &) { return std::optional<orders::RoomTableState>(paid); };
        paidServices.printCashReceipt = [](orders::RoomTableState) -> QCoro::Task<QString> {
            co_return QStringLiteral("Note imprimee.");
        };
        m_paid.setTableId(QStringLiteral("t2"));
        m_paid.useServices(paidServices);
        engine->rootContext()->setContextProperty(QStringLiteral("paidModel"), &m_paid);
        m_paidServices = paidServices;
        engine->rootContext()->setContextProperty(QStringLiteral("paidSessions"), this);

        payment::PaymentFlowServices missingServices = services;
        missingServices.readSession = [](const QString &) { return std::optional<orders::RoomTableState>(); };
        m_missing.setTableId(QStringLiteral("gone"));
        m_missing.useServices(missingServices);
        engine->rootContext()->setContextProperty(QStringLiteral("missingModel"), &m_missing);
    }

public:
    // A sheet's model serves one sheet (closing the sheet ends it): one more of the paid session.
    Q_INVOKABLE QObject *newPaidModel()
    {
        auto *model = new payment::PaymentFlowSheetModel(this);
        model->setTableId(QStringLiteral("t2"));
        model->useServices(m_paidServices);
        return model;
    }

    // One more sheet's model of the 80.00 session, for a test that runs a flow of its own.
    Q_INVOKABLE QObject *newSessionModel()
    {
        auto *model = new payment::PaymentFlowSheetModel(this);
        model->setTableId(QStringLiteral("t1"));
        model->useServices(m_services);
        return model;
    }

private:
    payment::PaymentFlowServices m_services;
    payment::PaymentFlowServices m_paidServices;
    payment::PaymentFlowSheetModel m_sheet;
    payment::PaymentFlowSheetModel m_paid;
    payment::PaymentFlowSheetModel m_missing;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(payment_sheets, PaymentSheetsSetup)

#include "payment_sheets_quick_main.moc"
