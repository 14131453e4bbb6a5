// Renders the boards over the scene's store and saves one PNG per view:
//   xvfb-run -a boards_screenshots <output folder>
#include "support/screenshot_display.h"
#include "board_scene.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

// A statically linked QML module has to be named here, or its types may be missing when the
// generated source imports Orvanel.Boards.
Q_IMPORT_QML_PLUGIN(Orvanel_BoardsPlugin)

namespace {

// `page` and `action` are pasted unescaped into QML source, so they must be a valid type name and
// valid JavaScript statements.
struct Shot {
    const char *file;
    int width;
    const char *page;
    // Run on the page once it shows; `page` names it.
    const char *action;
};

// An empty action captures the page as it first shows. Names passed to `find` must match an
// objectName in the page, because `find` returns null otherwise and `open()` then has nothing to
// run on.
const Shot kShots[] = {
    {"tables-1280.png", 1280, "TablesPage", ""},
    {"tables-700.png", 700, "TablesPage", ""},
    {"tables-preview-caisse-paid.png", 1280, "TablesPage", "page.model.select('table_paid')"},
    {"tables-preview-bar.png", 1280, "TablesPage", "page.model.select('table_terrasse'); page.model.preview.setMode(0)"},
    {"tables-preview-cuisine.png", 1280, "TablesPage",
     "page.model.select('table_terrasse'); page.model.preview.setMode(1)"},
    {"tables-conflict-sheet.png", 1280, "TablesPage", "find(page, 'conflictSheet').open()"},
    {"tables-new-table-dialog.png", 1280, "TablesPage",
     "page.model.beginNewTable(); find(page, 'newTableDialog').open()"},
    {"takeaway-1280.png", 1280, "TakeawayPage", ""},
    {"takeaway-700.png", 700, "TakeawayPage", ""},
    {"delivery-1280.png", 1280, "DeliveryPage", ""},
    {"delivery-700.png", 700, "DeliveryPage", ""},
    {"delivery-sheet-700.png", 700, "DeliveryPage", "page.model.select(page.model.selectedId)"},
};

// Wraps the page in a window of the shot's width, 720 high, with the action as the body of
// `act()`. `find` searches depth first through `children` and also `data`, since popups are not
// visual children of the item that declares them.
QByteArray sceneSource(const Shot &shot)
{
    return QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\nimport Orvanel.Boards\n"
                             "ApplicationWindow {\n visible: true\n width: ") +
           QByteArray::number(shot.width) +
           QByteArrayLiteral("\n height: 720\n"
                             " function find(item, name) { const lists = [item.children, item.data];"
                             " for (const list of lists) { if (!list) continue; for (let i = 0; i < list.length; ++i) {"
                             " const child = list[i]; if (!child) continue; if (child.objectName === name) return child;"
                             " const found = find(child, name); if (found) return found } } return null }\n"
                             " function act() { ") +
           QByteArray(shot.action) + QByteArrayLiteral(" }\n ") + QByteArray(shot.page) +
           QByteArrayLiteral(" { id: page; anchors.fill: parent; scope: testScope }\n}\n");
}

} // namespace

// Exits with 2 when the display or the output folder argument is not there, 1 when at least one
// shot failed, and 0 when each image was saved.
int main(int argc, char **argv)
{
    // Comes before QGuiApplication, which settles on its platform plugin while it is being
    // constructed.
    if (!testsupport::prepareScreenshotDisplay("boards_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: boards_screenshots <output folder>\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(output.path());

    int failures = 0;
    for (const Shot &shot : kShots) {
        // Each shot gets its own engine and scene, so a selection or an open dialog cannot carry
        // over to the next image. Locals are destroyed in reverse order: the window goes before
        // the scene and the engine it depends on.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        boardstest::BoardScene scene;
        scene.expose(engine);
        QQmlComponent component(&engine);
        component.setData(sceneSource(shot), QUrl(QStringLiteral("file:///boards_screenshot.qml")));
        std::unique_ptr<QObject> root(component.create());
        // Null when the source did not compile or its root is not a window. The shot counts as
        // failed and the loop goes on with the next one.
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        if (!window) {
            std::fprintf(stderr, "%s: %s\n", shot.file, qPrintable(component.errorString()));
            ++failures;
            continue;
        }
        QTest::qWait(1500); // the store's first snapshot and the layout
        QMetaObject::invokeMethod(window, "act");
        QTest::qWait(800); // popups open with an animation
        const QImage image = window->grabWindow();
        if (!image.save(output.filePath(QString::fromLatin1(shot.file)))) {
            std::fprintf(stderr, "%s: not saved\n", shot.file);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
