#pragma once

#include "host/qt/host_config.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

namespace host {

inline constexpr char passwordResetOption[] = "--reset-password";

// Reads one password after showing `label`; none when the input ended.
using PasswordPrompt = std::function<std::optional<QString>(const QString &label)>;

// The terminal: echo off while the password is typed. From a pipe, one line.
std::optional<QString> readPasswordFromTerminal(const QString &label);

// orvanel_pos --reset-password <adresse>: the owner of a machine on the embedded store (no
// mail relay there) sets a new password, asked twice, never taken from the command line,
// and every session of the account ends. `arguments` without the program name. The exit code.
int runPasswordResetCommand(const QStringList &arguments, const HostConfig &config, const PasswordPrompt &prompt,
                            QTextStream &out);

} // namespace host
