#pragma once

#include <QQuickItem>
#include <QQuickView>
#include <QString>

#include <functional>

namespace walk {

// Finds what the window shows and acts on it as a user would; every wait is bounded.
class Walker {
public:
    Walker(QQuickView &window, QString folder, QString prefix);

    // The first shown item whose text (or objectName) is `text`, waiting up to `ms`.
    QQuickItem *find(const QString &text, int ms = 15000);
    // The first shown item whose text holds `part` (a button of several lines, say).
    QQuickItem *findContaining(const QString &part, int ms = 15000);
    // The text field that follows the label `label` in its column.
    QQuickItem *fieldAfter(const QString &label, int ms = 15000);
    QQuickItem *findNamed(const QString &objectName, int ms = 15000);
    // The first shown item whose objectName starts with `prefix` (one of a list's cells).
    QQuickItem *findNamedStarting(const QString &prefix, int ms = 15000);
    // Shown items with the given placeholder (text fields).
    QQuickItem *field(const QString &placeholder, int ms = 15000);
    bool shows(const QString &text) const;
    // Clicks the item's centre with the mouse; false (and a line) when it is not there.
    bool click(const QString &text);
    bool clickContaining(const QString &part);
    // Clicks until `expected` shows (a click lost while a page slid in), three times at most.
    bool clickUntil(const QString &text, const QString &expected);
    // The shot at 1280 x 720, then at 700 x 720 (the window resized in between, and back).
    void shotWideAndNarrow(const QString &name);
    bool clickItem(QQuickItem *item);
    // Drawn whole in the window without scrolling: inside it and inside every clipping item.
    bool onScreen(QQuickItem *item) const;
    void ensureVisible(QQuickItem *item);
    // Gives the field focus and types the text key by key.
    bool type(QQuickItem *field, const QString &text);
    void wait(int ms);
    bool waitFor(const std::function<bool()> &condition, int ms = 15000);
    void resize(int width, int height);
    void shot(const QString &name);
    // Says which step stopped the walk and saves what the window showed then.
    bool fail(const QString &why);

    QQuickView &window() { return m_window; }

private:
    QQuickItem *search(const std::function<bool(QQuickItem *)> &match) const;
    QQuickItem *waitForItem(const std::function<bool(QQuickItem *)> &match, int ms);

    QQuickView &m_window;
    QString m_folder;
    QString m_prefix;
};

} // namespace walk
