#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// What apt counts when it decides which automatically installed packages nothing needs any more:
// its configuration (which relations keep a package, which names it never removes on its own) and
// its record of which packages it installed only for others (/var/lib/apt/extended_states). Values;
// readers take a system root or a runner, so tests give fixtures.
struct AptAutoRemoveSettings {
    // APT::NeverAutoRemove: patterns a package name is searched for (firmware, kernels).
    QList<QRegularExpression> neverAutoRemove;
    // APT::AutoRemove::RecommendsImportant and ::SuggestsImportant: whether a recommendation or a
    // suggestion of a needed package keeps a package. apt's own defaults: both do.
    bool recommendsImportant = true;
    bool suggestsImportant = true;

    [[nodiscard]] bool isNeverRemoved(const QString& packageName) const;

    // apt-config dump, by its fixed path, answering in untranslated English.
    [[nodiscard]] static ProcessRunOptions dumpCommand();
    // The settings of a dump ("APT::AutoRemove::SuggestsImportant "false";" a line, lists as
    // "APT::NeverAutoRemove:: "^linux-image.*";"); apt's defaults for what it does not set.
    [[nodiscard]] static AptAutoRemoveSettings parseDump(QStringView text);
    // The settings apt-config reports; apt's defaults when it cannot be run.
    [[nodiscard]] static AptAutoRemoveSettings read(const ProcessRunFunction& runner);

    // The settings apt's configuration files below the root give, read as apt reads them: the
    // files of /etc/apt/apt.conf.d in text order (those named with letters, digits, "-", "_" and
    // ".", and without an extension or with ".conf"), then /etc/apt/apt.conf. None when only apt
    // itself can tell: the environment names a file of its own (APT_CONFIG), a file cannot be read
    // as a regular file, or one holds what this reading does not know (an #include, a /* comment,
    // a setting of where apt keeps its files, a value without quotes ...). Then apt-config tells.
    [[nodiscard]] static std::optional<AptAutoRemoveSettings> readConfiguration(const FileURL& systemRoot);
    // The same of configuration texts, in the order apt reads them; none as above.
    [[nodiscard]] static std::optional<AptAutoRemoveSettings> parseConfiguration(const std::vector<QByteArray>& texts);
};

namespace AptExtendedStates {

// The packages marked "Auto-Installed: 1", as "<name>:<architecture>" (a stanza without an
// architecture is the native one's). Pure.
[[nodiscard]] QSet<QString> parseAutoInstalled(const QByteArray& text, const QString& nativeArchitecture);
// The same for the file below the system root; empty when there is none. error, when given,
// receives why it could not be read (ENOENT when there is none).
[[nodiscard]] QSet<QString> readAutoInstalled(const FileURL& systemRoot, const QString& nativeArchitecture,
                                              int* error = nullptr);

} // namespace AptExtendedStates
