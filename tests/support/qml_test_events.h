#pragma once

#include <QObject>

class QQmlEngine;
class QQuickItem;

namespace testsupport {

// drainEvents for Quick tests, which check that nothing happened after a drain rather
// than after a fixed wait: `testEvents.drain()`; `testEvents.settle(item)` before a layout
// check instead of a wait for the screen to settle.
class QmlTestEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void drain() const;
    // Drains, and lets the window of `item` lay out what is waiting for it (polish), until
    // neither finds anything left; false if the window never got there.
    Q_INVOKABLE bool settle(QQuickItem *item) const;
};

// Puts a QmlTestEvents, owned by the engine, in its root context as `testEvents`.
void exposeTestEvents(QQmlEngine *engine);

} // namespace testsupport
