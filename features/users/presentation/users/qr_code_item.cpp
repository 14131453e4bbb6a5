/*
 * Encodes the payload when it changes and keeps the matrix, so repainting or changing the margin
 * does not encode again. Without a matrix, paint() fills the item with white.
 */
#include "qr_code_item.h"

#include <QPainter>

namespace users {

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Sharp module edges: a scanner reads crisp squares best.
    setAntialiasing(false);
}

void QrCodeItem::setPayload(const QString &payload)
{
    if (payload == m_payload)
        return;
    m_payload = payload;
    // Both results are cleared first, so an empty payload leaves neither matrix nor error, and a
    // failed one does not keep showing the previous code.
    m_matrix.reset();
    m_errorText.clear();
    if (!payload.isEmpty()) {
        try {
            m_matrix = qr::QrMatrix::encode(payload);
        } catch (const qr::QrEncodeError &error) {
            m_errorText = QString::fromUtf8(error.what());
        }
    }
    emit payloadChanged();
    update();
}

void QrCodeItem::setMargin(qreal margin)
{
    if (qFuzzyCompare(margin, m_margin))
        return;
    m_margin = margin;
    emit marginChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter)
{
    const QRectF bounds(0, 0, width(), height());
    if (m_matrix)
        m_matrix->paint(*painter, bounds, m_margin);
    else
        painter->fillRect(bounds, Qt::white);
}

} // namespace users
