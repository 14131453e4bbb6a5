#pragma once

#include "order_page_context.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ordering {

// What the top of the order page says about its session: its title, the takeaway's
// total and the chips of its state and prints.
class OrderPageHeading : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the order page")
    Q_PROPERTY(bool takeaway READ takeaway NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    // {id, icon, label, tone (an OrderKinds.ChipTone)}
    Q_PROPERTY(kit::MapRowsModel *chips READ chips CONSTANT)

public:
    OrderPageHeading(const OrderPageContext &page, QObject *parent);

    bool takeaway() const { return m_page.takeaway(); }
    QString title() const;
    QString totalText() const;
    kit::MapRowsModel *chips() { return &m_chips; }
    // Shows the page's session and print situation.
    void refresh();

signals:
    void changed();

private:
    const OrderPageContext &m_page;
    kit::MapRowsModel m_chips{{"icon", "label", "tone"}};
};

} // namespace ordering
