/*
 * Gathers candidate packages from the chosen items and the named receipts, keeps those whose
 * existing configuration files were all chosen, then splits the chosen items by that verdict. What
 * exists is asked through the caller's callback, once per candidate.
 */
#include "NimbraCore/Uninstaller/Removal/ConfigPurgeSelection.h"

#include <QSet>

#include <algorithm>
#include <string>

namespace {

// Every existing configuration item of the package is among the chosen paths (compared exactly).
bool isCovered(const QString& package, const std::vector<AppLeftoverItem>& chosen,
               const ConfigPurgeSelection::ConfigItems& configItems)
{
    QSet<QByteArray> paths;
    for (const AppLeftoverItem& item : chosen) {
        if (item.pkgReceiptID == package)
            paths.insert(QByteArray::fromStdString(item.url.native()));
    }
    const std::vector<FileURL> existing = configItems(package);
    // True for an empty list too, which is how a receipt without chosen items passes; if /etc/a
    // still exists and was not chosen, it fails.
    return std::all_of(existing.begin(), existing.end(),
                       [&](const FileURL& url) { return paths.contains(QByteArray::fromStdString(url.native())); });
}

} // namespace

bool ConfigPurgeSelection::isPurgeItem(const AppLeftoverItem& item)
{
    return item.requiresAdmin && item.matchKind == LeftoverMatchKind::pkgReceipt && item.pkgReceiptID
        && !item.pkgReceiptID->isEmpty();
}

ConfigPurgeSelection ConfigPurgeSelection::select(const std::vector<AppLeftoverItem>& chosen,
                                                  const QStringList& receiptIDs, const ConfigItems& configItems)
{
    QStringList candidates;
    for (const AppLeftoverItem& item : chosen) {
        // Dereferenced unchecked, here and in the split below: callers must pass only items that
        // have a receipt, as isPurgeItem requires.
        if (!candidates.contains(*item.pkgReceiptID))
            candidates.append(*item.pkgReceiptID);
    }
    for (const QString& receipt : receiptIDs) {
        if (!receipt.isEmpty() && !candidates.contains(receipt))
            candidates.append(receipt);
    }
    ConfigPurgeSelection selection;
    for (const QString& package : candidates) {
        if (isCovered(package, chosen, configItems))
            selection.packages.append(package);
    }
    // Each item lands in exactly one list: with /etc/a chosen but /etc/b existing and unchosen,
    // /etc/a goes to uncovered.
    for (const AppLeftoverItem& item : chosen)
        (selection.packages.contains(*item.pkgReceiptID) ? selection.targets : selection.uncovered).push_back(item);
    return selection;
}
