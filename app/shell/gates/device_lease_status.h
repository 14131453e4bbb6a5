#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace gates {

class DeviceLeaseGateModel;

// The status page shown in place of the content: its texts and its two buttons.
class DeviceLeaseStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the device lease gate")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QStringList details READ details NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString secondaryLabel READ secondaryLabel NOTIFY changed)

public:
    explicit DeviceLeaseStatus(DeviceLeaseGateModel &gate);

    QString title() const;
    QString message() const;
    QStringList details() const;
    QString primaryLabel() const;
    QString secondaryLabel() const { return primaryLabel().isEmpty() ? QString() : QStringLiteral("Se deconnecter"); }

    // "Reessayer": takes the account over.
    Q_INVOKABLE void retry();
    // "Se deconnecter": releases the lease, then signs out.
    Q_INVOKABLE void signOut();

signals:
    void changed();

private:
    DeviceLeaseGateModel &m_gate;
};

} // namespace gates
