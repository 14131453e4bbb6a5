#pragma once

#include <QObject>

class QSocketNotifier;

namespace server::program {

// SIGTERM and SIGINT as a Qt signal on the thread that made this object. The handler only
// writes the signal's number to a socket pair; the event loop reads it.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // One per process: it owns the handlers of both signals until destroyed.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    static void handle(int signalNumber);
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace server::program
