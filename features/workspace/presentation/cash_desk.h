#pragma once

#include "orders_page_context.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace workspace {

// The cash workspace: its figures, the unpaid sessions to collect first, the last paid ones
// and the drawer.
class CashDesk : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from OrdersPageModel.cash")
    // Eight figures: "label", "value".
    Q_PROPERTY(kit::MapRowsModel *headerChips READ headerChips CONSTANT)
    // Rows by session id: "title", "date", "amount", "paid".
    Q_PROPERTY(kit::MapRowsModel *unpaidRows READ unpaidRows CONSTANT)
    Q_PROPERTY(kit::MapRowsModel *paidRows READ paidRows CONSTANT)
    Q_PROPERTY(QString unpaidSubtitle READ unpaidSubtitle NOTIFY changed)
    Q_PROPERTY(QString paidSubtitle READ paidSubtitle NOTIFY changed)
    Q_PROPERTY(QString toCollectLabel READ toCollectLabel NOTIFY changed)
    Q_PROPERTY(QStringList totals READ totals NOTIFY changed)
    Q_PROPERTY(bool drawerEnabled READ drawerEnabled NOTIFY changed)

public:
    CashDesk(OrdersPageContext &page, QObject *parent);

    kit::MapRowsModel *headerChips() { return &m_headerChips; }
    kit::MapRowsModel *unpaidRows() { return &m_unpaidRows; }
    kit::MapRowsModel *paidRows() { return &m_paidRows; }
    QString unpaidSubtitle() const;
    QString paidSubtitle() const;
    QString toCollectLabel() const;
    QStringList totals() const;
    bool drawerEnabled() const;

    Q_INVOKABLE void openDrawer();
    // The tickets workspace with the session selected (its sheet when compact).
    Q_INVOKABLE void openTicket(const QString &sessionId);

    void refresh();

signals:
    void changed();

private:
    OrdersPageContext &m_page;
    kit::MapRowsModel m_headerChips;
    kit::MapRowsModel m_unpaidRows;
    kit::MapRowsModel m_paidRows;
};

} // namespace workspace
