#pragma once

#include "platform/state/provider.h"

#include <QObject>
#include <QString>

#include <memory>

namespace orders {

// How other screens (the end-of-order sheet) start a quote creation without knowing the
// quote screens: the quote creation host placed once in the window answers the signal.
class QuoteCreationEntry : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void createQuoteFromOrder(const QString &tableId) { emit quoteCreationRequested(tableId); }

signals:
    void quoteCreationRequested(const QString &tableId);
};

// One for the application.
extern const state::Provider<std::shared_ptr<QuoteCreationEntry>> quoteCreationEntryProvider;

} // namespace orders
