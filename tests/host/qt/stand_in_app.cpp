// A stand-in for the application library: it tells the test what the program gave it,
// then closes the window after its first frame.
#include "app/app_entry.h"
#include "platform/plugins/plugin_registry.h"

#include <QQuickView>
#include <QUrl>

#include <dlfcn.h>

#include <cstdio>

// Prints the library path and arguments at once, but the window and plugin lines only after a
// frame. Returning 0 therefore means that the window is set up, not that it was shown; the caller
// has to run the event loop for the rest.
extern "C" Q_DECL_EXPORT int orvanel_app_main(int argc, char **argv, plugins::PluginRegistry *registry,
                                              QQuickView *window)
{
    Dl_info self{};
    // Looking up its own address gives the file this code was loaded from, which tells two copies
    // of the library apart.
    if (dladdr(reinterpret_cast<void *>(&orvanel_app_main), &self) && self.dli_fname)
        std::printf("library %s\n", self.dli_fname);
    for (int i = 0; i < argc; ++i)
        std::printf("argument %s\n", argv[i]);
    if (!registry || !window)
        return 1;
    if (qEnvironmentVariable("ORVANEL_STAND_IN_APP") == QStringLiteral("broken-root-view")) {
        window->setSource(QUrl::fromLocalFile(QStringLiteral("/nonexistent/RootView.qml")));
        return window->status() == QQuickView::Ready ? 0 : 1;
    }
    // Queued, so the window closes from the event loop and not inside the signal; single shot, so
    // a further frame does not print the lines again.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [registry, window] {
            std::printf("window %s %d %d %d %d\n", qPrintable(window->title()), window->x(), window->y(),
                        window->width(), window->height());
            std::printf("plugins %s\n", qPrintable(registry->registrationOrder().join(QLatin1Char(','))));
            std::fflush(stdout);
            window->close();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return 0;
}

// A symbol with C linkage carries no parameter types, so a signature that drifts from
// OrvanelAppMain would link or load unnoticed; this stops the build instead.
static_assert(std::is_same_v<decltype(&orvanel_app_main), OrvanelAppMain>);
