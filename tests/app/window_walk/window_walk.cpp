// Stands in for app.so beside a copy of orvanel_pos: loads the real application library
// into the program's own window, then walks it as a user would (clicks on what the
// screens show, typed keys) and saves what the window shows at each named step.
//   ORVANEL_WALK_APP     the real app.so
//   ORVANEL_WALK_OUTPUT  the folder of the PNG files
//   ORVANEL_WALK_PREFIX  put before each file's name (the store walked)
//   ORVANEL_WALK_MAIL    the owner's account
//   ORVANEL_WALK_SCENARIO  "print": printers on this machine, one refusing, in place of the first evening
//   ORVANEL_WALK_SCRIPT  outage-first, outage-account or outage-second for the outage walk
#include "app/app_entry.h"
#include "outage_walk.h"
#include "walk_print.h"
#include "walk_steps.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

extern "C" Q_DECL_EXPORT int orvanel_app_main(int argc, char **argv, plugins::PluginRegistry *registry, QQuickView *window)
{
    static QLibrary application(qEnvironmentVariable("ORVANEL_WALK_APP"));
    const auto realMain = reinterpret_cast<OrvanelAppMain>(application.resolve(orvanelAppMainSymbol));
    if (!realMain) {
        std::fprintf(stderr, "walk: %s\n", qPrintable(application.errorString()));
        return 1;
    }
    const int started = realMain(argc, argv, registry, window);
    if (started != 0)
        return started;
    QTimer::singleShot(0, window, [window] {
        walk::Walker walker(*window, qEnvironmentVariable("ORVANEL_WALK_OUTPUT"), qEnvironmentVariable("ORVANEL_WALK_PREFIX"));
        // ORVANEL_WALK_SCENARIO=print: the printers' walk in place of the first evening.
        const QString script = qEnvironmentVariable("ORVANEL_WALK_SCRIPT");
        const bool walked = qEnvironmentVariable("ORVANEL_WALK_SCENARIO") == QStringLiteral("print")
            ? walk::walkSignUp(walker) && walk::walkPrintRetry(walker, qEnvironmentVariable("ORVANEL_WALK_OUTPUT"))
                && walk::walkQuotePdf(walker)
            : script == QLatin1String("outage-first")   ? walk::walkOutageFirstDevice(walker)
            : script == QLatin1String("outage-account") ? walk::walkOutageSecondAccount(walker)
            : script == QLatin1String("outage-second")  ? walk::walkOutageSecondDevice(walker)
                                                        : walk::walkFirstEvening(walker);
        std::fprintf(stderr, "walk: %s\n", walked ? "done" : "stopped");
        window->close();
        QCoreApplication::exit(walked ? 0 : 3);
    });
    return 0;
}
