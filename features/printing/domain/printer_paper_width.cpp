/*
 * Maps the paper width to its stored key and label and back, and gives the characters that fit on
 * a line.
 */
#include "printer_paper_width.h"

namespace printing {

QString PrinterPaperWidth::storageKey() const
{
    return m_value == mm58 ? QStringLiteral("58mm") : QStringLiteral("80mm");
}

QString PrinterPaperWidth::label() const
{
    return m_value == mm58 ? QStringLiteral("58 mm") : QStringLiteral("80 mm");
}

PrinterPaperWidth PrinterPaperWidth::fromStorageKey(const std::optional<QString> &text)
{
    return text && *text == u"58mm" ? mm58 : mm80;
}

int PrinterPaperWidth::charsPerLine(TicketTextScale scale) const
{
    static constexpr std::array<int, 5> narrow{40, 36, 32, 16, 12};
    static constexpr std::array<int, 5> wide{60, 54, 48, 24, 18};
    // Both arrays must follow the order of TicketTextScale::Value: index 3 gives 16 characters on
    // mm58 and 24 on mm80.
    const auto index = static_cast<std::size_t>(TicketTextScale::Value(scale));
    return m_value == mm58 ? narrow[index] : wide[index];
}

} // namespace printing
