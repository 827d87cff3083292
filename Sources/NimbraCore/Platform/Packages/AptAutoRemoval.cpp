#include "NimbraCore/Platform/Packages/AptAutoRemoval.h"

#include <algorithm>
#include <map>

namespace {

QString resolvedArchitecture(const QString& architecture, const QString& native)
{
    return architecture.isEmpty() || architecture == QLatin1String("all") ? native : architecture;
}

bool versionFits(const DebianRelation& relation, const QString& version)
{
    if (!relation.relation)
        return true;
    // An unversioned Provides never satisfies a versioned relation.
    return !version.isEmpty() && DebianVersion::satisfies(version, *relation.relation, relation.version);
}

} // namespace

AptAutoRemoval::AptAutoRemoval(Input input)
    : native_(input.nativeArchitecture.isEmpty() ? nativeArchitectureOf(input.packages) : input.nativeArchitecture)
{
    // Grown once: a desktop's two thousand nodes would otherwise be moved to new memory again and
    // again, each move touching pages a fresh program has not used yet.
    nodes_.reserve(input.packages.size());
    for (DpkgPackage& package : input.packages) {
        if (!package.isUnpacked())
            continue;
        Node node;
        node.architecture = resolvedArchitecture(package.architecture, native_);
        node.isAuto = input.autoInstalled.contains(package.name.toLower() + u':' + node.architecture);
        node.mustStay = package.essential || package.isProtected || package.priority == QLatin1String("required");
        node.isRoot = !node.isAuto || node.mustStay || input.settings.isNeverRemoved(package.name);
        node.package = std::move(package);
        const int index = int(nodes_.size());
        byName_[node.package.name.toLower()].append(index);
        for (const auto& group : DebianRelation::parseField(node.package.provides)) {
            for (const DebianRelation& provided : group)
                providers_[provided.name].append({index, provided.relation ? provided.version : QString()});
        }
        nodes_.push_back(std::move(node));
    }
    dependents_.resize(nodes_.size());
    for (int i = 0; i < int(nodes_.size()); ++i) {
        Node& node = nodes_[size_t(i)];
        node.required = satisfiersOf(i, node.package.depends);
        for (std::vector<int>& group : satisfiersOf(i, node.package.preDepends))
            node.required.push_back(std::move(group));
        for (const std::vector<int>& group : node.required) {
            node.needs.insert(node.needs.end(), group.begin(), group.end());
            for (const int target : group)
                dependents_[size_t(target)].push_back(i);
        }
    }
    for (int i = 0; i < int(nodes_.size()); ++i) {
        if (input.settings.recommendsImportant)
            link(i, nodes_[size_t(i)].package.recommends);
        if (input.settings.suggestsImportant)
            link(i, nodes_[size_t(i)].package.suggests);
        std::vector<int>& needs = nodes_[size_t(i)].needs;
        std::sort(needs.begin(), needs.end());
        needs.erase(std::unique(needs.begin(), needs.end()), needs.end());
        // The fields are read; only the links are needed from here on.
        DpkgPackage& package = nodes_[size_t(i)].package;
        package.depends = package.preDepends = package.recommends = package.suggests = package.provides = QString();
        package.conffiles.clear();
    }
    keptNow_ = reachable(std::vector<char>(nodes_.size(), 0));
}

// Every installed package that satisfies a relation of the field is kept by this one: each
// alternative and each provider on its own.
void AptAutoRemoval::link(int node, const QString& field)
{
    std::vector<int>& needs = nodes_[size_t(node)].needs;
    for (const std::vector<int>& group : satisfiersOf(node, field))
        needs.insert(needs.end(), group.begin(), group.end());
}

