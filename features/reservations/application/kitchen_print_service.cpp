/*
 * Prints the kitchen report on request: it reads the printer settings, loads today's reservations,
 * builds the report data and passes the result to the print queue. An embedded printer gets a
 * document of styled lines, other connection types get raw bytes. Without a usable kitchen printer
 * the call ends in a failed result before any reservation is read.
 */
#include "kitchen_print_service.h"

#include "features/reservations/data/reservations_repository.h"

namespace reservations {

using printing::PrinterConnectionTestResult;
using printing::PrinterRole;

KitchenPrintService::KitchenPrintService(Collaborators collaborators) : m_c(std::move(collaborators)) {}

// The request is taken by value so that it lives in the coroutine's frame; a reference could
// dangle after the first co_await.
QCoro::Task<PrinterConnectionTestResult> KitchenPrintService::printManualReport(KitchenReportRequest request) const
{
    const auto c = m_c; // the service may be rebuilt while this runs
    const printing::PrinterSettings settings = co_await c.printerSettings->fetch();
    const printing::PrinterConfig kitchen = settings.configFor(PrinterRole::cuisine);
    if (!kitchen.enabled || !kitchen.hasConnectionDetails())
        co_return PrinterConnectionTestResult{false, QStringLiteral("Aucune imprimante cuisine configuree."),
                                              std::nullopt, 0};
    // One clock reading gives both the day fetched and the report's time, so a run around midnight
    // does not mix two days.
    const QDateTime now = c.clock->now();
    const QList<Reservation> ofToday = co_await c.reservations->fetchReservationsOfDay(now.toLocalTime().date());
    const auto data = KitchenReservationReportData::build(now, ofToday, request.period);
    const QString successMessage =
        QStringLiteral("Rapport cuisine ") + data.serviceLabel.toLower() + QStringLiteral(" envoye.");
    if (kitchen.connectionType == printing::PrinterConnectionType::embedded) {
        // Widths other than 80 mm are sent as "58mm"; the builder turns the key back into a paper
        // width.
        const QString widthKey =
            kitchen.paperWidth == printing::PrinterPaperWidth::mm80 ? QStringLiteral("80mm") : QStringLiteral("58mm");
        auto document = c.builder->buildDocument(data, widthKey, kitchen.name, request.requesterName,
                                                 request.restaurantAddress, request.restaurantName,
                                                 request.restaurantPhone);
        co_return co_await c.queue->enqueueAndSendDocument(std::move(document), PrinterRole::cuisine, successMessage);
    }
    auto bytes = c.builder->build(data, kitchen.paperWidth, kitchen.name, request.requesterName, request.restaurantAddress,
                                  request.restaurantName, request.restaurantPhone);
    co_return co_await c.queue->enqueueAndSend(std::move(bytes), PrinterRole::cuisine, successMessage);
}

} // namespace reservations
