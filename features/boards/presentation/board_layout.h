/*
 * Turns the width set by the view into a column width and a cell size, using the function given at
 * construction so that each board can bring its own rule. Both results are kept together and share
 * one change signal with the width.
 */
#pragma once

#include "board_rules.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace boards {

// The board's column as the width given to it allows: column width and cell size.
class BoardLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the boards' models")
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(qreal columnWidth READ columnWidth NOTIFY changed)
    Q_PROPERTY(qreal cellSize READ cellSize NOTIFY changed)

public:
    using ColumnFor = std::function<BoardColumn(double width)>;

    BoardLayout(ColumnFor columnFor, QObject *parent);

    qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    qreal columnWidth() const { return m_column.width; }
    qreal cellSize() const { return m_column.cellSize; }

signals:
    void changed();

private:
    ColumnFor m_columnFor;
    qreal m_availableWidth = 0;
    // The lower limits of both column rules, which a width of 0 would also give.
    BoardColumn m_column{88, 86};
};

} // namespace boards
