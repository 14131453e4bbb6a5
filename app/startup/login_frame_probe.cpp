#include "app/startup/login_frame_probe.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

namespace app {
namespace {

// The items drawn, which is what the frame shows (pages made by loaders included).
const QQuickItem *findDrawnItem(const QQuickItem *item, QLatin1String name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (const QQuickItem *child : item->childItems()) {
        if (const QQuickItem *found = findDrawnItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

void LoginFrameProbe::installIfAsked(QQuickWindow &window)
{
    if (qEnvironmentVariableIsSet(environmentVariable))
        new LoginFrameProbe(window);
}

LoginFrameProbe::LoginFrameProbe(QQuickWindow &window) : QObject(&window), m_window(window)
{
    // afterAnimating runs on the window's thread before each frame is synchronised; the
    // other two run on the thread that draws, in the order of its frames.
    connect(&window, &QQuickWindow::afterAnimating, this, &LoginFrameProbe::lookForLoginPage);
    connect(
        &window, &QQuickWindow::beforeSynchronizing, this, [this] { m_pageSynced = m_pageSynced || m_pageReady; },
        Qt::DirectConnection);
    connect(
        &window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (m_pageSynced && !m_reported.exchange(true))
                QMetaObject::invokeMethod(this, &LoginFrameProbe::report, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void LoginFrameProbe::lookForLoginPage()
{
    if (m_pageReady)
        return;
    if (findDrawnItem(m_window.contentItem(), QLatin1String(loginPageName)))
        m_pageReady = true;
}

void LoginFrameProbe::report()
{
    std::fputs("login-frame\n", stdout);
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace app
