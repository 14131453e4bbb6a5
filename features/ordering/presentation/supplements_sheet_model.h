#pragma once

#include "features/orders/domain/room_selected_supplement.h"

#include <QObject>
#include "core/widgets/kit/map_rows_model.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ordering {

// "Gérer les suppléments": a count per offered supplement, started from the line's.
class SupplementsSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the order page")
    Q_PROPERTY(QString lineName READ lineName CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    // Rows by option: {index, name, priceText, count}, those the search keeps.
    Q_PROPERTY(kit::MapRowsModel *rows READ rows CONSTANT)

public:
    SupplementsSheetModel(QString lineName, QList<orders::RoomSelectedSupplement> options,
                          const QList<orders::RoomSelectedSupplement> &current, QObject *parent = nullptr);

    QString lineName() const { return m_lineName; }
    QString countText() const;
    QString amountText() const;
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    kit::MapRowsModel *rows() { return &m_rows; }

    Q_INVOKABLE void increment(int index);
    Q_INVOKABLE void decrement(int index);
    // The offered options, each as many times as its count, in their order.
    QList<orders::RoomSelectedSupplement> result() const;

signals:
    void changed();

private:
    int countOf(int index) const;
    QVariantList shownRows() const;

    QString m_lineName;
    QList<orders::RoomSelectedSupplement> m_options;
    // Counts by key, the line's unlisted supplements included (they only count in the pill).
    QList<QPair<QString, int>> m_counts;
    QString m_search;
    kit::MapRowsModel m_rows{{"index", "name", "priceText", "count"}};
};

} // namespace ordering
