#include "version_pages_fixture.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Orvanel_GeneralSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

class VersionPagesSetup : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE int openedLinks() const { return m_withLink ? int(m_withLink->launcher.opened.size()) : 0; }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_withLink = std::make_unique<generalsettingstest::VersionPagesFixture>();
        m_withoutLink = std::make_unique<generalsettingstest::VersionPagesFixture>();
        m_withoutLink->setRelease(general_settings::AppReleaseInfo{.buildNumber = 44, .downloadUrl = QStringLiteral("  ")});
        engine->rootContext()->setContextProperty(QStringLiteral("withLinkScope"), &m_withLink->scope);
        engine->rootContext()->setContextProperty(QStringLiteral("withoutLinkScope"), &m_withoutLink->scope);
        engine->rootContext()->setContextProperty(QStringLiteral("setup"), this);
    }

private:
    std::unique_ptr<generalsettingstest::VersionPagesFixture> m_withLink;
    std::unique_ptr<generalsettingstest::VersionPagesFixture> m_withoutLink;
};

QUICK_TEST_MAIN_WITH_SETUP(version_pages, VersionPagesSetup)

#include "version_pages_quick_main.moc"
