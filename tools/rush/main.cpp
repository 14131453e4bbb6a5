// orvanel_rush: a Friday evening of several devices, printers and faults, then a check
// that nothing acknowledged was lost and every ticket printed once.
//   orvanel_rush --embedded --devices 3 --seconds 120 --seed 7
//   orvanel_rush --server ws://127.0.0.1:PORT --hours 2 --devices 6
//   orvanel_rush device ...   (one device process; started by the coordinator)
#include "coordinator.h"
#include "device_mode.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("device")) {
        arguments.removeAt(1);
        return rush::runDevice(arguments);
    }
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("run"))
        arguments.removeAt(1);
    return rush::runCoordinator(arguments);
}
