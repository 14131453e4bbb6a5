/*
 * Gives the parts of the orders page null-tolerant access to the controller and hides figures that
 * are not final. The accessors return null, and the lookups an empty result, while no controller
 * is set. Both figure functions depend on listComplete, so single amounts and chip rows switch
 * from the mark to real values together.
 */
#include "orders_page_context.h"

#include "features/workspace/application/orders_page_controller.h"
#include "features/workspace/domain/euro_text.h"

#include <QVariantMap>

namespace workspace {

const TicketSources *OrdersPageContext::sources() const
{
    // The pointer borrows from the controller: callers must not delete it or keep it beyond the
    // controller's life.
    return controller ? &controller->sources() : nullptr;
}

TicketFilterState *OrdersPageContext::filterState() const
{
    return controller ? &controller->filterState() : nullptr;
}

TicketSelection *OrdersPageContext::selection() const
{
    return controller ? &controller->selection() : nullptr;
}

CashPrints *OrdersPageContext::prints() const
{
    return controller ? &controller->prints() : nullptr;
}

bool OrdersPageContext::listComplete() const
{
    return controller && controller->sources().listComplete();
}

QString OrdersPageContext::figure(double amount) const
{
    return listComplete() ? formatEuros(amount) : kLoadingFigure;
}

QVariantList OrdersPageContext::figures(QVariantList figures) const
{
    if (listComplete())
        return figures;
    for (QVariant &figure : figures) {
        // toMap returns a copy, so the changed map has to be written back into the list. Other
        // keys, such as the label, are kept.
        QVariantMap shown = figure.toMap();
        shown.insert(QStringLiteral("value"), kLoadingFigure);
        figure = shown;
    }
    return figures;
}

std::optional<orders::RoomTableState> OrdersPageContext::recentSession(const QString &sessionId) const
{
    if (!controller)
        return std::nullopt;
    // Searches only the controller's recent sessions and returns a copy, or nothing when the id is
    // not among them.
    for (const orders::RoomTableState &session : controller->content().recent)
        if (session.id == sessionId)
            return session;
    return std::nullopt;
}

QVariantList keyedByPlace(QVariantList rows)
{
    for (qsizetype place = 0; place < rows.size(); ++place) {
        QVariantMap row = rows[place].toMap();
        // The place replaces any id the row had. Three rows get "0", "1" and "2", so a figure
        // keeps its key when its value changes, provided the order stays fixed.
        row.insert(QStringLiteral("id"), QString::number(place));
        rows[place] = row;
    }
    return rows;
}

} // namespace workspace
