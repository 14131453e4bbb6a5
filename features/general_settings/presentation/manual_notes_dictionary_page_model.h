#pragma once

#include "features/general_settings/application/manual_notes_editor.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace general_settings {

// The manual notes dictionary: the stored list, and each change saved at once.
class ManualNotesDictionaryPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QStringList notes READ notes NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;

    bool canManage() const;
    bool loading() const;
    // "Erreur de chargement du dico notes : " and the error, empty without one.
    QString errorText() const;
    QStringList notes() const;

    // "Entrez une note." for a blank text, empty otherwise.
    Q_INVOKABLE static QString validateNote(const QString &text);
    Q_INVOKABLE void addNote(const QString &text);
    Q_INVOKABLE void editNote(int index, const QString &text);
    Q_INVOKABLE void deleteNote(int index);
    // The delete confirmation's question.
    Q_INVOKABLE static QString deleteQuestion(const QString &note);

signals:
    void changed();

protected:
    void scopeAttached() override;

private:
    void storedChanged();
    QCoro::Task<void> report(QCoro::Task<core::SettingsActionResult> change);

    std::shared_ptr<ManualNotesEditor> m_editor;
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace general_settings
