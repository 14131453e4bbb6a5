#pragma once

#include <QList>
#include <QString>

namespace payment {

// A banknote or coin button of the cash sheet; the theme colours them in this order
// (cashFills, cashInks).
struct CashDenomination {
    double value = 0.0;
    QString label;
    bool isBill = true;

    static const QList<CashDenomination> &all();
};

// The amount handed over in cash, against a fixed amount due. Every change is
// rounded to cents and kept within 0..99999.
class CashReceivedAmount {
public:
    static constexpr double maximum = 99999.0;

    // The start is rounded to cents but not clamped.
    CashReceivedAmount(double initialReceived, double due);

    double due() const { return m_due; }
    double received() const { return m_received; }
    double stillToEnter() const; // 0 unless above 0
    double change() const;       // 0 unless above 0
    bool isEnough() const;
    // "Valider especes 50.00 EUR", or "Montant insuffisant".
    QString confirmText() const;
    // The keyboard prompt's first value: what was received, else what is due.
    double keyboardInitialValue() const;

    void setReceived(double value);
    void exact() { setReceived(m_due); }
    void add(double value) { setReceived(m_received + value); }
    void minusOneEuro() { setReceived(m_received - 1.0); }
    void clear() { setReceived(0.0); }
    // A typed amount: a negative one changes nothing.
    void applyTyped(double value);

private:
    double m_due;
    double m_received;
};

} // namespace payment
