/*
 * Turns the desktop's textual answers into settings and signals when they differ from those held.
 * refresh() passes the reader through read() and the result to setSettings(), the one place that
 * stores settings and emits the signal. A missing or unrecognised answer becomes an empty
 * optional, which leaves that setting off.
 */
#include "NimbraApp/Views/Design/AccessibilitySettingsSource.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

std::optional<bool> boolValue(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Command output ends in a line break, and "true" followed by one would match neither word
    // below.
    const QString trimmed = text->trimmed();
    if (trimmed == QLatin1String("true"))
        return true;
    if (trimmed == QLatin1String("false"))
        return false;
    return std::nullopt;
}

QString absoluteExecutable(const QString& name)
{
    QStringList absoluteEntries;
    const QString path = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
    for (const QString& entry : path.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(entry))
            absoluteEntries.append(entry);
    return QStandardPaths::findExecutable(name, absoluteEntries);
}

} // namespace

AccessibilitySettingsSource::AccessibilitySettingsSource(SettingReader reader, QObject* parent)
    : QObject(parent), reader_(std::move(reader))
{
}

void AccessibilitySettingsSource::setSettings(const AccessibilitySettings& settings)
{
    if (settings == settings_)
        return;
    // Stored before the signal, so a slot that calls settings() sees the new values.
    settings_ = settings;
    Q_EMIT changed(settings_);
}

void AccessibilitySettingsSource::refresh()
{
    // Without a reader the held settings stay as they are, including those given to setSettings().
    if (reader_)
        setSettings(read(reader_));
}

AccessibilitySettings AccessibilitySettingsSource::read(const SettingReader& reader)
{
    AccessibilitySettings result;
    if (!reader)
        return result;
    const auto animations = boolValue(reader(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")));
    // The desktop's switch has the opposite sense: "false" gives reduced motion, while "true" or
    // no answer leaves motion on.
    result.reduceMotion = animations.has_value() && !*animations;
    const auto contrast = boolValue(reader(QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast")));
    result.increaseContrast = contrast.value_or(false);
    return result;
}

AccessibilitySettingsSource::SettingReader AccessibilitySettingsSource::gsettingsReader()
{
    return [](const QString& schema, const QString& key) -> std::optional<QString> {
        const QString program = absoluteExecutable(QStringLiteral("gsettings"));
        if (program.isEmpty())
            return std::nullopt;
        QProcess process;
        process.start(program, {QStringLiteral("get"), schema, key});
        // This also fails when the program could not start. After a timeout the process is killed
        // and given up to 500 ms to end, so one key can block for about 2.5 seconds and the two in
        // read() for about 5.
        if (!process.waitForFinished(2000)) {
            process.kill();
            process.waitForFinished(500);
            return std::nullopt;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(process.readAllStandardOutput());
    };
}
