/*
 * Sets a new password for one account directly in this machine's SQLite file. The command checks
 * its arguments, the kind of database and the file before it prompts, and writes only after both
 * entries agree and pass the strength rule. It returns 2 when the call or configuration does not
 * fit, 1 when the reset could not be done and 0 when it was. The prompt is passed in, so the steps
 * do not depend on a terminal.
 */
#include "host/qt/password_reset_command.h"

#include "host/qt/backend_factory.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/credential_rules.h"
#include "platform/auth/password_hash.h"
#include "platform/auth/sqlite_auth_database.h"
#include "platform/docdb/cloud_error.h"

#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace host {

std::optional<QString> readPasswordFromTerminal(const QString &label)
{
    std::fputs(label.toLocal8Bit().constData(), stderr);
    // The label has no line end, so it is flushed before the read waits.
    std::fflush(stderr);
    termios saved{};
    // Echo is touched only if the current settings could be read, since they are what is put back
    // afterwards.
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios silent = saved;
        silent.c_lflag &= tcflag_t(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    const bool read = bool(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // With echo off the typed Enter does not show, so the line is ended here.
        std::fputs("\n", stderr);
    }
    // End of input before any character is different from an empty line, which comes back as an
    // empty string.
    if (!read)
        return std::nullopt;
    // Piped text with CR LF line ends keeps its "\r" after getline, and that would become part of
    // the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

int runPasswordResetCommand(const QStringList &arguments, const HostConfig &config, const PasswordPrompt &prompt,
                            QTextStream &out)
{
    // Exactly the option and the address: a password added as a third argument gets the usage
    // text.
    if (arguments.size() != 2 || arguments[0] != QLatin1String(passwordResetOption)) {
        out << "Usage : orvanel_pos --reset-password <adresse> (le mot de passe est demande deux fois)\n";
        return 2;
    }
    std::optional<QString> file;
    try {
        file = embeddedDatabaseFile(config);
    } catch (const HostConfigError &error) {
        out << error.message() << '\n';
        return 2;
    }
    // No file means the address points to a document server, whose accounts this command does not
    // reach.
    if (!file) {
        out << "Cette machine utilise le serveur de documents : le mail de reinitialisation y part par le relais de "
               "mails du serveur (voir --smtp-url de orvanel_server). --reset-password agit sur la base SQLite "
               "de cette machine seulement.\n";
        return 2;
    }
    if (!QFileInfo::exists(*file)) {
        out << "Base introuvable : " << *file << '\n';
        return 1;
    }
    try {
        const QString email = auth::checkedEmail(arguments[1]);
        const std::optional<QString> password = prompt(QStringLiteral("Nouveau mot de passe pour %1 : ").arg(email));
        // The second prompt is skipped once the first found the input ended.
        const std::optional<QString> confirmation = password ? prompt(QStringLiteral("Confirmez le mot de passe : ")) : std::nullopt;
        if (!password || !confirmation) {
            out << "Abandon : aucun mot de passe saisi.\n";
            return 1;
        }
        if (*password != *confirmation) {
            out << "Les deux mots de passe ne sont pas identiques. Rien n'est change.\n";
            return 1;
        }
        if (!auth::isStrongEnoughPassword(*password)) {
            out << auth::authError(auth::codes::weakPassword).message() << " Rien n'est change.\n";
            return 1;
        }
        auth::SqliteAuthDatabase database(*file);
        // Only the hash is handed to the database; false is reported as an unknown account.
        if (!database.resetPassword(email, auth::hashPassword(*password))) {
            out << auth::authError(auth::codes::userNotFound).message() << '\n';
            return 1;
        }
        out << "Mot de passe change pour " << email
            << ". Les appareils connectes a ce compte sont deconnectes a leur prochain demarrage.\n";
        return 0;
    } catch (const docdb::CloudError &error) {
        out << error.message() << '\n';
        return 1;
    }
}

} // namespace host
