#include "qml_test_events.h"

#include "drain_events.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>

namespace testsupport {

void QmlTestEvents::drain() const
{
    drainEvents();
}

bool QmlTestEvents::settle(QQuickItem *item) const
{
    QQuickWindow *window = item ? item->window() : nullptr;
    // A layout pass can post work and that work can ask for another pass; each round ends one.
    for (int round = 0; round < 100; ++round) {
        drainEvents();
        if (!window || !QQuickTest::qIsPolishScheduled(window))
            return true;
        if (!QQuickTest::qWaitForPolish(window))
            return false;
    }
    return false;
}

void exposeTestEvents(QQmlEngine *engine)
{
    engine->rootContext()->setContextProperty(QStringLiteral("testEvents"), new QmlTestEvents(engine));
}

} // namespace testsupport
