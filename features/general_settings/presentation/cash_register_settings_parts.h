#pragma once

#include "core/widgets/kit/map_rows_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace general_settings {

class CashRegisterSettingsPageModel;

// The payment methods card: one row per method (key, label, enabled, isSystem, subtitle),
// keyed by the method's key, so that a switched method redraws its own row.
class CashPaymentMethodsForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the cash register settings page")
    Q_PROPERTY(kit::MapRowsModel *rows READ rows CONSTANT)

public:
    explicit CashPaymentMethodsForm(CashRegisterSettingsPageModel &page);

    kit::MapRowsModel *rows() { return &m_rows; }

    Q_INVOKABLE void toggle(const QString &key, bool enabled);
    // True when the method was added: the view then empties its field.
    Q_INVOKABLE bool add(const QString &label);
    Q_INVOKABLE void remove(const QString &key);

private:
    void refresh();

    CashRegisterSettingsPageModel &m_page;
    kit::MapRowsModel m_rows;
};

// The discounts card.
class CashDiscountsForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the cash register settings page")
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool amountEnabled READ amountEnabled NOTIFY changed)
    Q_PROPERTY(bool percentEnabled READ percentEnabled NOTIFY changed)
    Q_PROPERTY(double maxPercent READ maxPercent NOTIFY changed)

public:
    explicit CashDiscountsForm(CashRegisterSettingsPageModel &page);

    bool enabled() const;
    bool amountEnabled() const;
    bool percentEnabled() const;
    double maxPercent() const;

    Q_INVOKABLE void toggle(bool enabled);
    Q_INVOKABLE void toggleAmount(bool enabled);
    Q_INVOKABLE void togglePercent(bool enabled);
    Q_INVOKABLE void setMaxPercent(double percent);

signals:
    void changed();

private:
    CashRegisterSettingsPageModel &m_page;
};

// The network cash drawer card: its fields as seeded from the stored settings, the hints
// taken from the cash printer, and the opening test.
class CashDrawerForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the cash register settings page")
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString seededIp READ seededIp NOTIFY seeded)
    Q_PROPERTY(QString seededPort READ seededPort NOTIFY seeded)
    Q_PROPERTY(QString seededKickHex READ seededKickHex NOTIFY seeded)
    Q_PROPERTY(QString ipHint READ ipHint NOTIFY changed)
    Q_PROPERTY(QString portHint READ portHint NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)

public:
    explicit CashDrawerForm(CashRegisterSettingsPageModel &page);

    bool enabled() const;
    QString seededIp() const;
    QString seededPort() const;
    QString seededKickHex() const;
    QString ipHint() const;
    QString portHint() const;
    bool testing() const { return m_testing; }

    Q_INVOKABLE void setEnabled(bool enabled);
    Q_INVOKABLE void setIp(const QString &text);
    Q_INVOKABLE void setPort(const QString &text);
    Q_INVOKABLE void setKickHex(const QString &text);
    Q_INVOKABLE void test() { testNow(); }
    QCoro::Task<void> testNow();

signals:
    void changed();
    void seeded();

private:
    CashRegisterSettingsPageModel &m_page;
    bool m_testing = false;
};

} // namespace general_settings
