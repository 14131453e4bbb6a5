/*
 * Writes the kitchen report in two forms, as ESC/POS bytes and as a list of styled lines. Each
 * public method fills in the blank header values, writes its own heading and ending, and calls
 * writeBody for the middle. The body speaks to a ReportSink, whose two subclasses decide how a
 * title, a text or a subtotal is rendered. In the byte form a style stays on until another command
 * changes it, so the order of commands matters; in the document each line carries its own style.
 */
#include "kitchen_reservation_report_builder.h"

#include "features/printing/application/thermal_printer_codec.h"

namespace reservations {

using namespace kitchenreport;
using printing::PrintableTicketAlign;
using printing::PrintableTicketLine;
using printing::TicketTextScale;

namespace {

// The report's widths are those of 58 mm paper (32 characters a line); wider paper widens
// every one of them in proportion, so that the report fills the line it is printed on.
constexpr int kNarrowColumns = 32;

// Counts characters at normal size; for enlarged text the byte form passes a smaller width itself.
int columnsOf(printing::PrinterPaperWidth paper)
{
    return paper.charsPerLine(TicketTextScale::normal);
}

// What differs between the two layouts; the report's body is written once over it.
class ReportSink {
public:
    explicit ReportSink(int columns) : m_columns(columns) {}
    virtual ~ReportSink() = default;
    // Multiplies before dividing, since the division drops the remainder: for 48 columns, 28
    // becomes 28 * 48 / 32 = 42, whereas 28 / 32 first would give 0.
    int width(int narrowWidth) const { return narrowWidth * m_columns / kNarrowColumns; }
    QString equals() const { return QString(m_columns, QLatin1Char('=')); }
    QString dashes() const { return QString(m_columns, QLatin1Char('-')); }
    virtual void sectionTitle(const QString &title) = 0;
    virtual void text(const QString &text) = 0;
    virtual void blank() = 0;
    virtual void subtotalTitle(const QString &title) = 0;
    virtual void blockHeading(const QString &text) = 0;
    virtual void blockGuests(const QString &text) = 0;

private:
    int m_columns;
};

// Writes one reservation; the separator after it is left to the caller. Only the status line
// depends on `outside`, and blank notes leave no line at all.
void writeBlock(ReportSink &sink, const Reservation &r, bool outside)
{
    sink.blockHeading(formatTime(r.reservedAt) + QStringLiteral("  ") + r.customerName);
    sink.blockGuests(QString::number(r.guests) + QStringLiteral(" pers"));
    // Blanks are caught here because labelLine would print "-" for them instead of "Non
    // renseigne".
    const QString phone = r.phone.trimmed();
    sink.text(labelLine(QStringLiteral("Telephone"), phone.isEmpty() ? QStringLiteral("Non renseigne") : phone));
    sink.text(labelLine(QStringLiteral("Source"), resolveSourceLabel(r)));
    if (outside)
        sink.text(labelLine(QStringLiteral("Statut"), QStringLiteral("HORS PLAGE DE SERVICE")));
    if (!r.notes.trimmed().isEmpty())
        sink.text(labelLine(QStringLiteral("Remarques"), r.notes));
}

void writeSubtotal(ReportSink &sink, const QString &title, int tables, int covers)
{
    sink.subtotalTitle(title);
    sink.text(labelLine(QStringLiteral("Tables"), QString::number(tables)));
    sink.text(labelLine(QStringLiteral("Couverts"), QString::number(covers)));
    sink.blank();
}

// Writes the summary, the service's reservations and those outside its hours, in that order, for
// both forms: a line added here appears in both. The in-window figures are counted from the list,
// while the totals and the outside figures are taken from `data` as they stand.
void writeBody(ReportSink &sink, const KitchenReservationReportData &data, const ReportHeader &header)
{
    const int inWindowGuests = sumGuests(data.inWindowReservations);
    sink.sectionTitle(QStringLiteral("SYNTHESE"));
    sink.text(labelLine(QStringLiteral("Imprimante"), header.printerName));
    sink.text(labelLine(QStringLiteral("Demande par"), header.requesterName));
    sink.text(labelLine(QStringLiteral("Imprime le"), formatDateTime(data.printedAt)));
    sink.text(sink.dashes());
    sink.text(labelLine(QStringLiteral("Tables totales"), QString::number(data.tableCount)));
    sink.text(labelLine(QStringLiteral("Couverts totaux"), QString::number(data.guestCount)));
    sink.text(labelLine(QStringLiteral("Service normal"),
                        tablesAndCovers(int(data.inWindowReservations.size()), inWindowGuests)));
    sink.text(labelLine(QStringLiteral("Hors plage"), tablesAndCovers(data.outsideTableCount, data.outsideGuestCount)));
    sink.blank();

    sink.sectionTitle(QStringLiteral("BLOC DETAIL DU SERVICE"));
    // An empty section keeps its title and says so, and its subtotal is left out.
    if (data.inWindowReservations.isEmpty()) {
        sink.text(QStringLiteral("Aucune reservation pour ce service."));
        sink.blank();
    } else {
        for (const auto &r : data.inWindowReservations) {
            writeBlock(sink, r, false);
            sink.text(sink.dashes());
        }
        writeSubtotal(sink, QStringLiteral("SOUS-TOTAL SERVICE NORMAL"), int(data.inWindowReservations.size()),
                      inWindowGuests);
    }

    sink.sectionTitle(QStringLiteral("HORS PLAGE"));
    if (data.outsideReservations.isEmpty()) {
        sink.text(QStringLiteral("Aucune reservation hors plage pour ce service."));
        sink.blank();
    } else {
        sink.text(QStringLiteral("Reservations a ne pas oublier :"));
        sink.blank();
        for (const auto &r : data.outsideReservations) {
            writeBlock(sink, r, true);
            sink.text(sink.dashes());
        }
        writeSubtotal(sink, QStringLiteral("SOUS-TOTAL HORS PLAGE"), data.outsideTableCount, data.outsideGuestCount);
    }
}

namespace escpos {
// The lengths are given because some commands contain a zero byte, at which a QByteArray built
// from a plain C string would end.
const QByteArray init("\x1B\x40", 2);
const QByteArray center("\x1B\x61\x01", 3);
const QByteArray left("\x1B\x61\x00", 3);
const QByteArray boldOn("\x1B\x45\x01", 3);
const QByteArray boldOff("\x1B\x45\x00", 3);
// A size command sets width and height together, so normalSize ends any of these three.
const QByteArray doubleWidth("\x1D\x21\x10", 3);
const QByteArray doubleHeight("\x1D\x21\x01", 3);
const QByteArray doubleBoth("\x1D\x21\x11", 3);
const QByteArray normalSize("\x1D\x21\x00", 3);
const QByteArray cut("\x1D\x56\x42\x00", 4);
} // namespace escpos

// Collects text and commands in one byte array in call order. Its overrides set no alignment, so
// the body prints with the one that was last sent.
class ByteSink final : public ReportSink {
public:
    using ReportSink::ReportSink;
    QByteArray bytes;

