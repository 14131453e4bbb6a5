/*
 * Fills a QML context with the models and the scope that the customer screens bind to, using fixed
 * data in place of a repository. The QML tests and the screenshot program both call it, each with
 * its own container and owner. The accounts, movements, totals and the listed order describe one
 * small story, so a change to one of them usually needs the same change in the others.
 */
#pragma once

#include "features/auth/application/auth_providers.h"
#include "features/orders/application/quotes_providers.h"
#include "features/customers/presentation/quote_draft_dialog_model.h"
#include "features/customers/presentation/quote_export_sheet_model.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/customer_accounts_providers.h"
#include "tests/features/orders/support/quote_samples.h"

#include "core/widgets/view_model/provider_scope.h"
#include "platform/state/provider_container.h"

#include <QQmlContext>

namespace customerstest {

// Sets on the context: draftModel, a draft over a session of table 7 with two customers;
// exportModel, the export sheet of a quote whose customer has a phone and no e-mail; and
// managerScope, a manager's scope listing a reopened quote and its duplicate, and three
// customers of whom one owes 12.50 and one is deactivated. `owner` keeps the models.
inline void exposeCustomerScreens(QQmlContext &context, state::ProviderContainer &providers, QObject &owner)
{
    // One instant serves both the form and the dialog, so the draft's dates and the pickers'
    // bounds start from the same moment.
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
    // The draft form takes its event label from the table note, so this dialog opens with
    // "Mariage" filled in.
    order.tableNote = QStringLiteral("Mariage");
    // The store callback hands the account back unchanged and finishes at once, so adding a
    // customer in the dialog needs no store.
    auto *draft = new customers::QuoteDraftDialogModel(
        orders::QuoteDraftForm::forOrder(order, now), {dupont, alpha},
        [](orders::CustomerAccount account) -> QCoro::Task<orders::CustomerAccount> { co_return account; }, now,
        &owner);
    context.setContextProperty(QStringLiteral("draftModel"), draft);
    auto *sheet = new customers::QuoteExportSheetModel(customerstest::sampleQuote(),
                                                    restaurant::RestaurantProfile::defaults(), nullptr,
                                                    QString(), &owner);
    context.setContextProperty(QStringLiteral("exportModel"), sheet);

    auto reopened = customerstest::sampleQuote();
    reopened.status = orders::QuoteStatus::transformedToOrder;
    reopened.orderHistory = {{.orderId = QStringLiteral("t9"), .orderLabel = QStringLiteral("Table 9"),
                              .createdAt = QDateTime(QDate(2025, 2, 3), QTime(9, 5))}};
    auto copy = customerstest::sampleQuote();
    // The duplicate needs its own id and number to be a separate row; sourceQuoteId is what ties
    // it to the reopened quote.
    copy.id = QStringLiteral("q2");
    copy.quoteNumber = QStringLiteral("DEV-20250131-4521-0013");
    copy.sourceQuoteId = reopened.id;
    // The quotes are captured by value because the provider runs after this function has returned.
    // The int argument is ignored, so both quotes come back whatever is asked for.
    providers.overrideWith(orders::newestQuotesStreamProvider, [copy, reopened](state::Ref &, const int &) {
        return state::Stream<QList<orders::QuoteDocument>>::value(QList<orders::QuoteDocument>{copy, reopened});
    });
    providers.overrideWithValue(auth::canManageCatalogProvider, true);

    // Copied from dupont, so it keeps her phone number; the id must change or the two accounts
    // would share k1's movements.
    orders::CustomerAccount retired = dupont;
    retired.id = QStringLiteral("k3");
    retired.displayName = QStringLiteral("Ancien client");
    retired.active = false;
    providers.overrideWithValue(orders::allCustomerAccountsStreamProvider,
                                  QList<orders::CustomerAccount>{alpha, dupont, retired});
    // The single source for the movement list, the movement page and the totals, which keeps the
    // three in agreement: k1 has one debit of 12.50, the other accounts have none.
    const auto movementsOf = [](const QString &id) {
        orders::CustomerAccountMovement owed;
        // The id contains ticket t4 and payment p1, the same ids as the order and payment listed
        // at the end. Keep them and the 12.5 amount in step.
        owed.id = QStringLiteral("ticket_t4_p1");
        owed.customerId = id;
        owed.amount = 12.5;
        owed.ticketId = QStringLiteral("t4");
        owed.ticketLabel = QStringLiteral("Table 4");
        owed.label = QStringLiteral("Ticket Table 4");
        return id == QLatin1String("k1") ? QList<orders::CustomerAccountMovement>{owed}
                                         : QList<orders::CustomerAccountMovement>{};
    };
    using Movements = state::Stream<QList<orders::CustomerAccountMovement>>;
    providers.overrideWith(orders::customerMovementsStreamProvider,
                           [movementsOf](state::Ref &, const QString &id) { return Movements::value(movementsOf(id)); });
    // Only the customer id of the page request is used, so each page size gives the same list.
    providers.overrideWith(orders::customerMovementsPageStreamProvider,
                           [movementsOf](state::Ref &, const orders::CustomerMovementsPage &page) {
                               return Movements::value(movementsOf(page.customerId));
                           });
    // Totals are computed from the movements rather than typed in, so they follow a change to the
    // debit above.
    providers.overrideWith(orders::customerTotalsStreamProvider, [movementsOf](state::Ref &, const QString &id) {
        return state::Stream<orders::CustomerAccountTotals>::value(orders::CustomerAccountTotals::of(movementsOf(id)));
    });
    // The order of ticket t4 is listed on this device; other tickets' orders are not.
    auto listed = customerstest::quotableOrder(QStringLiteral("t4"), 2);
    // The other side of k1's debit: the same 12.5, paid on the account as p1.
    listed.payments = {{.id = QStringLiteral("p1"), .amount = 12.5, .methodKey = QStringLiteral("account"),
                        .methodLabel = QStringLiteral("Sur le compte")}};
    providers.overrideWithValue(orders::roomTablesProvider, QList<orders::RoomTableState>{listed});
    // Created after the overrides, so screens reading through this scope find the fixed data from
    // the start.
    auto *scope = new view_model::ProviderScope(providers, &owner);
    context.setContextProperty(QStringLiteral("managerScope"), scope);
}

} // namespace customerstest
