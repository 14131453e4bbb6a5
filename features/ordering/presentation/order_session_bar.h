#pragma once

#include "order_action_bar.h"
#include "order_page_context.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ordering {

// The session's own actions above the lines: its buttons, when arrows frame the strip,
// and the flows its buttons run (the end of the order, the customer, the delivery time,
// the note, the covers, joining a table).
class OrderSessionBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the order page")
    // {id, label, action (an OrderKinds.SessionAction), icon, enabled, filled}
    Q_PROPERTY(kit::MapRowsModel *buttons READ buttons CONSTANT)

public:
    OrderSessionBar(OrderPageContext &page, QObject *parent);

    kit::MapRowsModel *buttons() { return &m_buttons; }
    // Shows the buttons of the page's session.
    void refresh();

    Q_INVOKABLE bool showsArrows(double width, double offset, double maxExtent) const;
    Q_INVOKABLE bool canScrollLeft(double offset) const;
    Q_INVOKABLE bool canScrollRight(double offset, double maxExtent) const;
    Q_INVOKABLE void trigger(ordering::OrderKinds::SessionAction action) { runAction(action); }

    QCoro::Task<void> runAction(OrderKinds::SessionAction action);
    QCoro::Task<void> runCloseToCashRegister();
    // The payment's end-of-order sheet, or the cancel of an empty session.
    QCoro::Task<void> runEndOfOrder();

private:
    QCoro::Task<void> runClear();
    QCoro::Task<void> runTextSetter(OrderKinds::SessionAction action);
    QCoro::Task<void> runCovers();
    QCoro::Task<void> runAttach();
    QCoro::Task<void> runDeliveryChange(bool time);
    // The trimmed text, or nothing when cancelled.
    QCoro::Task<std::optional<QString>> askText(QVariantMap properties);

    OrderPageContext &m_page;
    kit::MapRowsModel m_buttons{{"label", "action", "icon", "enabled", "filled"}};
};

} // namespace ordering