    void raw(const QByteArray &command) { bytes += command; }
    // A text line at its width on 58 mm paper, widened for this paper.
    void line(const QString &text, int narrowWidth = kNarrowColumns)
    {
        const QStringList pieces = wrapText(text, width(narrowWidth));
        // Blank text has no pieces; the line feed still gives it a row.
        if (pieces.isEmpty())
            bytes += '\n';
        for (const QString &piece : pieces)
            bytes += printing::ThermalPrinterCodec::encodeRawText(piece) + '\n';
    }
    void feeds(int count) { bytes += QByteArray(count, '\n'); }

    void sectionTitle(const QString &title) override
    {
        // The rule has as many characters as the paper has columns, and the default width of 32
        // widens to that same number, so it fills one line exactly.
        line(equals());
        line(title);
        line(equals());
    }
    void text(const QString &value) override { line(value); }
    void blank() override { bytes += '\n'; }
    void subtotalTitle(const QString &title) override
    {
        raw(escpos::boldOn);
        line(title);
        raw(escpos::boldOff);
    }
    // Breaks earlier than ordinary text, at 28 of 32 columns, so a long customer name continues on
    // a second line.
    void blockHeading(const QString &value) override { line(value, 28); }
    void blockGuests(const QString &value) override { line(value, 28); }
};

class DocumentSink final : public ReportSink {
public:
    using ReportSink::ReportSink;
    QList<PrintableTicketLine> lines;

