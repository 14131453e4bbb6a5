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

// The rectangle in `root` of what the item draws: itself and its visible descendants,
// a clipping item (a scrolling list, a scroll view) counting as its own rectangle.
function drawnBox(item, root, box) {
    if (!item || item.visible === false || item.opacity === 0)
        return box
    if (item.height > 0 && item.width > 0) {
        const at = item.mapToItem(root, 0, 0)
        box = box ? { left: Math.min(box.left, at.x), top: Math.min(box.top, at.y),
                      right: Math.max(box.right, at.x + item.width), bottom: Math.max(box.bottom, at.y + item.height) }
                  : { left: at.x, top: at.y, right: at.x + item.width, bottom: at.y + item.height }
    }
    if (item.clip === true)
        return box
    const children = item.children !== undefined ? item.children : []
    for (let i = 0; i < children.length; ++i)
        box = drawnBox(children[i], root, box)
    return box
}

// Empty when a popup (dialog, sheet) and all it draws lie inside `root` (the window's
// content): otherwise what spills and by how much.
function popupFault(popup, root) {
    const frame = popup.background || popup.contentItem
    const outer = drawnBox(frame.parent, root, null)
    if (!outer)
        return "nothing drawn"
    const sides = []
    if (outer.left < -0.5) sides.push("left by " + (-outer.left))
    if (outer.top < -0.5) sides.push("top by " + (-outer.top))
    if (outer.right > root.width + 0.5) sides.push("right by " + (outer.right - root.width))
    if (outer.bottom > root.height + 0.5) sides.push("bottom by " + (outer.bottom - root.height))
    return sides.length ? "drawn past the window's " + sides.join(", ") + " (" + spilling(frame.parent, root) + ")" : ""
}

// The first visible item drawn outside `root`, named for the failure message.
function spilling(item, root) {
    if (!item || item.visible === false || item.opacity === 0)
        return ""
    const at = item.mapToItem(root, 0, 0)
    if (item.width > 0 && item.height > 0 && (at.x < -0.5 || at.y < -0.5 || at.x + item.width > root.width + 0.5
                                              || at.y + item.height > root.height + 0.5))
        return String(item) + " at " + at.x + "," + at.y + " size " + item.width + "x" + item.height
    if (item.clip === true)
        return ""
    const children = item.children !== undefined ? item.children : []
    for (let i = 0; i < children.length; ++i) {
        const found = spilling(children[i], root)
        if (found !== "")
            return found
    }
    return ""
}
