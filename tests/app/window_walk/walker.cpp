/*
 * Drives a Qt Quick window by looking through its item tree and sending mouse and key events to
 * what it finds. The finders repeat one depth-first search until it hits or the time runs out, and
 * give back a bare pointer that may be null. A click first scrolls its item into view, waits for
 * it to stand still, then pauses for the animations that follow. A step that fails prints its
 * reason, saves a picture and returns false, so callers can chain steps with &&.
 */
#include "walker.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace walk {
namespace {

bool shownOnScreen(QQuickItem *item)
{
    // isVisible() takes hidden parents into account, but opacity() is the item's own value: an
    // item inside a fully transparent parent still counts as shown.
    return item->isVisible() && item->width() > 0 && item->height() > 0 && item->opacity() > 0;
}

QQuickItem *searchIn(QQuickItem *item, const std::function<bool(QQuickItem *)> &match)
{
    // A hidden item ends the search of its whole branch. Size and opacity are tested only on the
    // item itself, so a container of zero size still has its children searched.
    if (!item || !item->isVisible())
        return nullptr;
    // The latest drawn (popups, pushed pages) last in the list: searched first.
    const QList<QQuickItem *> children = item->childItems();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem *found = searchIn(*it, match))
            return found;
    // Children are tried before their parent, so when a button and its label carry the same text,
    // the label is the one returned.
    return shownOnScreen(item) && match(item) ? item : nullptr;
}

} // namespace

Walker::Walker(QQuickView &window, QString folder, QString prefix)
    : m_window(window), m_folder(std::move(folder)), m_prefix(std::move(prefix))
{
    QDir().mkpath(m_folder);
}

QQuickItem *Walker::search(const std::function<bool(QQuickItem *)> &match) const
{
    return searchIn(m_window.contentItem(), match);
}

QQuickItem *Walker::waitForItem(const std::function<bool(QQuickItem *)> &match, int ms)
{
    QQuickItem *found = nullptr;
    waitFor([&] {
        // Holds the result of the latest look, so it is null again when the time runs out.
        found = search(match);
        return found != nullptr;
    }, ms);
    return found;
}

QQuickItem *Walker::find(const QString &text, int ms)
{
    // What is typed in a field is not something to click on.
    return waitForItem([&](QQuickItem *item) {
        const QVariant value = item->property("text");
        // The objectName test stands outside the placeholder check, so a text field can still be
        // found by its name.
        return (value.isValid() && value.toString() == text && !item->property("placeholderText").isValid())
            || item->objectName() == text;
    }, ms);
}

QQuickItem *Walker::findNamedStarting(const QString &prefix, int ms)
{
    return waitForItem([&](QQuickItem *item) { return item->objectName().startsWith(prefix); }, ms);
}

QQuickItem *Walker::findContaining(const QString &part, int ms)
{
    return waitForItem([&](QQuickItem *item) {
        const QVariant value = item->property("text");
        return value.isValid() && value.toString().contains(part);
    }, ms);
}

QQuickItem *Walker::fieldAfter(const QString &label, int ms)
{
    QQuickItem *caption = find(label, ms);
    // Only the caption is waited for. Its siblings are looked at once, in child order, starting
    // just after it: in a column of label, field, label, field, the second label yields the second
    // field.
    if (!caption || !caption->parentItem())
        return nullptr;
    const QList<QQuickItem *> siblings = caption->parentItem()->childItems();
    for (qsizetype i = siblings.indexOf(caption) + 1; i < siblings.size(); ++i)
        if (siblings[i]->isVisible() && siblings[i]->property("placeholderText").isValid())
            return siblings[i];
    return nullptr;
}

QQuickItem *Walker::findNamed(const QString &objectName, int ms)
{
    return waitForItem([&](QQuickItem *item) { return item->objectName() == objectName; }, ms);
}

QQuickItem *Walker::field(const QString &placeholder, int ms)
{
    return waitForItem([&](QQuickItem *item) {
        const QVariant value = item->property("placeholderText");
        return value.isValid() && value.toString() == placeholder;
    }, ms);
}

bool Walker::shows(const QString &text) const
{
    // Looks once, without waiting. Unlike find(), it also counts what has been typed in a field.
    return search([&](QQuickItem *item) {
               const QVariant value = item->property("text");
               return value.isValid() && value.toString() == text;
           }) != nullptr;
}

bool Walker::click(const QString &text)
{
    QQuickItem *item = find(text);
    if (!item)
        return fail(QStringLiteral("nothing shows \"%1\"").arg(text));
    return clickItem(item);
}

