/*
 * Swaps in a Qt message handler for the lifetime of an object and gathers each message in one list
 * shared by all instances and emptied at each construction.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the log lines written while it lives.
class MessageCapture {
public:
    MessageCapture() { m_previous = qInstallMessageHandler(&MessageCapture::record); lines().clear(); }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }

    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    static void record(QtMsgType, const QMessageLogContext &, const QString &message) { lines().append(message); }

    QtMessageHandler m_previous = nullptr;
};
