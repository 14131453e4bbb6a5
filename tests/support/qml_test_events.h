#pragma once

#include <QObject>

class QQmlEngine;

namespace testsupport {

// drainEvents for Quick tests, which check that nothing happened after a drain rather
// than after a fixed wait: `testEvents.drain()`.
class QmlTestEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void drain() const;
};

// Puts a QmlTestEvents, owned by the engine, in its root context as `testEvents`.
void exposeTestEvents(QQmlEngine *engine);

} // namespace testsupport
