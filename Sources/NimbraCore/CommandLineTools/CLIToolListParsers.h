#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Turns what the package managers print, and what their manifests hold, into plain values. Every
// input is a JSON document given as bytes; the parsers read no file, run nothing, never fail and
// keep the document's order except where a sort is stated. Sorts are in plain text order: Unicode
// scalar values of the composed form, case-sensitive, no locale. Pure; any thread.
namespace CLIToolListParsers {

template <class Entry>
struct ParsedList {
    std::vector<Entry> items;
    QStringList warnings;   // one per entry skipped with a reason
    bool succeeded = false; // false: not JSON, or not the expected shape; then both lists are empty

    friend bool operator==(const ParsedList&, const ParsedList&) = default;
};

struct BrewFormula {
    QString name;
    QString version;          // of the chosen installed keg: the linked one, else the last
    QStringList dependencies; // short names of that keg's runtime dependencies, in document order
    bool installedOnRequest = false;
    bool isLinked = false;
    bool pinned = false;

    friend bool operator==(const BrewFormula&, const BrewFormula&) = default;
};

struct NpmPackage {
    QString name;
    QString version;
    bool isLinked = false; // installed from a local folder

    friend bool operator==(const NpmPackage&, const NpmPackage&) = default;
};

struct ManifestDependency {
    QString name;
    QString spec; // a version range, or a "link:" or "file:" reference, as written

    friend bool operator==(const ManifestDependency&, const ManifestDependency&) = default;
};

// Homebrew's JSON (version 2) listing of installed packages. A formula without a name is left out
// silently; one without an installed version is left out with a warning.
[[nodiscard]] ParsedList<BrewFormula> brewFormulae(const QByteArray& json);
// For every formula something installed depends on, the sorted names of its dependents: formulae
// by name, casks of the listing (when given) as their token followed by " (cask)". A formula never
// depends on itself.
[[nodiscard]] QHash<QString, QStringList> dependents(const std::vector<BrewFormula>& formulae,
                                                     const std::optional<QByteArray>& casksFrom);
// npm's JSON listing of global packages, sorted by name; entries without a version are left out.
[[nodiscard]] ParsedList<NpmPackage> npmGlobals(const QByteArray& json);
// The "dependencies" of a package.json, sorted by name; a single value that is not text empties
// the whole list.
[[nodiscard]] ParsedList<ManifestDependency> manifestDependencies(const QByteArray& json);
// A package's own "version".
[[nodiscard]] std::optional<QString> version(const QByteArray& packageJSON);
// The commands a package's own manifest installs: its "bin" keys sorted, or, for a "bin" given as
// one path, the package's unscoped name.
[[nodiscard]] QStringList binNames(const QByteArray& packageJSON, const QString& packageName);
// The part after the first "/" of a name that begins with "@" (empty pieces dropped); any other
// name unchanged.
[[nodiscard]] QString unscopedName(const QString& name);

// Plain text order, as every sort of the package engines uses it.
[[nodiscard]] bool plainTextLess(const QString& a, const QString& b);

} // namespace CLIToolListParsers
