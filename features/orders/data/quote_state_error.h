#pragma once

#include <QString>

#include <stdexcept>

namespace orders {

// The order cannot become a quote (already sent to production, closed or empty);
// raised before anything is written. The message is the machine text "quote_not_allowed".
class QuoteStateError : public std::logic_error {
public:
    explicit QuoteStateError(const QString &message) : std::logic_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

inline const QString quoteNotAllowed = QStringLiteral("quote_not_allowed");

} // namespace orders
