/*
 * Names a group of launchers by what they share: their package, or failing that the words their
 * names begin with. Both helpers read front(), so lists shorter than two are turned away first.
 */
#include "NimbraCore/Uninstaller/Inventory/SuiteName.h"

#include <QStringList>

#include <algorithm>

namespace SuiteName {

namespace {

std::optional<QString> sharedPackage(const std::vector<Launcher>& launchers)
{
    // Launchers that no package lists all hold an empty string here; equal emptiness must not
    // count as sharing.
    const QString& first = launchers.front().listedBy;
    const bool shared = !first.isEmpty() && std::all_of(launchers.begin(), launchers.end(), [&](const Launcher& launcher) {
        return launcher.listedBy == first;
    });
    return shared ? std::optional(first) : std::nullopt;
}

std::optional<QString> commonWords(const std::vector<Launcher>& launchers)
{
    QStringList common = launchers.front().name.split(u' ', Qt::SkipEmptyParts);
    for (const Launcher& launcher : launchers) {
        const QStringList words = launcher.name.split(u' ', Qt::SkipEmptyParts);
        qsizetype same = 0;
        while (same < common.size() && same < words.size() && common[same] == words[same])
            ++same;
        // "Foo Bar Draw" and "Foo Bar Math" stop at same = 2, which leaves "Foo Bar".
        common = common.mid(0, same);
    }
    return common.isEmpty() ? std::nullopt : std::optional(common.join(u' '));
}

} // namespace

std::optional<QString> of(const std::vector<Launcher>& launchers)
{
    if (launchers.size() < 2)
        return std::nullopt;
    if (auto package = sharedPackage(launchers))
        return package;
    return commonWords(launchers);
}

} // namespace SuiteName
