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
    if (!item || item.visible === false || item.opacity === 0 || isShadow(item))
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
    if (!item || item.visible === false || item.opacity === 0 || isShadow(item))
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

// ---- The layout check of every screen: one call per page, sheet or dialog. ----

function rectIn(item, root) {
    const at = item.mapToItem(root, 0, 0)
    return { left: at.x, top: at.y, right: at.x + item.width, bottom: at.y + item.height }
}

function overlapping(a, b) {
    return Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5
            && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5
}

function shown(item) {
    return item && item.visible !== false && item.opacity !== 0 && item.width > 0 && item.height > 0
            && !isShadow(item)
}

// The style's drop shadow under a raised surface reaches past it by design.
function isShadow(item) {
    return item.elevation !== undefined && item.source !== undefined && item.fullWidth !== undefined
}

// The parts of a popup (or of any control) to walk besides its children.
function partsOf(item) {
    const parts = []
    for (const key of ["contentItem", "header", "footer"]) {
        if (item[key] !== undefined && item[key] !== null && item[key].parent !== item)
            parts.push(item[key])
    }
    return parts
}

// Lays out its children one after the other: siblings there must not overlap.
function arrangesChildren(item) {
    return /^QQuick(Row|Column|Flow|Grid|RowLayout|ColumnLayout|GridLayout)\(/.test(String(item))
}

// What is wrong in `screen` (a page, or a popup's frame) as drawn in `root` (the window's
// content): visible items outside the window, texts cut (elided, or outside their parent),
// siblings of a row or column drawn over each other. Clipping views (lists, scroll views)
// stop the walk: what they hide is scrolled to, not cut.
function screenFaults(screen, root, faults, scrolled) {
    faults = faults || []
    if (!shown(screen))
        return faults
    const box = rectIn(screen, root)
    // What a scrolling view holds may lie past the window until scrolled to.
    if (!scrolled && (box.left < -0.5 || box.top < -0.5 || box.right > root.width + 0.5 || box.bottom > root.height + 0.5))
        faults.push("outside the window: " + describe(screen, box))
    const inScroll = scrolled || (screen.contentY !== undefined && screen.flickableDirection !== undefined)
    if (screen.truncated === true)
        faults.push("text cut: \"" + screen.text + "\" (" + describe(screen, box) + ")")
    // A text inside a clipping parent shows whole only within the parent's rectangle.
    if (screen.truncated !== undefined && screen.parent && screen.parent.clip === true && shown(screen.parent)
            && screen.parent.contentY === undefined) {
        const outer = rectIn(screen.parent, root)
        if (box.left < outer.left - 0.5 || box.top < outer.top - 0.5 || box.right > outer.right + 0.5
                || box.bottom > outer.bottom + 0.5)
            faults.push("text clipped by its parent: " + describe(screen, box))
    }
    const children = screen.children !== undefined ? screen.children : []
    if (arrangesChildren(screen)) {
        const boxes = []
        for (let i = 0; i < children.length; ++i) {
            if (shown(children[i]))
                boxes.push({ item: children[i], rect: rectIn(children[i], root) })
        }
        for (let i = 0; i < boxes.length; ++i) {
            for (let j = i + 1; j < boxes.length; ++j) {
                if (overlapping(boxes[i].rect, boxes[j].rect))
                    faults.push("siblings overlap: " + describe(boxes[i].item, boxes[i].rect) + " and "
                                + describe(boxes[j].item, boxes[j].rect))
            }
        }
    }
    if (screen.clip === true && !inScroll)
        return faults
    for (let i = 0; i < children.length; ++i)
        screenFaults(children[i], root, faults, inScroll)
    for (const part of partsOf(screen))
        screenFaults(part, root, faults, inScroll)
    return faults
}

// Empty when the item is drawn whole on screen: inside the window and inside every clipping
// item around it (a scrolled view shows it without scrolling); otherwise where it is.
function offScreen(item, root) {
    const box = rectIn(item, root)
    const inside = outer => box.left >= outer.left - 0.5 && box.top >= outer.top - 0.5
            && box.right <= outer.right + 0.5 && box.bottom <= outer.bottom + 0.5
    if (!inside({ left: 0, top: 0, right: root.width, bottom: root.height }))
        return describe(item, box) + " lies outside the window"
    for (let parent = item.parent; parent && parent !== root; parent = parent.parent) {
        if (parent.clip === true && !inside(rectIn(parent, root)))
            return describe(item, box) + " is hidden by " + describe(parent, rectIn(parent, root))
    }
    return ""
}

function isPushButton(item) {
    return item.flat !== undefined && item.highlighted !== undefined && item.checkable !== undefined
            && !/^(ToolButton|QQuickToolButton)/.test(String(item))
}

// The buttons of a popup in the order they are laid out: its content, then its footer.
function buttonsIn(item, found) {
    if (!shown(item))
        return found
    if (isPushButton(item))
        found.push(item)
    const children = item.children !== undefined ? item.children : []
    for (let i = 0; i < children.length; ++i)
        buttonsIn(children[i], found)
    for (const part of partsOf(item))
        buttonsIn(part, found)
    return found
}

// A dialog's actions are on screen when it opens: the actions of its frames, and its last
// button (its confirmation), without scrolling.
function actionFaults(popup, root) {
    const faults = []
    const buttons = buttonsIn(popup.contentItem, [])
    if (popup.footer)
        buttonsIn(popup.footer, buttons)
    if (buttons.length > 0) {
        const last = buttons[buttons.length - 1]
        const hidden = offScreen(last, root)
        if (hidden !== "")
            faults.push("last action not on screen: " + hidden)
        // A larger font or a lower window would push it out: it stays out of a body that scrolls.
        for (let parent = last.parent; parent && parent !== popup.popupItem; parent = parent.parent) {
            if (parent.contentY !== undefined && parent.flickableDirection !== undefined
                    && parent.contentHeight > parent.height + 0.5)
                faults.push("last action scrolls with the body: " + describe(last, rectIn(last, root)))
        }
    }
    for (const actions of findAll(popup.contentItem, "frameActions")) {
        if (shown(actions)) {
            const hidden = offScreen(actions, root)
            if (hidden !== "")
                faults.push("actions not on screen: " + hidden)
        }
    }
    return faults
}

// The faults of a popup (dialog, sheet, menu) as drawn in `root`: its frame must fit the
// window (a taller form scrolls inside), a form opens at its top, its actions are on screen,
// then screenFaults.
function popupFaults(popup, root) {
    const faults = actionFaults(popup, root)
    const spill = popupFault(popup, root)
    if (spill !== "")
        faults.push(spill)
    if (popup.height > root.height + 0.5)
        faults.push("popup " + popup.height + " high in a window of " + root.height)
    for (const flick of flickablesIn(popup.contentItem, [])) {
        if (Math.abs(flick.contentY - flick.originY) > 0.5)
            faults.push("form not at its top: contentY " + flick.contentY)
    }
    screenFaults(popup.contentItem, root, faults)
    if (popup.footer)
        screenFaults(popup.footer, root, faults)
    if (popup.header)
        screenFaults(popup.header, root, faults)
    return faults
}

function flickablesIn(item, found) {
    if (!item || item.visible === false)
        return found
    if (item.contentY !== undefined && item.originY !== undefined && item.flickableDirection !== undefined
            && item.contentHeight > item.height + 0.5)
        found.push(item)
    const children = item.children !== undefined ? item.children : []
    for (let i = 0; i < children.length; ++i)
        flickablesIn(children[i], found)
    for (const part of partsOf(item))
        flickablesIn(part, found)
    return found
}

function describe(item, box) {
    const name = item.objectName ? item.objectName : String(item).replace(/\(0x[0-9a-f]+.*$/, "")
    const text = item.text !== undefined && String(item.text) !== "" ? " \"" + String(item.text).slice(0, 40) + "\"" : ""
    return name + text + " at " + Math.round(box.left) + "," + Math.round(box.top) + " to " + Math.round(box.right)
            + "," + Math.round(box.bottom)
}

// The layout check of one page: made by `testCase` inside `root` set `width` wide, given
// time to load (`ready` is called until true, or a fixed wait), then screenFaults.
function pageFaults(testCase, component, root, width, ready) {
    const wide = root.width
    root.width = width
    const page = testCase.createTemporaryObject(component, root)
    if (ready)
        testCase.tryVerify(() => ready(page), 20000, "the page loads")
    else
        testCase.wait(1500)
    testCase.wait(200)
    // A loaded machine can check between two layout passes of a nested layout; a fault that
    // stays for two seconds is one.
    let faults = screenFaults(page, root)
    for (let tries = 0; tries < 20 && faults.length > 0; ++tries) {
        testCase.wait(100)
        faults = screenFaults(page, root)
    }
    root.width = wide
    return faults
}
