#include "features/customers/presentation/quote_draft_dialog_model.h"
#include "features/customers/presentation/quote_export_sheet_model.h"
#include "features/auth/application/auth_providers.h"
#include "features/customers/application/quotes_providers.h"
#include "features/payment/application/customer_accounts_providers.h"
#include "tests/features/customers/support/quote_samples.h"

#include "core/widgets/base/provider_scope.h"
#include "platform/state/provider_container.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Orvanel_CustomersPlugin)

// A draft over a session of table 7 with two customers, the export sheet of a quote whose
// customer has a phone and no e-mail, and a manager's scope listing a reopened quote and its
// duplicate, and three customers of whom one owes 12.50 and one is deactivated.
class CustomersScreensSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QDateTime now = QDateTime::currentDateTime();
        orders::CustomerAccount dupont;
        dupont.id = QStringLiteral("k1");
        dupont.displayName = QStringLiteral("Mme Dupont");
        dupont.phone = QStringLiteral("0612344521");
        orders::CustomerAccount alpha;
        alpha.id = QStringLiteral("k2");
        alpha.type = orders::CustomerAccountType::business;
        alpha.displayName = QStringLiteral("Societe Alpha");
        alpha.email = QStringLiteral("contact@alpha.fr");
        auto order = customerstest::quotableOrder();
        order.customerName = QStringLiteral("Mme Dupont");
        order.tableNote = QStringLiteral("Mariage");
        m_draft = new customers::QuoteDraftDialogModel(
            customers::QuoteDraftForm::forOrder(order, now), {dupont, alpha},
            [](orders::CustomerAccount account) -> QCoro::Task<orders::CustomerAccount> { co_return account; }, now,
            this);
        engine->rootContext()->setContextProperty(QStringLiteral("draftModel"), m_draft);
        m_export = new customers::QuoteExportSheetModel(customerstest::sampleQuote(),
                                                        restaurant::RestaurantProfile::defaults(), nullptr,
                                                        QString(), this);
        engine->rootContext()->setContextProperty(QStringLiteral("exportModel"), m_export);

        auto reopened = customerstest::sampleQuote();
        reopened.status = orders::QuoteStatus::transformedToOrder;
        reopened.orderHistory = {{.orderId = QStringLiteral("t9"), .orderLabel = QStringLiteral("Table 9"),
                                  .createdAt = QDateTime(QDate(2025, 2, 3), QTime(9, 5))}};
        auto copy = customerstest::sampleQuote();
        copy.id = QStringLiteral("q2");
        copy.quoteNumber = QStringLiteral("DEV-20250131-4521-0013");
        copy.sourceQuoteId = reopened.id;
        m_providers.overrideWithValue(customers::quotesStreamProvider, QList<orders::QuoteDocument>{copy, reopened});
        m_providers.overrideWithValue(auth::canManageCatalogProvider, true);

        orders::CustomerAccount retired = dupont;
        retired.id = QStringLiteral("k3");
        retired.displayName = QStringLiteral("Ancien client");
        retired.active = false;
        m_providers.overrideWithValue(payment::allCustomerAccountsStreamProvider,
                                      QList<orders::CustomerAccount>{alpha, dupont, retired});
        m_providers.overrideWith(payment::customerMovementsStreamProvider, [](state::Ref &, const QString &id) {
            orders::CustomerAccountMovement owed;
            owed.customerId = id;
            owed.amount = 12.5;
            return state::Stream<QList<orders::CustomerAccountMovement>>::value(
                id == QLatin1String("k1") ? QList<orders::CustomerAccountMovement>{owed}
                                          : QList<orders::CustomerAccountMovement>{});
        });
        m_scope = new shell::ProviderScope(m_providers, this);
        engine->rootContext()->setContextProperty(QStringLiteral("managerScope"), m_scope);
    }

private:
    state::ProviderContainer m_providers;
    shell::ProviderScope *m_scope = nullptr;
    customers::QuoteDraftDialogModel *m_draft = nullptr;
    customers::QuoteExportSheetModel *m_export = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(customers_screens, CustomersScreensSetup)

#include "customers_screens_quick_main.moc"
