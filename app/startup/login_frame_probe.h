#pragma once

#include <QObject>

#include <atomic>

class QQuickWindow;

namespace app {

// For the start-up bench: with ORVANEL_EXIT_AT_LOGIN_FRAME set, the program writes
// "login-frame" on its standard output once a frame showing the login page is on
// screen, then quits. Frames are counted on the thread that draws them, so the
// line follows the frame that holds the page, not one drawn before it.
class LoginFrameProbe : public QObject {
    Q_OBJECT

public:
    static constexpr char environmentVariable[] = "ORVANEL_EXIT_AT_LOGIN_FRAME";
    static constexpr char loginPageName[] = "loginPage";

    // Installs the probe on the window when the variable is set.
    static void installIfAsked(QQuickWindow &window);

private:
    explicit LoginFrameProbe(QQuickWindow &window);
    void lookForLoginPage();
    void report();

    QQuickWindow &m_window;
    std::atomic_bool m_pageReady = false;
    std::atomic_bool m_pageSynced = false;
    std::atomic_bool m_reported = false;
};

} // namespace app
