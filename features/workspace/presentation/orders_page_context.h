#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace state {
class ProviderContainer;
}

namespace workspace {

class CashPrints;
class OrdersPageController;
class TicketFilterState;
class TicketSelection;
class TicketSources;

// What the parts of the orders page share: the controller once the page has its scope, the
// layout its view chose, and the page's hooks. The page owns it; its parts (filters, list,
// detail, cash) read and act through it.
class OrdersPageContext {
public:
    struct Hooks {
        // Null until the page has its scope.
        std::function<state::ProviderContainer *()> container;
        std::function<void(const QString &)> showMessage;
        // The detail sheet of a session, for a view without a side panel.
        std::function<void(const QString &)> requestSheet;
        std::function<void(const QString &)> openOrderPage;
    };

    explicit OrdersPageContext(Hooks hooks) : m_hooks(std::move(hooks)) {}

    // Null until the page has its scope.
    OrdersPageController *controller = nullptr;
    // Chosen by the view from the window's size and the body's width.
    bool compact = true;
    bool sidePanel = false;

    // The controller's parts, each read by the part of the page that shows it; null until the
    // page has its scope.
    const TicketSources *sources() const;
    TicketFilterState *filterState() const;
    TicketSelection *selection() const;
    CashPrints *prints() const;

    state::ProviderContainer *container() const { return m_hooks.container(); }
    const Hooks &hooks() const { return m_hooks; }
    bool listComplete() const;
    // The amount, or a mark while only the first rows are in.
    QString figure(double amount) const;
    // Figures as given, or each value replaced by the mark while only the first rows are in.
    QVariantList figures(QVariantList figures) const;
    std::optional<orders::RoomTableState> recentSession(const QString &sessionId) const;

private:
    Hooks m_hooks;
};

// Rows of a fixed set (chips, figures) keyed by their place, for a list model that follows keys.
QVariantList keyedByPlace(QVariantList rows);

// A figure not known until every row is in.
inline const QString kLoadingFigure = QStringLiteral("\u2026");

} // namespace workspace
