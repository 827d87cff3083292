#include "NimbraCore/Platform/Packages/AptAutoRemoveSettings.h"

#include "NimbraCore/Platform/Files/BoundedFileReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QStringDecoder>

namespace {

constexpr qint64 extendedStatesSizeLimit = qint64(64) << 20;

// apt's words for a true setting.
bool isTrueWord(QStringView value)
{
    for (const char* word : {"1", "yes", "true", "with", "on", "enable"}) {
        if (value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// "Key "value";" as key and value; none for any other line.
std::optional<std::pair<QStringView, QStringView>> dumpEntry(QStringView line)
{
    line = line.trimmed();
    const qsizetype space = line.indexOf(u' ');
    if (space <= 0 || !line.endsWith(u"\";"))
        return std::nullopt;
    const QStringView value = line.mid(space + 1).trimmed();
    if (value.size() < 3 || value.front() != u'"')
        return std::nullopt;
    return std::pair(line.left(space), value.mid(1, value.size() - 3));
}

} // namespace

bool AptAutoRemoveSettings::isNeverRemoved(const QString& packageName) const
{
    for (const QRegularExpression& pattern : neverAutoRemove) {
        if (pattern.match(packageName).hasMatch())
            return true;
    }
    return false;
}

ProcessRunOptions AptAutoRemoveSettings::dumpCommand()
{
    ProcessRunOptions options;
    options.executableURL = FileURL::fromNative("/usr/bin/apt-config");
    options.arguments = {"dump"};
    options.environment = ProcessEnvironment{{"LC_ALL", "C"}};
    options.timeout = std::chrono::seconds(30);
    return options;
}

AptAutoRemoveSettings AptAutoRemoveSettings::parseDump(QStringView text)
{
    AptAutoRemoveSettings settings;
    for (const QStringView line : text.split(u'\n')) {
        const auto entry = dumpEntry(line);
        if (!entry)
            continue;
        const auto [key, value] = *entry;
        if (key.compare(u"APT::NeverAutoRemove::", Qt::CaseInsensitive) == 0 && !value.isEmpty()) {
            QRegularExpression pattern(value.toString());
            if (pattern.isValid())
                settings.neverAutoRemove.append(pattern);
        } else if (key.compare(u"APT::AutoRemove::RecommendsImportant", Qt::CaseInsensitive) == 0) {
            settings.recommendsImportant = isTrueWord(value);
        } else if (key.compare(u"APT::AutoRemove::SuggestsImportant", Qt::CaseInsensitive) == 0) {
            settings.suggestsImportant = isTrueWord(value);
        }
    }
    return settings;
}

AptAutoRemoveSettings AptAutoRemoveSettings::read(const ProcessRunFunction& runner)
{
    try {
        const ProcessOutput output = runner(dumpCommand(), {});
        if (output.exitCode == 0)
            return parseDump(output.stdoutText);
    } catch (const std::exception&) {
        // No apt here: its defaults.
    }
    return {};
}

namespace AptExtendedStates {

QSet<QString> parseAutoInstalled(const QByteArray& text, const QString& nativeArchitecture)
{
    QSet<QString> automatic;
    QString name;
    QString architecture;
    bool isAuto = false;
    const auto finish = [&] {
        if (!name.isEmpty() && isAuto)
            automatic.insert(name + u':' + (architecture.isEmpty() ? nativeArchitecture : architecture));
        name.clear();
        architecture.clear();
        isAuto = false;
    };
    QStringDecoder decoder(QStringDecoder::Utf8);
    for (const QString& line : QString(decoder(text)).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        if (colon <= 0)
            continue;
        const QStringView key = QStringView(line).left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (key.compare(u"Package", Qt::CaseInsensitive) == 0)
            name = value.toLower();
        else if (key.compare(u"Architecture", Qt::CaseInsensitive) == 0)
            architecture = value.toLower();
        else if (key.compare(u"Auto-Installed", Qt::CaseInsensitive) == 0)
            isAuto = value == QLatin1String("1");
    }
    finish();
    return automatic;
}

QSet<QString> readAutoInstalled(const FileURL& systemRoot, const QString& nativeArchitecture, int* error)
{
    const auto text = BoundedFileReader::read(PlatformLocations::aptExtendedStates(systemRoot), extendedStatesSizeLimit, error);
    return text ? parseAutoInstalled(*text, nativeArchitecture) : QSet<QString>();
}

} // namespace AptExtendedStates
