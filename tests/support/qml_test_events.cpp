#include "qml_test_events.h"

#include "drain_events.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace testsupport {

void QmlTestEvents::drain() const
{
    drainEvents();
}

void exposeTestEvents(QQmlEngine *engine)
{
    engine->rootContext()->setContextProperty(QStringLiteral("testEvents"), new QmlTestEvents(engine));
}

} // namespace testsupport
