#pragma once

#include "NimbraCore/Platform/Packages/AptAutoRemoveSettings.h"
#include "NimbraCore/Platform/Packages/DebianRelation.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Which packages apt's autoremove would take once some packages are gone: those apt installed only
// for others (automatically installed) that nothing kept still needs. A package is kept when it
// was installed by hand, is essential, protected or of priority required, matches
// APT::NeverAutoRemove, or is named by a Depends, Pre-Depends (and, as the settings say, a
// Recommends or Suggests) of a kept package, directly or through a Provides: every installed
// alternative of "a | b" counts, as with apt, and so does every installed provider. Architecture
// qualifiers and versions are compared as dpkg does; where the rules are unsure a package is kept,
// so the answer may be smaller than apt's, never larger.
//
// Built once from one reading of dpkg's status; immutable afterwards, so any thread may ask.
class AptAutoRemoval {
public:
    struct Input {
        std::vector<DpkgPackage> packages; // dpkg's status, in any state
        QSet<QString> autoInstalled;       // "<name>:<architecture>", as AptExtendedStates gives
        AptAutoRemoveSettings settings;
        QString nativeArchitecture;        // empty: the architecture of dpkg's own package
    };
    struct Package {
        QString name;
        QString architecture; // as dpkg records it ("all" for an architecture-independent package)
        QString aptName;      // as apt names it: "<name>", or "<name>:<architecture>" for another
                              // architecture than the system's own
        QString listName;     // as dpkg's info folder names it (DpkgPackage::listName)
        std::int64_t bytes = 0; // Installed-Size

        friend bool operator==(const Package&, const Package&) = default;
    };

    AptAutoRemoval() = default;
    explicit AptAutoRemoval(Input input);

    // The automatically installed packages that go once the given ones (by listName, or by name for
    // every architecture) are removed, sorted by name then architecture: those nothing needs any
    // more, and those apt's remove takes along; never one of those given, and never one that
    // nothing needs already now. apt takes an installed package along, whether installed by hand or
    // not, once a group of its Depends or Pre-Depends is satisfied by nothing installed that stays:
    // one installed by hand is not listed (apt names it when asked), but what only it needed is.
    // Those named in keeping (likewise) count as installed by hand: they stay, and so does what they
    // need.
    [[nodiscard]] std::vector<Package> unneededAfterRemoving(const QStringList& names, const QStringList& keeping = {}) const;
    // The installed packages apt's remove takes along with the given ones (likewise), whether
    // installed by hand or not: those one of whose Depends or Pre-Depends groups nothing that stays
    // satisfies any more, and so on down the chain; never one of those given. Sorted likewise.
    [[nodiscard]] std::vector<Package> takenAlong(const QStringList& names) const;
    // The packages nothing needs now (what "apt-get autoremove" would take), sorted likewise.
    [[nodiscard]] std::vector<Package> unneededNow() const;
    [[nodiscard]] bool isAutoInstalled(const QString& listName) const;
    [[nodiscard]] const QString& nativeArchitecture() const { return native_; }
    [[nodiscard]] qsizetype packageCount() const { return qsizetype(nodes_.size()); }

    // The architecture of dpkg's own package in the status, else the most common one other than
    // "all"; empty when there is none.
    [[nodiscard]] static QString nativeArchitectureOf(const std::vector<DpkgPackage>& packages);

private:
    struct Node {
        DpkgPackage package;
        QString architecture; // "all" resolved to the native one
        bool isAuto = false;
        bool isRoot = false;
        bool mustStay = false;  // essential, protected or required: apt never takes it along
        std::vector<int> needs; // what keeping it keeps
        // Each group of its Depends and Pre-Depends, as the installed packages that satisfy it.
        std::vector<std::vector<int>> required;
    };
    struct Provider {
        int node = 0;
        QString version; // the provided version; empty when unversioned
    };

    void link(int node, const QString& field);
    [[nodiscard]] std::vector<std::vector<int>> satisfiersOf(int node, const QString& field) const;
    [[nodiscard]] std::vector<char> withDependents(std::vector<char> removed, const std::vector<char>& kept) const;
    [[nodiscard]] bool architectureFits(const Node& dependent, const DebianRelation& relation, const Node& target) const;
    [[nodiscard]] std::vector<char> marked(const QStringList& names) const;
    [[nodiscard]] std::vector<char> reachable(const std::vector<char>& removed, const std::vector<char>& kept = {}) const;
    [[nodiscard]] Package describe(int node) const;
    [[nodiscard]] std::vector<Package> sorted(std::vector<int> nodes) const;

    QString native_;
    std::vector<Node> nodes_;
    std::vector<std::vector<int>> dependents_; // by node: the nodes one of whose required groups holds it
    QHash<QString, QList<int>> byName_;
    QHash<QString, QList<Provider>> providers_;
    std::vector<char> keptNow_;
};
