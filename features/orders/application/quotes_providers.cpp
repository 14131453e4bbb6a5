/*
 * Builds the quote store from the document store, the active restaurant's scope, the clock and the
 * timer factory, then exposes its watches as streams. Both streams reach the store through
 * ref.watch on its provider, so a rebuilt store also replaces the watches opened on the old one.
 */
#include "quotes_providers.h"

#include "features/orders/data/quotes_repository.h"

#include "features/orders/application/quote_creation_entry.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

namespace orders {

const state::Provider<std::shared_ptr<QuotesStore>> quotesRepositoryProvider(
    QStringLiteral("quotesRepositoryProvider"), [](state::Ref &ref) {
        return std::make_shared<QuotesRepository>(ref.watch(core::documentStoreProvider),
                                                  ref.watch(core::activeRestaurantScopeProvider),
                                                  ref.watch(core::clockProvider), ref.watch(core::timerFactoryProvider));
    });

const state::StreamProvider<QList<orders::QuoteDocument>> quotesStreamProvider(
    QStringLiteral("quotesStreamProvider"),
    [](state::Ref &ref) { return ref.watch(quotesRepositoryProvider)->watchQuotes(); });

const state::StreamFamilyProvider<QList<orders::QuoteDocument>, int> newestQuotesStreamProvider(
    QStringLiteral("newestQuotesStreamProvider"),
    [](state::Ref &ref, const int &limit) { return ref.watch(quotesRepositoryProvider)->watchNewestQuotes(limit); });

// Watches no other provider, so a change of restaurant gives no reason to rebuild the entry,
// unlike the store above.
const state::Provider<std::shared_ptr<QuoteCreationEntry>> quoteCreationEntryProvider(
    QStringLiteral("quoteCreationEntryProvider"), [](state::Ref &) { return std::make_shared<QuoteCreationEntry>(); });

} // namespace orders
