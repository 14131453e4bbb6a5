#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ordering {

// Follows the one touch that may swipe between the picker's categories, from where it
// went down to where it left; the view hands it the touches and lets them through to the cards.
class CategorySwipe : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the picker")

public:
    using QObject::QObject;

    Q_INVOKABLE void pointerDown(int pointerId, qreal x, qreal y);
    Q_INVOKABLE void pointerUp(int pointerId, qreal x, qreal y);
    Q_INVOKABLE void pointerCancel(int pointerId);

signals:
    // -1 for the previous category, 1 for the next, 0 for a touch that was no swipe.
    void swiped(int delta);

private:
    void reset();

    std::optional<int> m_pointer;
    std::optional<QPointF> m_start;
};

} // namespace ordering
