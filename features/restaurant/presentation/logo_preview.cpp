/*
 * Shows the image behind a link that may still be changing. setLink clears the old picture and
 * restarts the pause timer, whose timeout hands the current link to the loader; the loader's
 * answer then sets the image and the status, and paint draws it centred.
 */
#include "logo_preview.h"

#include <QPainter>

namespace restaurant {

LogoPreview::LogoPreview(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(&m_loader, &LogoPreviewLoader::finished, this, [this](const QString &link, const QImage &image) {
        // An answer for a link that has since been replaced must not overwrite the current state.
        if (link != m_link)
            return;
        m_image = image;
        setStatus(image.isNull() ? QStringLiteral("unavailable") : QStringLiteral("ready"));
        update();
    });
    m_typingPause.setSingleShot(true);
    m_typingPause.setInterval(typingPauseMs);
    connect(&m_typingPause, &QTimer::timeout, this, [this] { m_loader.load(m_link); });
}

void LogoPreview::setLink(const QString &link)
{
    if (link == m_link)
        return;
    m_link = link;
    emit linkChanged();
    m_image = QImage();
    update();
    // Cancelled right away, not when the pause ends, so that the old download stops while typing
    // goes on.
    m_loader.cancel();
    if (link.trimmed().isEmpty()) {
        m_typingPause.stop();
        setStatus(QStringLiteral("empty"));
        return;
    }
    setStatus(QStringLiteral("loading"));
    m_typingPause.start();
}

void LogoPreview::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void LogoPreview::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

} // namespace restaurant
