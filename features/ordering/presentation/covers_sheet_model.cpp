/*
 * Keeps the state of a cover-count sheet that offers direct chips up to 12 and a typed field
 * beyond. start() loads the current count, and each state change emits changed(), which rebuilds
 * the chip rows. A choice leaves through accepted(); the current count itself moves only at the
 * next start().
 */
#include "covers_sheet_model.h"

#include <QVariantMap>

namespace ordering {

void CoversSheetModel::start(int currentCovers)
{
    m_current = currentCovers;
    m_manual = currentCovers > 12;
    m_text = m_manual ? QString::number(currentCovers) : QString();
    m_error.clear();
    emit changed();
}

CoversSheetModel::CoversSheetModel(QObject *parent) : QObject(parent)
{
    // The chips follow the current number and the manual mode.
    connect(this, &CoversSheetModel::changed, this, [this] { m_chips.setRows(chipRows()); });
    // The connection only serves later changes, so the first rows are filled here.
    m_chips.setRows(chipRows());
}

QVariantList CoversSheetModel::chipRows() const
{
    QVariantList list;
    for (int covers = 1; covers <= 12; ++covers)
        list.append(QVariantMap{{QStringLiteral("id"), QString::number(covers)},
                                {QStringLiteral("label"), QString::number(covers)},
                                {QStringLiteral("covers"), covers},
                                {QStringLiteral("selected"), covers == m_current}});
    list.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("more")},
                            {QStringLiteral("label"), QStringLiteral("12+")},
                            {QStringLiteral("covers"), -1},
                            {QStringLiteral("selected"), m_manual}});
    return list;
}

void CoversSheetModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

void CoversSheetModel::enterManualMode()
{
    m_manual = true;
    m_error.clear();
    // A current count of 15 stays in the field for editing, while a current count of 4 opens an
    // empty one.
    if (m_current <= 12)
        m_text.clear();
    emit changed();
}

void CoversSheetModel::submit()
{
    bool ok = false;
    // Empty, non-numeric or overflowing text leaves ok false; 0 and negative numbers parse and end
    // in the last branch with 1 to 12.
    const int covers = m_text.trimmed().toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Entrez un nombre valide.");
    } else if (covers > 12) {
        m_error.clear();
        emit changed();
        emit accepted(covers);
        return;
    } else {
        m_error = QStringLiteral("Utilisez les boutons pour les valeurs de 1 à 12.");
    }
    emit changed();
}

} // namespace ordering
