#include "app/app_setup.h"

#include <QCoro/QCoroQml>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Orvanel_StartupPlugin)

extern "C" Q_DECL_EXPORT void orvanel_app_setup(QQmlEngine *engine)
{
    QCoro::Qml::registerTypes();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}
