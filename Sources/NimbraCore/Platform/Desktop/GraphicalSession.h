#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Whether a windowed program can start here. Qt takes its platform from QT_QPA_PLATFORM or a
// "-platform" argument; otherwise it needs an X display (DISPLAY) or a Wayland one
// (WAYLAND_DISPLAY), and without any of them it aborts with a core dump. Checked before the
// application object is made, so that the user reads one line instead.
namespace GraphicalSession {

// The value of an environment variable, empty when it is unset.
using EnvironmentLookup = std::function<QString(const char* name)>;

// None when the program can start; else the line that says why not, naming the program.
// `arguments` leaves out the program itself.
[[nodiscard]] std::optional<QString> missingReason(const QStringList& arguments, const EnvironmentLookup& environment,
                                                   const QString& program, AppLanguage language);
// The check for this process: writes the reason to standard error, in the system's language, and
// answers false when the program cannot start. Call it first thing in main's thread.
[[nodiscard]] bool canStart(int argc, char** argv, const QString& program);

} // namespace GraphicalSession
