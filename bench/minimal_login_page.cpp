// The baseline of the start-up bench: a minimal Qt Quick login page in the program's
// style, which writes "login-frame" once its first frame is on screen and quits.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>

#include <cstdio>

namespace {

const char kLoginPage[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Page {
    ColumnLayout {
        width: Math.min(460, parent.width - 32)
        anchors.centerIn: parent
        spacing: 16
        Label { text: "Connexion"; font.pixelSize: 28 }
        TextField { Layout.fillWidth: true; placeholderText: "Adresse e-mail" }
        TextField { Layout.fillWidth: true; placeholderText: "Mot de passe"; echoMode: TextInput.Password }
        Button { Layout.fillWidth: true; text: "Se connecter"; highlighted: true }
    }
}
)";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded; later
    // calls have no effect.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    // The page comes from the string above; the URL only names it in error messages and serves as
    // base for relative paths.
    component.setData(kLoginPage, QUrl(QStringLiteral("qrc:/MinimalLoginPage.qml")));
    auto *page = qobject_cast<QQuickItem *>(component.create());
    // Null when the QML fails to compile or its root is not an item.
    if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    page->setParentItem(view.contentItem());
    page->setSize(QSizeF(1280, 720));
    // frameSwapped can come from the render thread; the queued connection runs the lambda on the
    // application's thread.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [] {
        std::fputs("login-frame\n", stdout);
        // Output to a pipe is buffered, so without the flush the line would reach a reading
        // process only at exit.
        std::fflush(stdout);
        QCoreApplication::quit();
    }, Qt::QueuedConnection);
    view.resize(1280, 720);
    view.show();
    return app.exec();
}