// Each group of the field ("a | b"), as the installed packages that satisfy one of its
// alternatives, by name or through a Provides; sorted, without repeats.
std::vector<std::vector<int>> AptAutoRemoval::satisfiersOf(int node, const QString& field) const
{
    std::vector<std::vector<int>> groups;
    if (field.isEmpty())
        return groups;
    for (const auto& group : DebianRelation::parseField(field)) {
        std::vector<int>& satisfiers = groups.emplace_back();
        for (const DebianRelation& relation : group) {
            for (const int target : byName_.value(relation.name)) {
                const Node& candidate = nodes_[size_t(target)];
                if (versionFits(relation, candidate.package.version)
                    && architectureFits(nodes_[size_t(node)], relation, candidate))
                    satisfiers.push_back(target);
            }
            for (const Provider& provider : providers_.value(relation.name)) {
                if (versionFits(relation, provider.version)
                    && architectureFits(nodes_[size_t(node)], relation, nodes_[size_t(provider.node)]))
                    satisfiers.push_back(provider.node);
            }
        }
        std::sort(satisfiers.begin(), satisfiers.end());
        satisfiers.erase(std::unique(satisfiers.begin(), satisfiers.end()), satisfiers.end());
    }
    return groups;
}

// The removed packages and those apt's remove takes along with them: an installed package one of
// whose Depends or Pre-Depends groups nothing that stays satisfies any more, and so on down the
// chain. A group nothing installed satisfies now (a package already broken) takes nothing; a
// package that must stay (essential, protected, required) or that is kept is never taken: apt would
// refuse rather than take it, and keeping it here keeps what it needs.
std::vector<char> AptAutoRemoval::withDependents(std::vector<char> removed, const std::vector<char>& kept) const
{
    std::vector<int> pending;
    for (int i = 0; i < int(nodes_.size()); ++i) {
        if (removed[size_t(i)])
            pending.push_back(i);
    }
    const auto broken = [&](const Node& node) {
        return std::any_of(node.required.begin(), node.required.end(), [&](const std::vector<int>& group) {
            return !group.empty()
                && std::all_of(group.begin(), group.end(), [&](int target) { return removed[size_t(target)] != 0; });
        });
    };
    while (!pending.empty()) {
        const int gone = pending.back();
        pending.pop_back();
        for (const int dependent : dependents_[size_t(gone)]) {
            const Node& node = nodes_[size_t(dependent)];
            if (removed[size_t(dependent)] || node.mustStay || (!kept.empty() && kept[size_t(dependent)]) || !broken(node))
                continue;
            removed[size_t(dependent)] = 1;
            pending.push_back(dependent);
        }
    }
    return removed;
}

// dpkg's rules: a plain relation wants the dependent's own architecture unless the target is
// Multi-Arch: foreign; ":any" also takes Multi-Arch: allowed; ":native" and ":<arch>" name one.
// An architecture-independent target counts for every architecture: keeping too much is safe.
bool AptAutoRemoval::architectureFits(const Node& dependent, const DebianRelation& relation, const Node& target) const
{
    const QString& multiArch = target.package.multiArch;
    const QString& qualifier = relation.architecture;
    if (qualifier.isEmpty())
        return target.architecture == dependent.architecture || multiArch == QLatin1String("foreign")
            || target.package.architecture == QLatin1String("all");
    if (qualifier == QLatin1String("any"))
        return target.architecture == dependent.architecture || multiArch == QLatin1String("allowed")
            || multiArch == QLatin1String("foreign");
    if (qualifier == QLatin1String("native"))
        return target.architecture == native_;
    return target.architecture == qualifier;
}

// The nodes of the packages named by listName, or by name for every architecture.
std::vector<char> AptAutoRemoval::marked(const QStringList& names) const
{
    std::vector<char> flags(nodes_.size(), 0);
    for (const QString& name : names) {
        for (const int node : byName_.value(name.section(u':', 0, 0).toLower())) {
            const DpkgPackage& package = nodes_[size_t(node)].package;
            if (!name.contains(u':') || package.listName() == name
                || name.section(u':', 1) == nodes_[size_t(node)].architecture)
                flags[size_t(node)] = 1;
        }
    }
    return flags;
}

