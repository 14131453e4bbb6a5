/*
 * Turns typed text into a whole quantity, with a second submission asked for large ones, and
 * parses a typed price. submit() relies on submitValue(), which either returns a number or stores
 * an error or a number to confirm, which helperText() and submitLabel() then show. A real change
 * of the text drops both.
 */
#include "manual_quantity_dialog_model.h"

#include <cmath>

namespace ordering {

void ManualQuantityDialogModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_errorText.reset();
    m_pendingConfirmation.reset();
    emit changed();
}

void ManualQuantityDialogModel::start(int quantity)
{
    setText(QString::number(quantity));
}

QString ManualQuantityDialogModel::helperText() const
{
    if (m_errorText)
        return *m_errorText;
    if (m_pendingConfirmation)
        return QStringLiteral("Vous avez saisi %1 articles. Appuyez encore sur Confirmer.").arg(*m_pendingConfirmation);
    return QStringLiteral("0 retire la selection.");
}

QString ManualQuantityDialogModel::submitLabel() const
{
    return m_pendingConfirmation ? QStringLiteral("Confirmer") : QStringLiteral("Appliquer");
}

std::optional<int> ManualQuantityDialogModel::submitValue()
{
    bool ok = false;
    const int value = m_text.trimmed().toInt(&ok);
    if (!ok || value < 0) {
        m_errorText = QStringLiteral("Entrez un nombre valide.");
        m_pendingConfirmation.reset();
        emit changed();
        return std::nullopt;
    }
    // With "1200" the first call stores 1200 and returns nothing; the second finds the same number
    // and returns it. "999" returns at once. An empty optional equals no number, so a first
    // submission can't pass as confirmed.
    if (value < 1000 || m_pendingConfirmation == value)
        return value;
    m_errorText.reset();
    m_pendingConfirmation = value;
    emit changed();
    return std::nullopt;
}

void ManualQuantityDialogModel::submit()
{
    if (const auto value = submitValue())
        emit accepted(*value);
}

std::optional<double> parseRandomPrice(const QString &text)
{
    QString normalized = text.trimmed();
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    if (normalized.isEmpty() || !ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

} // namespace ordering
