// Every reservations test reads local times in Paris, whatever the machine's zone.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace {

const bool parisPinned = [] {
    qputenv("TZ", QByteArrayLiteral("Europe/Paris"));
    tzset();
    return true;
}();

} // namespace
