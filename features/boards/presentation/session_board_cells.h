#pragma once

#include "board_rules.h"

#include <QHash>
#include <QVariant>

#include <functional>
#include <optional>

namespace boards {

// What one board cell is drawn from. A cell is a function of these alone.
struct BoardCellInputs {
    RoomTableState session;
    OrderSyncUiStatus status;
    std::optional<QString> suffix;
    bool selected = false;

    friend bool operator==(const BoardCellInputs &, const BoardCellInputs &) = default;
};

// Keeps the last cell drawn for each session so that a change of one session among hundreds
// draws one cell, and the unchanged cells stay the very same (shared) values, cheap to compare.
class SessionBoardCells {
public:
    using Draw = std::function<QVariantMap(const BoardCellInputs &)>;

    // The cells of the sessions, in order; sessions no longer listed are forgotten.
    QVariantList cellsFor(const QList<BoardCellInputs> &inputs, const Draw &draw);

    qsizetype size() const { return m_cells.size(); }

private:
    struct Drawn {
        BoardCellInputs inputs;
        QVariant cell;
    };

    QHash<QString, Drawn> m_cells;
};

} // namespace boards
