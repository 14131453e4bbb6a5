#pragma once

#include <QString>

#include <optional>

namespace workspace {

inline const QString kInvalidDiscountAmount = QStringLiteral("Montant de remise invalide.");
inline const QString kInvalidDiscountPercent = QStringLiteral("Pourcentage de remise invalide.");

// A typed discount: "," or "." as separator; empty text, letters and anything that is not
// a finite decimal number ("NaN", "Infinity", hexadecimal) give nothing. Signs and limits
// are left to the order controller, which clamps them.
std::optional<double> parseDiscountInput(const QString &text);
// The sheet's texts: the hint "Ex: 10 (max 12%)" and a chip label "5.0%".
QString discountPercentHint(double maxPercent);
QString discountChipLabel(double percent);

} // namespace workspace
