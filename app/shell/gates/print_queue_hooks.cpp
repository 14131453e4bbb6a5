/*
 * Supplies two fixed answers: a future that resolves to false and a plain value of true. Neither
 * reads the Ref it receives, so neither depends on another provider.
 */
#include "print_queue_hooks.h"

namespace gates {

namespace {
QCoro::Task<bool> noPrinterConfigured()
{
    co_return false;
}
} // namespace

const state::FutureProvider<bool> printerJobQueueShouldBootstrapProvider(
    QStringLiteral("printerJobQueueShouldBootstrapProvider"), [](state::Ref &) { return noPrinterConfigured(); });

const state::Provider<bool> printerJobQueueBootstrapProvider(QStringLiteral("printerJobQueueBootstrapProvider"),
                                                             [](state::Ref &) { return true; });

} // namespace gates
