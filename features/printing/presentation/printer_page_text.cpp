/*
 * Builds the French texts of the printer pages, plus the sample ticket of the layout page, as pure
 * functions of their arguments. The summaries share a few helpers: a printer is described either
 * by its network address or by its terminal, and optional parts are left out when blank so that no
 * stray separator appears. The longer labels, such as the status label, are built on top of those
 * summaries.
 */
#include "printer_page_text.h"

#include <QStringList>

namespace printing {

namespace {

QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// The test is on the value alone, so a prefix such as "SN " is not printed without its number.
void appendWhenSet(QStringList &parts, const QString &prefix, const QString &value)
{
    if (!value.isEmpty())
        parts.append(prefix + value);
}

// Empty when the buzzer is off, which lets appendWhenSet() drop the part without a test of its
// own.
QString buzzerPart(const PrinterConfig &config)
{
    return config.buzzer.enabled ? QStringLiteral("Buzzer x") + QString::number(config.buzzer.repeatCount) : QString();
}

// Address and paper width are unconditional; the name and the buzzer follow only when present. A
// name made of spaces counts as absent.
QString networkSummary(const PrinterConfig &config)
{
    QString text = config.ip + QLatin1Char(':') + QString::number(config.port) + QStringLiteral(" - ") +
                   config.paperWidth.label();
    if (!config.name.trimmed().isEmpty())
        text += QStringLiteral(" - ") + config.name;
    if (config.buzzer.enabled)
        text += QStringLiteral(" - ") + buzzerPart(config);
    return text;
}

bool isEmbedded(const PrinterConfig &config)
{
    return config.connectionType == PrinterConnectionType::embedded;
}

} // namespace

// Any connection type other than embedded takes the network form. The embedded form has no address
// and puts the model, serial number and host name in its place.
QString printerSummary(const PrinterConfig &config)
{
    if (!isEmbedded(config))
        return networkSummary(config);
    QStringList parts{QStringLiteral("Imprimante integree"), config.paperWidth.label()};
    appendWhenSet(parts, QString(), trimmed(config.detectedModel));
    appendWhenSet(parts, QStringLiteral("SN "), trimmed(config.detectedSerial));
    appendWhenSet(parts, QStringLiteral("Hote "), trimmed(config.hostDeviceName));
    appendWhenSet(parts, QString(), buzzerPart(config));
    return parts.join(QStringLiteral(" - "));
}

// Missing connection details are tested before the enabled flag, so a disabled role that was not
// configured shows the description and not "Desactivee".
QString printerStatusLabel(const PrinterConfig &config, const QString &description)
{
    if (!config.hasConnectionDetails())
        return description;
    return config.enabled ? printerSummary(config) : QStringLiteral("Desactivee - ") + printerSummary(config);
}

QString attachedBuzzerSubtitle(const PrinterConfig &config)
{
    if (!config.buzzer.enabled)
        return QStringLiteral("Desactive");
    return QStringLiteral("Actif - ") + config.buzzer.pinMode.label() + QStringLiteral(" - ") +
           QString::number(config.buzzer.repeatCount) + QStringLiteral(" impulsion(s)");
}

// The numbered markers are filled in order. A count of 2, a pulse of 100 ms and a pause of 50 ms
// end the text with "2 impulsion(s), 100 ms, pause 50 ms"; the pin label comes just before. When
// off, the text explains the feature.
QString buzzerSummary(const PrinterBuzzerSettings &buzzer)
{
    if (!buzzer.enabled)
        return QStringLiteral("Declenche un signal sonore sur la sortie RJ11 apres impression.");
    return QStringLiteral("Actif - %1, %2 impulsion(s), %3 ms, pause %4 ms")
        .arg(buzzer.pinMode.label())
        .arg(buzzer.repeatCount)
        .arg(buzzer.pulseDurationMs)
        .arg(buzzer.pauseBetweenPulsesMs);
}

// Reuses the network summary as it is. The embedded form repeats the parts of printerSummary() and
// adds the detected version after the serial number.
QString currentConfigurationLabel(const PrinterConfig &config)
{
    if (!isEmbedded(config))
        return QStringLiteral("Configuration actuelle : ") + networkSummary(config);
    QStringList parts{QStringLiteral("Configuration actuelle : imprimee sur le terminal"), config.paperWidth.label()};
    appendWhenSet(parts, QString(), trimmed(config.detectedModel));
    appendWhenSet(parts, QStringLiteral("SN "), trimmed(config.detectedSerial));
    appendWhenSet(parts, QStringLiteral("v"), trimmed(config.detectedVersion));
    appendWhenSet(parts, QStringLiteral("Hote "), trimmed(config.hostDeviceName));
    appendWhenSet(parts, QString(), buzzerPart(config));
    return parts.join(QStringLiteral(" - "));
}

// Pending leaves the switch and shares the final return, so a value outside the three cases also
// reads as waiting. PrinterQueuePageModel uses these names as section ids, so they must stay
// distinct.
QString queueStatusName(PrinterQueuedJobStatus status)
{
    switch (status) {
    case PrinterQueuedJobStatus::sent: return QStringLiteral("Envoyes");
    case PrinterQueuedJobStatus::failed: return QStringLiteral("Echecs");
    case PrinterQueuedJobStatus::pending: break;
    }
    return QStringLiteral("En attente");
}

// A missing or blank ticket kind falls back to the role's own ticket title.
QString queuedJobTitle(const PrinterQueuedJob &job)
{
    const QString kind = trimmed(job.ticketKind);
    return kind.isEmpty() ? job.role.ticketTitle() : kind;
}

QString queuedJobSubtitle(const PrinterQueuedJob &job)
{
    const QString label = trimmed(job.ticketLabel);
    if (label.isEmpty())
        return QStringLiteral("Statut : ") + queueStatusName(job.status);
    return label + QStringLiteral(" - ") + queueStatusName(job.status);
}

// Walks a fixed list of sample lines in print order and lets the layout decide on each: hidden
// components are dropped, the others take the layout's size. Only the header, the subtitle and the
// item numbering depend on the role.
RoomTicketDocument buildLayoutPreviewDocument(const PrinterTicketLayoutConfig &layout, PrinterRole role)
{
    using C = TicketLayoutComponent;
    struct Sample {
        // No component marks a blank spacer line.
        std::optional<C::Value> component;
        RoomTicketAlign align;
        QString text;
    };
    const bool kitchen = role == PrinterRole::cuisine;
    const QString header = kitchen ? QStringLiteral("TABLE 4") : role.ticketTitle();
    const QString subtitle = role == PrinterRole::caisse
                                 ? QStringLiteral("NOTE")
                                 : QStringLiteral("COMMANDE ") + role.storageValue().toUpper();
    const auto L = RoomTicketAlign::left;
    const auto M = RoomTicketAlign::center;
    const QList<Sample> samples{
        {C::primaryHeader, M, header},
        {C::subtitle, M, subtitle},
        {std::nullopt, L, QString()},
        {C::deliveryHighlight, M, QStringLiteral("LIVRAISON 12:30")},
        {C::contextInfo, L, QStringLiteral("Client : M. Martin")},
        {C::contextInfo, L, QStringLiteral("Telephone : 00 00 00 00 00")},
        {C::sectionHeader, M, QStringLiteral("ENTREES")},
        {C::categoryHeader, L, QStringLiteral("ASSIETTES")},
        {C::itemTitle, L, kitchen ? QStringLiteral("1. MEZZE ROYAL") : QStringLiteral("1 - MEZZE ROYAL")},
        {C::modificationLine, L, QStringLiteral("MODIFICATIONS PLANCHA")},
        {C::itemDetail, L, QStringLiteral("SANS TABOULE")},
        {C::modificationLine, L, QStringLiteral("MODIFICATIONS SANDWICH")},
        {C::itemDetail, L, QStringLiteral("AVEC HOUMOUS")},
        {C::itemDetail, L, QStringLiteral("SUPP. FROMAGE")},
        {C::total, L, QStringLiteral("TOTAL : 59.00 EUR")},
        {std::nullopt, L, QString()},
        {C::footerDateTime, M, QStringLiteral("31/03/2026")},
        {C::footerDateTime, M, QStringLiteral("12:30")},
    };
    RoomTicketDocument document;
    for (const Sample &sample : samples) {
        // Spacers are handled before the layout is asked, so they stay whatever is hidden. Hiding
        // only itemDetail drops its 3 samples and leaves 15 of the 18 lines.
        if (!sample.component) {
            document.lines.append(RoomTicketLine::blank());
            continue;
        }
        if (!layout.isVisible(*sample.component))
            continue;
        document.lines.append({sample.text, sample.align, layout.sizeFor(*sample.component)});
    }
    return document;
}

} // namespace printing
