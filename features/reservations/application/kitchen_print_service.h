#pragma once

#include "kitchen_reservation_report_builder.h"

#include "features/printing/application/printer_job_queue_service.h"
#include "features/printing/application/printer_settings_providers.h"
#include "features/printing/domain/printer_connection_test_result.h"
#include "features/reservations/domain/reservation.h"

#include "core/time/clock.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace reservations {

class ReservationsRepository;

// Who asks and for which restaurant: the report's header.
struct KitchenReportRequest {
    QString requesterName;
    QString restaurantAddress;
    QString restaurantName;
    QString restaurantPhone;
    KitchenServicePeriod period = KitchenServicePeriod::midi;
};

// Prints today's reservations of one service on the kitchen printer through the print queue.
class KitchenPrintService {
public:
    struct Collaborators {
        std::shared_ptr<ReservationsRepository> reservations;
        std::shared_ptr<printing::PrinterSettingsStore> printerSettings;
        std::shared_ptr<printing::PrinterJobQueueService> queue;
        std::shared_ptr<const KitchenReservationReportBuilder> builder;
        std::shared_ptr<const core::Clock> clock;
    };

    explicit KitchenPrintService(Collaborators collaborators);

    // Read and queue failures are passed on.
    QCoro::Task<printing::PrinterConnectionTestResult> printManualReport(KitchenReportRequest request) const;

private:
    Collaborators m_c;
};

} // namespace reservations
