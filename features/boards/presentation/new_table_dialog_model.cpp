/*
 * Holds the chosen chip and the typed number, and signals their changes so that the values derived
 * from them are read again.
 */
#include "new_table_dialog_model.h"

#include "board_rules.h"

namespace boards {

void NewTableDialogModel::setOtherNumber(const QString &text)
{
    if (text == m_otherNumber)
        return;
    m_otherNumber = text;
    emit changed();
}

qint64 NewTableDialogModel::effectiveCovers() const
{
    // Unqualified, the name would find this member instead of the free function.
    return boards::effectiveCovers(m_otherNumber, m_chosenChip);
}

void NewTableDialogModel::choose(int chip)
{
    m_chosenChip = chip;
    m_otherNumber.clear();
    emit changed();
}

int NewTableDialogModel::shownChip() const
{
    return m_otherNumber.trimmed().isEmpty() ? m_chosenChip : 0;
}

} // namespace boards
