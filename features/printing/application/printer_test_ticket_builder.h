#pragma once

#include "features/printing/domain/printer_paper_width.h"

#include "core/time/clock.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace printing {

// The ESC/POS bytes of the test ticket of a network printer: restaurant, date of the
// test, the printer's settings, who asked, a full-width rule, the alphabet and the
// digits in three sizes. Texts are never cut to the paper.
class PrinterTestTicketBuilder {
public:
    explicit PrinterTestTicketBuilder(std::shared_ptr<const core::Clock> clock = nullptr);

    QByteArray build(const QString &ip, PrinterPaperWidth paperWidth, int port, const QString &printerName,
                     const QString &roleLabel, const QString &jobTitle, const QString &userName,
                     const QString &restaurantName) const;

private:
    std::shared_ptr<const core::Clock> m_clock;
};

} // namespace printing
