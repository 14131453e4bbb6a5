#pragma once

#include <QMessageLogContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QRegularExpression>
#include <QString>
#include <QtQuickTest>

#include <cstdio>

namespace testsupport {

// Counts the QML warnings (those naming a .qml file and line, or raised from one) while it
// lives, passing every message on to the handler it found.
class QmlWarningCounter {
public:
    QmlWarningCounter() = default;
    QmlWarningCounter(const QmlWarningCounter &) = delete;
    QmlWarningCounter &operator=(const QmlWarningCounter &) = delete;
    ~QmlWarningCounter()
    {
        if (s_installed)
            qInstallMessageHandler(s_previous);
    }

    // Put in front of the handlers installed so far (the test log's among them), and
    // hears the engine's own warnings (bindings, components), which it may keep off stderr.
    static void install(QQmlEngine *engine)
    {
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings) {
                ++s_count;
                std::fprintf(stderr, "QML warning: %s\n", qPrintable(warning.toString()));
            }
        });
        if (s_installed)
            return;
        s_previous = qInstallMessageHandler(&handle);
        s_installed = true;
    }
    static int count() { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        static const QRegularExpression qmlLine(QStringLiteral("\\.qml:\\d+"));
        const bool fromQml = context.file && QString::fromUtf8(context.file).endsWith(QLatin1String(".qml"));
        if (type == QtWarningMsg && (fromQml || qmlLine.match(message).hasMatch()))
            ++s_count;
        if (s_previous)
            s_previous(type, context, message);
    }

    inline static QtMessageHandler s_previous = nullptr;
    inline static bool s_installed = false;
    inline static int s_count = 0;
};

// As QUICK_TEST_MAIN_WITH_SETUP, and the run fails when a QML warning was printed while
// the pages, sheets and dialogs loaded or ran. The setup class calls
// QmlWarningCounter::install() first thing in qmlEngineAvailable, once the test log has
// put its own handler in place.
inline int runQuickTestsFailingOnQmlWarnings(int argc, char **argv, const char *name, QObject *setup)
{
    QmlWarningCounter counter;
    const int failed = quick_test_main_with_setup(argc, argv, name, nullptr, setup);
    if (QmlWarningCounter::count() > 0) {
        std::fprintf(stderr, "FAIL: %d QML warning(s) while the screens loaded or ran (see above)\n",
                     QmlWarningCounter::count());
        return failed != 0 ? failed : 1;
    }
    return failed;
}

} // namespace testsupport

#define ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(name, QuickTestSetupClass)                                              \
    int main(int argc, char **argv)                                                                                \
    {                                                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        QuickTestSetupClass setup;                                                                                 \
        return testsupport::runQuickTestsFailingOnQmlWarnings(argc, argv, #name, &setup);                         \
    }
