// QML and Qt Quick headers of the screen modules and their generated QML cache sources.
#include <QtQml/qqmlregistration.h>
#include <QtQml/qqmlprivate.h>
#include <QtQml/QJSEngine>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
