#pragma once

#include "order_page_context.h"

#include "core/async/deferred.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace ordering {

// "Ajouter": asks first when tickets are scheduled, then has the view open the article
// picker, and counts it open until the view says it closed.
class OrderPickerDoor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the order page")

public:
    OrderPickerDoor(OrderPageContext &page, QObject *parent);

    Q_INVOKABLE void open() { run(); }
    // The view tells when the picker it opened has closed (and the page, when it goes).
    Q_INVOKABLE void closed();
    QCoro::Task<void> run();

signals:
    // Open the picker with these properties and call closed() once it is gone.
    void requested(const QVariantMap &properties);

private:
    OrderPageContext &m_page;
    std::shared_ptr<core::Deferred<void>> m_closed;
};

} // namespace ordering
