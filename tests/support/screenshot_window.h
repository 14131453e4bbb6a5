#pragma once

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace testsupport {

// Builds a window from QML text, lets it settle and saves what it shows; false (with the
// QML errors) when the text makes no window or the file cannot be written.
inline bool renderWindowToFile(QQmlEngine &engine, const QString &qml, const QString &file)
{
    QQmlComponent component(&engine);
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/screenshot.qml")));
    std::unique_ptr<QObject> made(component.create());
    auto *window = qobject_cast<QQuickWindow *>(made.get());
    if (!window) {
        qWarning().noquote() << component.errorString();
        return false;
    }
    window->show();
    QTest::qWait(1500);
    return window->grabWindow().save(file);
}

} // namespace testsupport
