/*
 * Stores the cash-register settings and opens a cash drawer over the network by sending raw bytes
 * through the printer service. Both coroutines answer with a result holding French text to show.
 * Opening the drawer starts from the settings passed in or the stored ones, completes the address
 * and port from the caisse printer's configuration, then parses the command text; nothing is sent
 * until these steps have succeeded. Exceptions thrown while saving or sending become error
 * results.
 */
#include "cash_register_settings_controller.h"

#include "features/payment/application/cash_register_settings_providers.h"
#include "features/printing/application/printer_service_providers.h"
#include "features/printing/application/printer_settings_providers.h"

#include "platform/state/error_text.h"
#include "platform/state/provider_container.h"

#include <exception>

namespace payment {

using core::SettingsActionResult;

namespace {

// Takes a qint64 so that the range is checked before the value is narrowed to int: 0 and 70000 are
// refused, 65535 passes.
bool isPort(qint64 port)
{
    return port >= 1 && port <= 65535;
}

} // namespace

QCoro::Task<SettingsActionResult> CashRegisterSettingsController::saveSettings(CashRegisterSettings settings)
{
    try {
        const auto repository = m_container.read(cashRegisterSettingsRepositoryProvider);
        auto saving = repository->save(std::move(settings));
        co_await saving;
        // Reached only when the awaited save has not thrown, so a failed save leaves the stream
        // provider untouched.
        m_container.invalidate(cashRegisterSettingsStreamProvider);
    } catch (const std::exception &) {
        // The text is built inside the handler because std::current_exception() has nothing to
        // return once the handler is left.
        co_return SettingsActionResult::error(QStringLiteral("Erreur lors de l enregistrement caisse : ") +
                                              state::errorText(std::current_exception()));
    }
    co_return SettingsActionResult::success(QStringLiteral("Reglages caisse enregistres."));
}

QCoro::Task<SettingsActionResult> CashRegisterSettingsController::triggerCashDrawer(
    std::optional<CashRegisterSettings> given)
{
    CashRegisterSettings drawer;
    if (given) {
        drawer = *given;
    } else {
        // Named locals: g++ 12 mishandles temporaries inside a co_await expression.
        const auto repository = m_container.read(cashRegisterSettingsRepositoryProvider);
        auto fetching = repository->fetch();
        drawer = co_await fetching;
    }
    // Applies to settings passed in as well as stored ones, and comes before the printer settings
    // are read.
    if (!drawer.cashDrawerEnabled)
        co_return SettingsActionResult::error(QStringLiteral("Le tiroir caisse est desactive dans les reglages."));

    const auto printerSettings = m_container.read(printing::printerSettingsRepositoryProvider);
    auto fetchingPrinters = printerSettings->fetch();
    const auto printers = co_await fetchingPrinters;
    const printing::PrinterConfig &printer = printers.caisse;

    QString address = drawer.cashDrawerIp.trimmed();
    // The drawer's own address wins; the printer's is borrowed only when that one is blank and the
    // printer is on the LAN.
    if (address.isEmpty() && printer.connectionType == printing::PrinterConnectionType::lan)
        address = printer.ip.trimmed();
    // The first valid port wins, whichever address was kept: drawer 0 and printer 9101 give 9101,
    // drawer 70000 and printer 0 give 9100.
    const int port = isPort(drawer.cashDrawerPort) ? int(drawer.cashDrawerPort)
                     : isPort(printer.port)         ? printer.port
                                                    : 9100;
    if (address.isEmpty())
        co_return SettingsActionResult::error(
            QStringLiteral("Adresse IP tiroir manquante. Configurez une IP dans Caisse ou une imprimante caisse LAN."));

    const auto bytes = parseKickHex(drawer.cashDrawerKickHex);
    if (!bytes)
        co_return SettingsActionResult::error(
            QStringLiteral("Commande Kick Drawer invalide. Exemple attendu : 1B 70 00 19 FA"));

    try {
        const auto service = m_container.read(printing::printerServiceProvider);
        const QString successMessage = QStringLiteral("Tiroir caisse ouvert (%1:%2).").arg(address).arg(port);
        auto sending = service->sendRawBytes(*bytes, address, port, successMessage);
        const auto result = co_await sending;
        co_return SettingsActionResult{result.success, result.message};
    } catch (const std::exception &) {
        co_return SettingsActionResult::error(QStringLiteral("Erreur ouverture tiroir : ") + state::errorText(std::current_exception()));
    }
}

std::optional<QByteArray> CashRegisterSettingsController::parseKickHex(const QString &text)
{
    QByteArray digits;
    for (const QChar c : text) {
        // isDigit() also accepts the decimal digits of other scripts, which would not survive the
        // cast to char, hence the ASCII limit.
        if (c.isDigit() && c.unicode() < 128)
            digits.append(char(c.unicode()));
        else if ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            digits.append(char(c.unicode()));
    }
    // fromHex() would accept an odd count too and pair the digits differently, so it is refused
    // first: "1B 7" has three digits and gives none, "1B 70" gives two bytes.
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return std::nullopt;
    return QByteArray::fromHex(digits);
}

} // namespace payment
