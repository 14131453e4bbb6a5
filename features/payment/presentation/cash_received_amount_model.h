#pragma once

#include "features/payment/domain/cash_received_amount.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace payment {

// The state of the cash received sheet: what was handed over against what is due.
class CashReceivedAmountModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double due READ due WRITE setDue NOTIFY changed)
    Q_PROPERTY(double received READ received NOTIFY changed)
    Q_PROPERTY(double stillToEnter READ stillToEnter NOTIFY changed)
    Q_PROPERTY(double change READ change NOTIFY changed)
    Q_PROPERTY(bool enough READ enough NOTIFY changed)
    Q_PROPERTY(bool canDecrease READ canDecrease NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(double keyboardInitialValue READ keyboardInitialValue NOTIFY changed)
    Q_PROPERTY(QVariantList denominations READ denominations CONSTANT)

public:
    using QObject::QObject;

    double due() const { return m_amount.due(); }
    void setDue(double due);
    double received() const { return m_amount.received(); }
    double stillToEnter() const { return m_amount.stillToEnter(); }
    double change() const { return m_amount.change(); }
    bool enough() const { return m_amount.isEnough(); }
    bool canDecrease() const { return m_amount.received() > 0; }
    QString confirmText() const { return m_amount.confirmText(); }
    double keyboardInitialValue() const { return m_amount.keyboardInitialValue(); }
    QVariantList denominations() const;

    // Starts over with an initial amount (rounded, not clamped) against a due amount.
    Q_INVOKABLE void start(double initialReceived, double due);
    Q_INVOKABLE void addDenomination(double value);
    Q_INVOKABLE void exact();
    Q_INVOKABLE void minusOneEuro();
    Q_INVOKABLE void clear();
    // A typed amount; negative values and text that is not a number change nothing.
    Q_INVOKABLE void applyTyped(const QString &text);

signals:
    void changed();

private:
    CashReceivedAmount m_amount{0.0, 0.0};
};

} // namespace payment
