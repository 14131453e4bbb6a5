#pragma once

#include "order_kinds.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ordering {

// The top of the article picker and what stands in the catalogue's place: the bar's
// title, and whether the catalogue is loading, replaced by a message, browsed or searched.
class CatalogPageHeading : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the article picker")
    Q_PROPERTY(QString tableLabel READ tableLabel WRITE setTableLabel NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(ordering::OrderKinds::PickerState pageState READ pageState NOTIFY changed)
    Q_PROPERTY(QString pageMessage READ pageMessage NOTIFY changed)
    Q_PROPERTY(QString appBarTitle READ appBarTitle NOTIFY changed)

public:
    explicit CatalogPageHeading(QObject *parent) : QObject(parent) {}

    QString tableLabel() const { return m_tableLabel; }
    void setTableLabel(const QString &label);
    // Given: replaces "Ajouter • " and the table's label.
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    OrderKinds::PickerState pageState() const { return m_state; }
    QString pageMessage() const { return m_message; }
    QString appBarTitle() const;
    void show(OrderKinds::PickerState state, const QString &message = {});

signals:
    void changed();

private:
    QString m_tableLabel;
    QString m_title;
    OrderKinds::PickerState m_state = OrderKinds::PickerState::PickerLoading;
    QString m_message;
};

} // namespace ordering