// Scrolls the views that hold the item until it lies inside each of them.
void Walker::ensureVisible(QQuickItem *item)
{
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        // Having both properties marks a view as one that scrolls, whatever its type.
        if (!view->property("flickableDirection").isValid() || !view->property("contentY").isValid())
            continue;
        // The position is relative to the view's frame and so already includes its scrolling. With
        // a view 400 high, contentY 100 and an item 40 high at 450, the target is 100 + 450 + 40 -
        // 400 + 8 = 198, which leaves the item 8 above the lower edge.
        const QPointF at = item->mapToItem(view, QPointF(0, 0));
        const qreal contentY = view->property("contentY").toReal();
        const qreal contentHeight = view->property("contentHeight").toReal();
        const qreal originY = view->property("originY").toReal();
        qreal target = contentY;
        if (at.y() < 0)
            target = contentY + at.y() - 8;
        else if (at.y() + item->height() > view->height())
            target = contentY + at.y() + item->height() - view->height() + 8;
        // The inner max matters when the content is shorter than the view: the upper bound would
        // fall below originY, and std::clamp needs its bounds in order.
        target = std::clamp(target, originY, std::max(originY, originY + contentHeight - view->height()));
        if (target != contentY) {
            view->setProperty("contentY", target);
            // The next outer view measures the item anew, so the move made here must have settled.
            wait(150);
        }
    }
}

bool Walker::clickContaining(const QString &part)
{
    QQuickItem *item = findContaining(part);
    if (!item)
        return fail(QStringLiteral("nothing shows a text with \"%1\"").arg(part));
    return clickItem(item);
}

bool Walker::clickItem(QQuickItem *item)
{
    ensureVisible(item);
    // A page still sliding in moves under the pointer: click once it stands still.
    QPointF at = item->mapToScene(QPointF(0, 0));
    // At most 20 looks of 150 ms, about 3 seconds; after that the click goes ahead anyway.
    for (int i = 0; i < 20; ++i) {
        wait(150);
        const QPointF now = item->mapToScene(QPointF(0, 0));
        if (now == at)
            break;
        at = now;
    }
    // A label inside a button: the click lands on the button all the same.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // Pages slide in and dialogs fade in before they take clicks.
    wait(700);
    // True means that the click was sent, not that it had an effect. clickUntil() checks for the
    // effect.
    return true;
}

bool Walker::type(QQuickItem *field, const QString &text)
{
    if (!field)
        return fail(QStringLiteral("no field to type \"%1\" into").arg(text));
    clickItem(field);
    field->forceActiveFocus();
    // Selecting and deleting what the field holds makes the new text replace it instead of being
    // added to it.
    QTest::keyClick(&m_window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&m_window, Qt::Key_Delete);
    for (const QChar character : text)
        QTest::keyClick(&m_window, character.toLatin1());
    wait(100);
    return true;
}

void Walker::wait(int ms)
{
    // Events are handled during the wait, so animations and loading go on.
    QTest::qWait(ms);
}

bool Walker::waitFor(const std::function<bool()> &condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

void Walker::resize(int width, int height)
{
    m_window.resize(width, height);
    wait(600);
}

void Walker::shot(const QString &name)
{
    wait(400);
    // Prefix and name are joined as they are: "shop_" and "menu" give shop_menu.png, so a
    // separator has to be part of the prefix.
    const QString file = QDir(m_folder).filePath(m_prefix + name + QStringLiteral(".png"));
    if (!m_window.grabWindow().save(file))
        std::fprintf(stderr, "walk: %s not saved\n", qPrintable(file));
    else
        std::fprintf(stderr, "walk: saved %s\n", qPrintable(file));
}

bool Walker::onScreen(QQuickItem *item) const
{
    // The half pixel of tolerance accepts items that a fractional layout places just across an
    // edge.
    const QRectF drawn = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!QRectF(0, 0, m_window.width(), m_window.height()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn))
        return false;
    // An item scrolled out of a list can still lie inside the window, so each clipping ancestor is
    // checked as well.
    for (QQuickItem *outer = item->parentItem(); outer; outer = outer->parentItem()) {
        if (outer->clip()
            && !outer->mapRectToScene(QRectF(0, 0, outer->width(), outer->height())).adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn))
            return false;
    }
    return true;
}

void Walker::shotWideAndNarrow(const QString &name)
{
    resize(1280, 720);
    shot(name + QStringLiteral("_1280"));
    resize(700, 720);
    shot(name + QStringLiteral("_700"));
    resize(1280, 720);
}

bool Walker::clickUntil(const QString &text, const QString &expected)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // click() has already reported its own failure, so it is not reported a second time.
        if (!click(text))
            return false;
        if (find(expected, 5000))
            return true;
    }
    return fail(QStringLiteral("\"%1\" did not lead to \"%2\"").arg(text, expected));
}

bool Walker::fail(const QString &why)
{
    std::fprintf(stderr, "walk: stopped: %s\n", qPrintable(why));
    // The name is fixed, so a later stop with the same folder and prefix replaces the picture.
    shot(QStringLiteral("stopped"));
    return false;
}

} // namespace walk
