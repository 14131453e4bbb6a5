/*
 * Turns a printer-independent ticket into a stored map and back, and gives the font size for a
 * paper width and scale. The document hands each line to the line's own toMap and fromMap, so the
 * keys of a line are known in one place.
 */
#include "printable_ticket_document.h"

#include "features/orders/domain/stored_fields.h"

#include <array>

namespace printing {

docdb::Map PrintableTicketLine::toMap() const
{
    return {
        {QStringLiteral("text"), text},
        {QStringLiteral("align"), align == PrintableTicketAlign::center ? QStringLiteral("center") : QStringLiteral("left")},
        {QStringLiteral("size"), size.storageKey()},
        {QStringLiteral("fontPoints"), fontPoints ? docdb::Value(*fontPoints) : docdb::Value()},
    };
}

PrintableTicketLine PrintableTicketLine::fromMap(const docdb::Map &map)
{
    PrintableTicketLine line;
    line.text = orders::stored::text(map, QStringLiteral("text"));
    // Only the exact text "center" centres the line; everything else reads as left.
    line.align = orders::stored::text(map, QStringLiteral("align")) == u"center" ? PrintableTicketAlign::center
                                                                                  : PrintableTicketAlign::left;
    // Without a stored size the line keeps its default scale, normal.
    if (const auto size = orders::stored::optionalText(map, QStringLiteral("size")))
        line.size = TicketTextScale::fromStorageKey(*size);
    line.fontPoints = orders::stored::optionalNumber(map, QStringLiteral("fontPoints"));
    return line;
}

// The new key replaces the old one outright, so nullopt clears the paper width instead of keeping
// it.
PrintableTicketDocument PrintableTicketDocument::copyWith(const std::optional<QString> &newPaperWidthKey) const
{
    return {lines, newPaperWidthKey};
}

docdb::Map PrintableTicketDocument::toMap() const
{
    docdb::Array lineMaps;
    lineMaps.reserve(lines.size());
    for (const auto &line : lines)
        lineMaps.append(line.toMap());
    return {
        {QStringLiteral("lines"), lineMaps},
        {QStringLiteral("paperWidthKey"), paperWidthKey ? docdb::Value(*paperWidthKey) : docdb::Value()},
    };
}

PrintableTicketDocument PrintableTicketDocument::fromMap(const docdb::Map &map)
{
    PrintableTicketDocument document;
    for (const auto &item : orders::stored::mapEntries(map, QStringLiteral("lines")))
        document.lines.append(PrintableTicketLine::fromMap(item));
    document.paperWidthKey = orders::stored::optionalText(map, QStringLiteral("paperWidthKey"));
    return document;
}

double standardFontPoints(PrinterPaperWidth paperWidth, TicketTextScale scale)
{
    static constexpr std::array<double, 5> narrow{7.5, 8.5, 10.0, 12.0, 14.0};
    static constexpr std::array<double, 5> wide{8.0, 9.0, 10.5, 12.5, 15.0};
    // The scale's enum number picks the column, so both tables must follow the order of
    // TicketTextScale::Value and grow with it: index 2 gives 10.0 points on mm58 and 10.5 on mm80.
    const auto index = static_cast<std::size_t>(TicketTextScale::Value(scale));
    return paperWidth == PrinterPaperWidth::mm58 ? narrow[index] : wide[index];
}

} // namespace printing
