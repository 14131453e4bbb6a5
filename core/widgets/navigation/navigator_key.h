#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace navigation {

// Names one navigator of the routed application. The navigator (a StackView) listens to
// pushRequested, so code without a view at hand can open a page on it.
class NavigatorKey : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString debugLabel READ debugLabel CONSTANT)

public:
    explicit NavigatorKey(QString debugLabel, QObject *parent = nullptr);

    QString debugLabel() const { return m_debugLabel; }

    // page: a Component or the URL of a QML file; properties are set on the new page.
    void push(const QVariant &page, const QVariantMap &properties = {});

    // Leaves the page on top, unless it is the navigator's first one.
    void maybePop();

signals:
    void pushRequested(const QVariant &page, const QVariantMap &properties);
    void popRequested();

private:
    QString m_debugLabel;
};

// The router's root navigator: pages pushed here cover the tab bar.
NavigatorKey &appRootNavigatorKey();
// The shell route's navigator, where the tab screens live.
NavigatorKey &appShellNavigatorKey();

} // namespace navigation