std::vector<char> AptAutoRemoval::reachable(const std::vector<char>& removed, const std::vector<char>& kept) const
{
    std::vector<char> reached(nodes_.size(), 0);
    std::vector<int> pending;
    for (int i = 0; i < int(nodes_.size()); ++i) {
        const bool root = nodes_[size_t(i)].isRoot || (!kept.empty() && kept[size_t(i)]);
        if (root && !removed[size_t(i)]) {
            reached[size_t(i)] = 1;
            pending.push_back(i);
        }
    }
    while (!pending.empty()) {
        const int node = pending.back();
        pending.pop_back();
        for (const int next : nodes_[size_t(node)].needs) {
            if (!reached[size_t(next)] && !removed[size_t(next)]) {
                reached[size_t(next)] = 1;
                pending.push_back(next);
            }
        }
    }
    return reached;
}

std::vector<AptAutoRemoval::Package> AptAutoRemoval::unneededAfterRemoving(const QStringList& names,
                                                                           const QStringList& keeping) const
{
    const std::vector<char> named = marked(names);
    if (std::find(named.begin(), named.end(), 1) == named.end())
        return {};
    const std::vector<char> kept = marked(keeping);
    const std::vector<char> removed = withDependents(named, kept);
    const std::vector<char> keptAfter = reachable(removed, kept);
    std::vector<int> going;
    for (int i = 0; i < int(nodes_.size()); ++i) {
        const bool goes = removed[size_t(i)] ? nodes_[size_t(i)].isAuto : !keptAfter[size_t(i)];
        if (keptNow_[size_t(i)] && !named[size_t(i)] && goes)
            going.push_back(i);
    }
    return sorted(std::move(going));
}

std::vector<AptAutoRemoval::Package> AptAutoRemoval::takenAlong(const QStringList& names) const
{
    const std::vector<char> named = marked(names);
    const std::vector<char> removed = withDependents(named, {});
    std::vector<int> taken;
    for (int i = 0; i < int(nodes_.size()); ++i) {
        if (removed[size_t(i)] && !named[size_t(i)])
            taken.push_back(i);
    }
    return sorted(std::move(taken));
}

std::vector<AptAutoRemoval::Package> AptAutoRemoval::unneededNow() const
{
    std::vector<int> unneeded;
    for (int i = 0; i < int(nodes_.size()); ++i) {
        if (!keptNow_[size_t(i)])
            unneeded.push_back(i);
    }
    return sorted(std::move(unneeded));
}

bool AptAutoRemoval::isAutoInstalled(const QString& listName) const
{
    for (const int node : byName_.value(listName.section(u':', 0, 0).toLower())) {
        if (nodes_[size_t(node)].package.listName() == listName)
            return nodes_[size_t(node)].isAuto;
    }
    return false;
}

AptAutoRemoval::Package AptAutoRemoval::describe(int node) const
{
    const Node& found = nodes_[size_t(node)];
    const DpkgPackage& package = found.package;
    const QString aptName = found.architecture == native_ ? package.name : package.name + u':' + found.architecture;
    return {package.name, package.architecture, aptName, package.listName(), package.installedKiB * 1024};
}

std::vector<AptAutoRemoval::Package> AptAutoRemoval::sorted(std::vector<int> nodes) const
{
    std::vector<Package> packages;
    packages.reserve(nodes.size());
    for (const int node : nodes)
        packages.push_back(describe(node));
    std::sort(packages.begin(), packages.end(), [](const Package& a, const Package& b) {
        return a.name != b.name ? a.name < b.name : a.architecture < b.architecture;
    });
    return packages;
}

QString AptAutoRemoval::nativeArchitectureOf(const std::vector<DpkgPackage>& packages)
{
    std::map<QString, int> counts;
    for (const DpkgPackage& package : packages) {
        if (package.name == QLatin1String("dpkg") && package.isUnpacked() && !package.architecture.isEmpty())
            return package.architecture;
        if (!package.architecture.isEmpty() && package.architecture != QLatin1String("all"))
            ++counts[package.architecture];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QString() : most->first;
}
