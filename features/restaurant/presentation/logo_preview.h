#pragma once

#include "logo_preview_loader.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace restaurant {

// The picture of the logo link as typed, fitted inside the item. The link is fetched once
// typing has paused, not at every keystroke.
class LogoPreview : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY linkChanged)
    // "empty" (blank link), "loading", "ready" or "unavailable".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    explicit LogoPreview(QQuickItem *parent = nullptr);

    static constexpr int typingPauseMs = 500;

    QString link() const { return m_link; }
    void setLink(const QString &link);
    QString status() const { return m_status; }

    void paint(QPainter *painter) override;

signals:
    void linkChanged();
    void statusChanged();

private:
    void setStatus(const QString &status);

    LogoPreviewLoader m_loader;
    QTimer m_typingPause;
    QString m_link;
    QString m_status = QStringLiteral("empty");
    QImage m_image;
};

} // namespace restaurant
