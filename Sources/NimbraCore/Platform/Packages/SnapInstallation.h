#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The snaps of a system root, read as files: /snap/<name>/current is a link naming the active
// revision, /snap/<name>/<revision>/meta/snap.yaml describes it and /var/lib/snapd/snaps holds the
// images (<name>_<revision>.snap). A revision whose name begins with "x" was installed from a file
// rather than the store. Immutable; any thread.
class SnapInstallation {
public:
    explicit SnapInstallation(FileURL systemRoot);

    // The target of the "current" link when it is one plain name; none otherwise.
    [[nodiscard]] std::optional<QString> currentRevision(const QString& name) const;
    // The "version:" of the active revision's snap.yaml; empty when there is none. A snap.yaml that
    // cannot be read adds "Cannot read <path>: <reason>" to warnings.
    [[nodiscard]] QString version(const QString& name, QStringList* warnings = nullptr) const;
    // The snap's images, in name order.
    [[nodiscard]] std::vector<FileURL> images(const QString& name) const;
    // "Snap Store" for a store revision; none for one installed from a file or when unknown.
    [[nodiscard]] std::optional<QString> origin(const QString& name) const;

    // What a snap's snap.yaml says of what it is and needs.
    struct Description {
        QString name;
        QString type;                 // "app" when the file names none
        QString base;                 // empty when it names none
        QStringList contentProviders; // the default providers of its content plugs
        bool hasApps = false;         // it has programs of its own

        friend bool operator==(const Description&, const Description&) = default;
    };
    [[nodiscard]] static Description describe(const QString& name, const QByteArray& yaml);
    // The active revision of every installed snap, in name order; none when one cannot be read,
    // since what it needs is then unknown.
    [[nodiscard]] std::optional<std::vector<Description>> describeAll() const;
    // The snaps nothing needs once `removed` is gone: bases and content snaps (snaps without
    // programs) that only it uses, directly or through one another, sorted. The system's own snaps
    // (snapd, core, kernels, gadgets) and snaps with programs are never among them; nor is a snap
    // that nothing used before. Pure.
    [[nodiscard]] static QStringList unneededAfterRemoving(const std::vector<Description>& snaps, const QString& removed);

    // A snap name, optionally with its instance key: "firefox", "firefox_esr".
    [[nodiscard]] static bool isValidName(const QString& name);

private:
    FileURL mount_;
    FileURL imageFolder_;
};
