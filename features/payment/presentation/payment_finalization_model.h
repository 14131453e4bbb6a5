#pragma once

#include "features/payment/application/payment_dialog_host.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace payment {

// The finalization sheet: print, share, and close the paid session. Messages go to
// the payment sheet's messenger so that they outlive this sheet.
class PaymentFinalizationModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the payment sheet")
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
    Q_PROPERTY(QString finishLabel READ finishLabel NOTIFY closingChanged)

public:
    PaymentFinalizationModel(PaymentFinalizationActions actions, std::function<void(QString)> showMessage,
                             std::function<bool()> callerShown, QObject *parent = nullptr);

    bool closing() const { return m_closing; }
    QString finishLabel() const { return m_closing ? QStringLiteral("Cloture...") : QStringLiteral("Terminer"); }

    Q_INVOKABLE void print();
    Q_INVOKABLE void share();
    Q_INVOKABLE void finish();
    // The sheet is gone: later answers change nothing on it.
    Q_INVOKABLE void dismiss();

signals:
    void closingChanged();
    // Close this sheet; closeCaller: the payment sheet too.
    void closeRequested(bool closeCaller);

private:
    QCoro::Task<void> runPrint();
    QCoro::Task<void> runShare();
    QCoro::Task<void> runFinish();
    void setClosing(bool closing);

    PaymentFinalizationActions m_actions;
    std::function<void(QString)> m_showMessage;
    std::function<bool()> m_callerShown;
    bool m_closing = false;
    bool m_shown = true;
};

} // namespace payment
