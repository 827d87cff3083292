/*
 * Decides from three environment variables and the argument list whether Qt has a platform to
 * start on, and words the refusal. canStart gathers this process's values and passes them to
 * missingReason, which decides without reading the process itself.
 */
#include "NimbraCore/Platform/Desktop/GraphicalSession.h"

#include <QLocale>

#include <cstdio>

std::optional<QString> GraphicalSession::missingReason(const QStringList& arguments, const EnvironmentLookup& environment,
                                                       const QString& program, AppLanguage language)
{
    // A variable that is set but empty counts as unset.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment(name).isEmpty())
            return std::nullopt;
    // Only the option's presence is checked, not its value.
    if (arguments.contains(QLatin1String("-platform")) || arguments.contains(QLatin1String("--platform")))
        return std::nullopt;
    return language == AppLanguage::vietnamese
        ? program + QStringLiteral(" cần một phiên làm việc đồ họa: chưa đặt DISPLAY hay WAYLAND_DISPLAY. Hãy mở từ màn hình nền.")
        : program + QStringLiteral(" needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set. Start it from your desktop.");
}

bool GraphicalSession::canStart(int argc, char** argv, const QString& program)
{
    QStringList arguments;
    // Starts at 1 because missingReason expects no program name; an argc of 0 or 1 gives an empty
    // list.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const auto environment = [](const char* name) { return qEnvironmentVariable(name); };
    const AppLanguage language = AppLanguage::systemDefault(QLocale::system().uiLanguages());
    const std::optional<QString> reason = missingReason(arguments, environment, program, language);
    if (!reason)
        return true;
    std::fprintf(stderr, "%s\n", reason->toLocal8Bit().constData());
    return false;
}
