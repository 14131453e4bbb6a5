/*
 * Builds a board's cells in the order given, calling draw only for a session whose inputs differ
 * from those kept at the last call.
 */
#include "session_board_cells.h"

namespace boards {

QVariantList SessionBoardCells::cellsFor(const QList<BoardCellInputs> &inputs, const Draw &draw)
{
    QHash<QString, Drawn> next;
    next.reserve(inputs.size());
    QVariantList cells;
    cells.reserve(inputs.size());
    for (const BoardCellInputs &input : inputs) {
        const auto known = m_cells.constFind(input.session.id);
        // Moving the selection changes the inputs of two sessions, so two cells are redrawn and
        // the others are reused.
        Drawn drawn = known != m_cells.cend() && known->inputs == input ? *known : Drawn{input, draw(input)};
        cells.append(drawn.cell);
        next.insert(input.session.id, std::move(drawn));
    }
    m_cells = std::move(next);
    return cells;
}

} // namespace boards