    // Appends exactly one line, normalised but not wrapped, however long the text is. Only text()
    // wraps before calling it.
    void add(const QString &text, PrintableTicketAlign align = PrintableTicketAlign::left,
             TicketTextScale size = TicketTextScale::normal)
    {
        lines.append({printing::ThermalPrinterCodec::normalize(text), align, size, std::nullopt});
    }
    void sectionTitle(const QString &title) override
    {
        add(equals());
        add(title, PrintableTicketAlign::left, TicketTextScale::large);
        add(equals());
    }
    void text(const QString &value) override
    {
        const QStringList pieces = wrapText(value, width(kNarrowColumns));
        if (pieces.isEmpty())
            add(QString());
        for (const QString &piece : pieces)
            add(piece);
    }
    void blank() override { add(QString()); }
    void subtotalTitle(const QString &title) override { add(title, PrintableTicketAlign::left, TicketTextScale::large); }
    // Handed over whole, because the widths here count normal-size characters and would not give
    // the break of a large line.
    void blockHeading(const QString &value) override { add(value, PrintableTicketAlign::left, TicketTextScale::large); }
    void blockGuests(const QString &value) override { text(value); }
};

} // namespace

// Returns a complete print job, from the printer's reset to the paper cut. Whatever is switched on
// for a heading is switched off before the body, which relies on normal size and left alignment.
QByteArray KitchenReservationReportBuilder::build(const KitchenReservationReportData &data,
                                                  printing::PrinterPaperWidth paper, const QString &printerName,
                                                  const QString &requesterName, const QString &restaurantAddress,
                                                  const QString &restaurantName, const QString &restaurantPhone) const
{
    const ReportHeader header =
        ReportHeader{printerName, requesterName, restaurantAddress, restaurantName, restaurantPhone}.withFallbacks();
    ByteSink out(columnsOf(paper));
    // The reset comes first: it clears styles left by an earlier job, and would undo the centring
    // if it came after it.
    out.raw(escpos::init + escpos::center);
    out.feeds(7);
    out.raw(escpos::boldOn + escpos::doubleWidth);
    // The title has 24 characters: at 32 columns the width is 20, so it breaks after "RAPPORT
    // DES"; at 48 columns the width is 30 and it stays on one line.
    out.line(QStringLiteral("RAPPORT DES RESERVATIONS"), 20);
    out.raw(escpos::normalSize + escpos::boldOff);
    out.blank();
    out.raw(escpos::doubleHeight);
    out.line(formatLongDate(data.day), 24);
    // Double height is still on from the date above, so the service label prints bold and tall;
    // the next command ends both.
    out.raw(escpos::boldOn);
    out.line(data.serviceLabel.toUpper(), 22);
    out.raw(escpos::boldOff + escpos::normalSize);
    out.blank();
    out.raw(escpos::boldOn + escpos::doubleBoth);
    out.line(header.restaurantName, 16);
    out.raw(escpos::normalSize + escpos::boldOff);
    out.line(header.restaurantAddress, 26);
    out.line(header.restaurantPhone, 26);
    out.blank();
    out.line(out.equals());
    out.blank();
    // Must precede the body, which would otherwise print centred like the heading.
    out.raw(escpos::left);
    writeBody(out, data, header);
    out.raw(escpos::center);
    out.line(out.equals());
    out.raw(escpos::boldOn + escpos::doubleHeight);
    // The text is exactly 22 characters, so it just fits one line at 32 columns; a longer one
    // would wrap.
    out.line(QStringLiteral("FIN DU RAPPORT CUISINE"), 22);
    out.raw(escpos::normalSize + escpos::boldOff);
    // The feeds come before the cut so that they move the last line onwards; after it they would
    // fall on the next ticket.
    out.feeds(7);
    out.raw(escpos::cut);
    return out.bytes;
}

// The same report as styled lines, with no printer commands: alignment and size go with each line,
// so nothing has to be reset around the body. Heading texts are not wrapped here. The key sets the
// columns for rules and wrapping and is returned with the lines, so both describe the same paper.
printing::PrintableTicketDocument KitchenReservationReportBuilder::buildDocument(
    const KitchenReservationReportData &data, const QString &paperWidthKey, const QString &printerName,
    const QString &requesterName, const QString &restaurantAddress, const QString &restaurantName,
    const QString &restaurantPhone) const
{
    const ReportHeader header =
        ReportHeader{printerName, requesterName, restaurantAddress, restaurantName, restaurantPhone}.withFallbacks();
    const auto center = PrintableTicketAlign::center;
    DocumentSink out(columnsOf(printing::PrinterPaperWidth::fromStorageKey(paperWidthKey)));
    out.add(QStringLiteral("RAPPORT DES RESERVATIONS"), center, TicketTextScale::xlarge);
    out.add(formatLongDate(data.day), center, TicketTextScale::large);
    out.add(data.serviceLabel.toUpper(), center, TicketTextScale::large);
    out.blank();
    out.add(header.restaurantName, center, TicketTextScale::xlarge);
    out.add(header.restaurantAddress, center);
    out.add(header.restaurantPhone, center);
    out.blank();
    writeBody(out, data, header);
    out.add(out.equals(), center);
    out.add(QStringLiteral("FIN DU RAPPORT CUISINE"), center, TicketTextScale::large);
    // Three empty lines end the document, in place of the feeds and the cut of the byte form.
    for (int i = 0; i < 3; ++i)
        out.blank();
    return {out.lines, paperWidthKey};
}

} // namespace reservations
