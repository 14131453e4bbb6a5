#pragma once

#include "orders_page_context.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace workspace {

// The tickets' filters: the type, period and service chips, the search and amount texts,
// and the texts that say which filters are on.
class TicketFilters : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from OrdersPageModel.filters")
    // Rows with "label" and "selected"; a tap gives the chip's index.
    Q_PROPERTY(kit::MapRowsModel *typeChips READ typeChips CONSTANT)
    Q_PROPERTY(kit::MapRowsModel *periodChips READ periodChips CONSTANT)
    Q_PROPERTY(kit::MapRowsModel *serviceChips READ serviceChips CONSTANT)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    // The filters the figures follow, said on the cash workspace: "Vue : Tous - 30 jours - Tous services".
    Q_PROPERTY(QString viewText READ viewText NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY textsChanged)
    Q_PROPERTY(QString minAmountText READ minAmountText NOTIFY textsChanged)
    Q_PROPERTY(QString maxAmountText READ maxAmountText NOTIFY textsChanged)

public:
    TicketFilters(OrdersPageContext &page, QObject *parent);

    kit::MapRowsModel *typeChips() { return &m_typeChips; }
    kit::MapRowsModel *periodChips() { return &m_periodChips; }
    kit::MapRowsModel *serviceChips() { return &m_serviceChips; }
    bool active() const;
    QString viewText() const;
    QString buttonLabel() const;
    QString searchText() const;
    QString minAmountText() const;
    QString maxAmountText() const;

    Q_INVOKABLE void setFilter(int index);
    Q_INVOKABLE void setPeriodFilter(int index);
    Q_INVOKABLE void setServiceFilter(int index);
    Q_INVOKABLE void setSearchText(const QString &text);
    Q_INVOKABLE void setMinAmountText(const QString &text);
    Q_INVOKABLE void setMaxAmountText(const QString &text);
    Q_INVOKABLE void reset();

    void refresh();

signals:
    void changed();
    void textsChanged();

private:
    OrdersPageContext &m_page;
    kit::MapRowsModel m_typeChips;
    kit::MapRowsModel m_periodChips;
    kit::MapRowsModel m_serviceChips;
};

} // namespace workspace
