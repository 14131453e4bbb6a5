#pragma once

#include "features/orders/application/quotes_store.h"

#include "platform/plugins/url_launcher_plugin.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <QList>
#include <memory>

namespace orders {

// Restaurant-scoped: rebuilt, with the stream below, when the active restaurant changes.
extern const state::Provider<std::shared_ptr<QuotesStore>> quotesRepositoryProvider;
// Every quote of the restaurant, newest first.
extern const state::StreamProvider<QList<orders::QuoteDocument>> quotesStreamProvider;
// The `limit` newest quotes, what the quotes page shows before it scrolls further.
extern const state::StreamFamilyProvider<QList<orders::QuoteDocument>, int> newestQuotesStreamProvider;

} // namespace orders
