#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace boards {

// The new-table dialog's cover count: a chip from 1 to 12, or a typed number that wins.
class NewTableDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int chosenChip READ chosenChip NOTIFY changed)
    Q_PROPERTY(QString otherNumber READ otherNumber WRITE setOtherNumber NOTIFY changed)
    Q_PROPERTY(qint64 effectiveCovers READ effectiveCovers NOTIFY changed)
    // The chip shown selected: the chosen one while "Autre nombre" is blank, else 0.
    Q_PROPERTY(int shownChip READ shownChip NOTIFY changed)

public:
    using QObject::QObject;

    int chosenChip() const { return m_chosenChip; }
    QString otherNumber() const { return m_otherNumber; }
    void setOtherNumber(const QString &text);
    qint64 effectiveCovers() const;

    // Choosing a chip clears "Autre nombre"; choosing it again keeps it chosen.
    Q_INVOKABLE void choose(int chip);
    int shownChip() const;

signals:
    void changed();

private:
    int m_chosenChip = 0;
    QString m_otherNumber;
};

} // namespace boards
