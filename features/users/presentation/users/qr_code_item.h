#pragma once

#include "core/qr/qr_matrix.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace users {

// Draws the QR code of a text: black square modules on white, inside a margin.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString payload READ payload WRITE setPayload NOTIFY payloadChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    // Why the payload could not be drawn; empty when it could.
    Q_PROPERTY(QString errorText READ errorText NOTIFY payloadChanged)
    // Modules per side; 0 when nothing is drawn.
    Q_PROPERTY(int modules READ modules NOTIFY payloadChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString payload() const { return m_payload; }
    void setPayload(const QString &payload);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    QString errorText() const { return m_errorText; }
    int modules() const { return m_matrix ? m_matrix->width() : 0; }

    void paint(QPainter *painter) override;

signals:
    void payloadChanged();
    void marginChanged();

private:
    QString m_payload;
    qreal m_margin = 10;
    std::optional<qr::QrMatrix> m_matrix;
    QString m_errorText;
};

} // namespace users
