#pragma once

#include "order_page_view.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orders {

// "Envoyer" and the print menu beside it: what they show, and the choices made on them
// for the page to run.
class OrderSendMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the order page")
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(int badgeCount READ badgeCount NOTIFY changed)
    Q_PROPERTY(bool sendActive READ sendActive NOTIFY changed)
    Q_PROPERTY(bool menuEnabled READ menuEnabled NOTIFY changed)
    // {label, value, enabled}
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    using QObject::QObject;

    QString buttonText() const { return m_label.buttonText; }
    int badgeCount() const { return m_label.badgeCount; }
    bool sendActive() const { return m_label.isActive; }
    bool menuEnabled() const { return m_menuEnabled; }
    QVariantList entries() const { return m_entries; }

    // An entry is enabled only while the menu is.
    void show(const SendButtonLabel &label, bool menuEnabled, const QList<PrintMenuEntry> &entries);

    Q_INVOKABLE void send() { emit sendRequested(); }
    Q_INVOKABLE void choose(const QString &value) { emit entryChosen(value); }

signals:
    void changed();
    void sendRequested();
    void entryChosen(const QString &value);

private:
    SendButtonLabel m_label;
    bool m_menuEnabled = false;
    QVariantList m_entries;
};

} // namespace orders
