#pragma once

#include "features/orders/application/quotes_store.h"
#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/quote_document.h"
#include "features/orders/domain/quote_draft.h"
#include "features/orders/domain/room_table_state.h"
#include "features/restaurant/domain/restaurant_profile.h"

#include "platform/state/provider_container.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orders {

// The dialogs and messages of a quote creation. The screen implements it; tests fake it.
class QuoteCreationHost {
public:
    virtual ~QuoteCreationHost() = default;
    // Whether the calling screen is still shown: checked after every wait.
    virtual bool isShown() const = 0;
    // The draft dialog over that session, with the active customers to pick from.
    virtual QCoro::Task<std::optional<orders::QuoteDraft>> askQuoteDraft(orders::RoomTableState order,
                                                                          QList<orders::CustomerAccount> customers) = 0;
    // Waits until the export sheet is closed.
    virtual QCoro::Task<void> showQuoteExportActions(orders::QuoteDocument quote,
                                                     restaurant::RestaurantProfile profile) = 0;
    virtual void showMessage(QString message) = 0;
    // The order page goes back to where it was opened from.
    virtual void closePage() = 0;
};

// What the flow reads and writes beside the quotes store. The stores are looked up when the flow
// runs: services made at start-up outlive the restaurant they would otherwise have seen.
struct QuoteCreationServices {
    std::function<std::optional<orders::RoomTableState>(const QString &tableId)> readSession;
    std::function<std::shared_ptr<QuotesStore>()> quotes;
    std::function<QCoro::Task<void>(QString quoteId, QString tableId)> markConvertedToQuote;
    // Any failure reads as no customers.
    std::function<QCoro::Task<QList<orders::CustomerAccount>>()> readCustomers;
    // The current profile, or the defaults while none is loaded.
    std::function<restaurant::RestaurantProfile()> profile;

    static QuoteCreationServices fromContainer(state::ProviderContainer &container);
};

// An order session turned into a stored, numbered quote, then the export sheet.
QCoro::Task<void> createQuoteFromOrder(QuoteCreationServices services, std::shared_ptr<QuoteCreationHost> host,
                                       QString tableId);

} // namespace orders
