#pragma once

#include "delivery_rules.h"

#include "core/widgets/kit/map_rows_model.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace boards {

// The delivery board: the takeaway orders to hand over, filtered by state and day, the
// header counts, the selection and the split between list and detail.
class DeliveryPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The filtered orders' entries, by order id: a changed order redraws its own entry.
    Q_PROPERTY(kit::MapRowsModel *orders READ orders CONSTANT)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY boardChanged)
    Q_PROPERTY(int statusFilter READ statusFilter WRITE setStatusFilter NOTIFY boardChanged)
    Q_PROPERTY(int dateFilter READ dateFilter WRITE setDateFilter NOTIFY boardChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY boardChanged)
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)

public:
    enum StatusFilter { Active, Delivered, All };
    Q_ENUM(StatusFilter)
    enum DateFilter { Today, AllDates };
    Q_ENUM(DateFilter)

    using ScopedViewModel::ScopedViewModel;

    kit::MapRowsModel *orders() { return &m_orders; }
    const kit::MapRowsModel *orders() const { return &m_orders; }
    QString selectedId() const { return m_selectedId.value_or(QString()); }
    int statusFilter() const { return int(m_statusFilter); }
    void setStatusFilter(int filter);
    int dateFilter() const { return int(m_dateFilter); }
    void setDateFilter(int filter);
    QString countLine() const { return m_countLine; }
    qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    bool wide() const { return m_availableWidth >= kDeliverySplitWidth; }

    const QList<orders::RoomTableState> &filtered() const { return m_filtered; }

    // Selects the order; on a narrow window the detail sheet is asked for too.
    Q_INVOKABLE void select(const QString &id);

signals:
    void boardChanged();
    void layoutChanged();
    void detailSheetRequested(const QString &orderId);

protected:
    void scopeAttached() override;

private:
    void rebuild();
    QVariantMap entryFor(const orders::RoomTableState &order) const;

    state::Subscription m_subscription;
    QList<orders::RoomTableState> m_filtered;
    // The fields of entryFor.
    kit::MapRowsModel m_orders{{"title", "countText", "status", "selected", "chips"}};
    QString m_countLine;
    std::optional<QString> m_selectedId;
    DeliveryFilter m_statusFilter = DeliveryFilter::active;
    DeliveryDateFilter m_dateFilter = DeliveryDateFilter::today;
    qreal m_availableWidth = 0;
};

// "waiting", "partial" or "delivered", for the views' colours.
QString deliveryStatusName(orders::RoomDeliveryStatus status);

} // namespace boards
