// Coroutine tasks over the Qt event loop.
#include <QCoro/QCoroTask>
