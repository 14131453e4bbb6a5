#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ordering {

// The quantity entry: whole numbers only; 1000 or more is applied only when submitted
// twice in a row without a change of the text.
class ManualQuantityDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString helperText READ helperText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)

public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString &text);
    Q_INVOKABLE void start(int quantity);
    QString helperText() const;
    QString errorText() const { return m_errorText.value_or(QString()); }
    QString submitLabel() const;

    // The value to apply, or nothing while the dialog stays open.
    std::optional<int> submitValue();
    // Emits accepted() when the value applies.
    Q_INVOKABLE void submit();

signals:
    void changed();
    void accepted(int quantity);

private:
    QString m_text;
    std::optional<QString> m_errorText;
    std::optional<int> m_pendingConfirmation;
};

// The typed price of an article: a finite number of zero or more, "," read as ".".
std::optional<double> parseRandomPrice(const QString &text);

} // namespace ordering
