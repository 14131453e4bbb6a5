#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ordering {

// "Note manuelle": a free note with suggestions from the dictionary, and whether to
// add it to the dictionary.
class ManualNoteDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY changed)
    Q_PROPERTY(bool showAddToDictionary READ showAddToDictionary NOTIFY changed)
    Q_PROPERTY(bool addToDictionary READ addToDictionary WRITE setAddToDictionary NOTIFY changed)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    using QObject::QObject;

    Q_INVOKABLE void start(const QString &initialNote, const QStringList &dictionary);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QStringList suggestions() const;
    bool showAddToDictionary() const;
    bool addToDictionary() const { return m_add && showAddToDictionary(); }
    void setAddToDictionary(bool add);
    bool canRemove() const { return !m_initial.isEmpty(); }
    QString errorText() const { return m_error; }

    // A chip: its note in the field, not added to the dictionary.
    Q_INVOKABLE void pickSuggestion(const QString &note);
    // Emits accepted({note, addToDictionary, removeNote: false}) unless the text is blank.
    Q_INVOKABLE void validate();
    Q_INVOKABLE QVariantMap removal() const;

signals:
    void changed();
    void accepted(const QVariantMap &answer);

private:
    QString m_initial;
    QStringList m_dictionary;
    QString m_text;
    bool m_add = false;
    QString m_error;
};

} // namespace ordering
