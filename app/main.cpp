#include "app/app_entry.h"
#include "app/app_frame.h"

#include <QQuickView>

// The application's entry point. The arguments are not read by the application.
extern "C" Q_DECL_EXPORT int orvanel_app_main(int, char **, plugins::PluginRegistry *registry, QQuickView *window)
{
    if (!registry || !window)
        return 1;
    auto *frame = new app::AppFrame(*registry, *window);
    if (!frame->start()) {
        delete frame;
        return 1;
    }
    return 0;
}

static_assert(std::is_same_v<decltype(&orvanel_app_main), OrvanelAppMain>);
