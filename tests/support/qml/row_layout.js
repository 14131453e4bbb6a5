.pragma library

// Checks for the lists of the offscreen page tests: rows stacked without overlapping,
// each inside its card.

// Visible items under `item` whose objectName is `name`, depth first.
function findAll(item, name, found) {
    found = found || []
    if (!item || item.visible === false)
        return found
    if (item.objectName === name)
        found.push(item)
    const children = item.children !== undefined ? item.children : []
    for (let i = 0; i < children.length; ++i)
        findAll(children[i], name, found)
    if (item.contentItem !== undefined && item.contentItem !== null && item.contentItem.parent !== item)
        findAll(item.contentItem, name, found)
    return found
}

// The nearest ancestor that is a titled settings card, or null.
function cardOf(item) {
    for (let parent = item.parent; parent; parent = parent.parent) {
        if (parent.title !== undefined && parent.subtitle !== undefined && parent.content !== undefined)
            return parent
    }
    return null
}

// The vertical extent in `root` of what the item draws: itself and every visible
// descendant, so that content overflowing a row too small for it counts.
function drawnExtent(item, root, extent) {
    if (!item || item.visible === false || item.opacity === 0)
        return extent
    if (item.height > 0 && item.width > 0) {
        const top = item.mapToItem(root, 0, 0).y
        extent = extent ? { top: Math.min(extent.top, top), bottom: Math.max(extent.bottom, top + item.height) }
                        : { top: top, bottom: top + item.height }
    }
    const children = item.children !== undefined ? item.children : []
    for (let i = 0; i < children.length; ++i)
        extent = drawnExtent(children[i], root, extent)
    return extent
}

// Empty when the rows (y and height in `root`, content included) follow one another
// without overlapping and each lies within its card; otherwise what is wrong.
function layoutFault(rows, root) {
    const boxes = rows.map(row => {
        const extent = drawnExtent(row, root, null) || { top: row.mapToItem(root, 0, 0).y, bottom: 0 }
        return { row: row, y: extent.top, height: extent.bottom - extent.top }
    })
    boxes.sort((a, b) => a.y - b.y)
    for (let i = 0; i < boxes.length; ++i) {
        const box = boxes[i]
        if (box.row.height <= 0 || box.height > box.row.height + 0.5)
            return "row " + i + " is " + box.row.height + " high but draws " + box.height
        const above = boxes[i - 1]
        if (above && above.y + above.height > box.y + 0.5)
            return "row " + i + " at y " + box.y + " overlaps the row above (y " + above.y + ", height "
                    + above.height + ")"
        const card = cardOf(box.row)
        if (card) {
            const top = card.mapToItem(root, 0, 0).y
            if (box.y < top - 0.5 || box.y + box.height > top + card.height + 0.5)
                return "row " + i + " (y " + box.y + ", height " + box.height + ") spills out of its card (y " + top
                        + ", height " + card.height + ")"
        }
    }
    return ""
}
