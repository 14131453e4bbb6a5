#pragma once

#include "orders_page_context.h"
#include "tickets_list_model.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace workspace {

// The filtered sessions: their cards, their figures and the export of the list.
class TicketList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from OrdersPageModel.list")
    Q_PROPERTY(workspace::TicketsListModel *tickets READ tickets CONSTANT)
    // The fifteen figures of the wide header, the four of the compact one: "label", "value", "icon".
    Q_PROPERTY(kit::MapRowsModel *summaryMetrics READ summaryMetrics CONSTANT)
    Q_PROPERTY(kit::MapRowsModel *quickStats READ quickStats CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The count, or a mark while only the first rows are in; the same for every figure.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(bool complete READ complete NOTIFY changed)
    Q_PROPERTY(bool exportEnabled READ exportEnabled NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    TicketList(OrdersPageContext &page, QObject *parent);

    TicketsListModel *tickets() { return &m_tickets; }
    kit::MapRowsModel *summaryMetrics() { return &m_summaryMetrics; }
    kit::MapRowsModel *quickStats() { return &m_quickStats; }
    int count() const;
    QString countText() const;
    QString buttonLabel() const;
    bool complete() const { return m_page.listComplete(); }
    bool exportEnabled() const { return complete() && count() > 0; }
    QString emptyText() const;

    Q_INVOKABLE void exportFiltered();

    void refresh();

signals:
    void changed();

private:
    OrdersPageContext &m_page;
    TicketsListModel m_tickets;
    kit::MapRowsModel m_summaryMetrics;
    kit::MapRowsModel m_quickStats;
};

} // namespace workspace
