#pragma once

#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

// What the one cleanup sheet is to confirm and run. The main window opens the sheet for a mode; the
// records are copies taken when the request was made. A plain value.
class CleanupSheetMode {
public:
    // Clean the selected candidates of the category; none: of every category.
    struct Cleanup {
        std::optional<CleanupCategoryKind> kind;
        friend bool operator==(const Cleanup&, const Cleanup&) = default;
    };
    struct Uninstall {
        InstalledAppRecord app;
        friend bool operator==(const Uninstall&, const Uninstall&) = default;
    };
    struct BatchUninstall {
        std::vector<InstalledAppRecord> apps;
        friend bool operator==(const BatchUninstall&, const BatchUninstall&) = default;
    };
    // Leftovers of applications that are no longer installed.
    struct OrphanedLeftovers {
        std::vector<AppLeftoverItem> items;
        friend bool operator==(const OrphanedLeftovers&, const OrphanedLeftovers&) = default;
    };
    // One package removed through its package manager, with the leftovers the user ticked.
    struct CLIToolUninstall {
        CLIToolRecord tool;
        std::vector<AppLeftoverItem> leftovers;
        friend bool operator==(const CLIToolUninstall&, const CLIToolUninstall&) = default;
    };
    using Value = std::variant<Cleanup, Uninstall, BatchUninstall, OrphanedLeftovers, CLIToolUninstall>;

    static CleanupSheetMode cleanup(std::optional<CleanupCategoryKind> kind) { return {Cleanup{kind}}; }
    static CleanupSheetMode uninstall(InstalledAppRecord app) { return {Uninstall{std::move(app)}}; }
    static CleanupSheetMode batchUninstall(std::vector<InstalledAppRecord> apps) { return {BatchUninstall{std::move(apps)}}; }
    static CleanupSheetMode orphanedLeftovers(std::vector<AppLeftoverItem> items)
    {
        return {OrphanedLeftovers{std::move(items)}};
    }
    static CleanupSheetMode cliToolUninstall(CLIToolRecord tool, std::vector<AppLeftoverItem> leftovers)
    {
        return {CLIToolUninstall{std::move(tool), std::move(leftovers)}};
    }

    [[nodiscard]] const Value& value() const { return value_; }
    // The payload when the mode is of that case, else null.
    template <class Case>
    [[nodiscard]] const Case* as() const
    {
        return std::get_if<Case>(&value_);
    }
    [[nodiscard]] const Cleanup* asCleanup() const { return as<Cleanup>(); }

    // Tells one sheet request from another: "cleanup-" and the kind's raw value or "all";
    // "uninstall-" and the path key; "batch-" and the path keys joined by "|"; "orphaned-", the
    // count, "-" and the first item's id ("0" when empty); "cli-tool-" and the package's id.
    [[nodiscard]] QString id() const
    {
        struct Visitor {
            QString operator()(const Cleanup& c) const
            {
                return QStringLiteral("cleanup-") + (c.kind ? rawValue(*c.kind) : QStringLiteral("all"));
            }
            QString operator()(const Uninstall& u) const { return QStringLiteral("uninstall-") + u.app.pathKey; }
            QString operator()(const BatchUninstall& b) const
            {
                QStringList keys;
                for (const auto& app : b.apps)
                    keys.append(app.pathKey);
                return QStringLiteral("batch-") + keys.join(QLatin1Char('|'));
            }
            QString operator()(const OrphanedLeftovers& o) const
            {
                const QString first = o.items.empty() ? QStringLiteral("0")
                                                      : o.items.front().id.toString(QUuid::WithoutBraces);
                return QStringLiteral("orphaned-") + QString::number(o.items.size()) + QLatin1Char('-') + first;
            }
            QString operator()(const CLIToolUninstall& t) const { return QStringLiteral("cli-tool-") + t.tool.id; }
        };
        return std::visit(Visitor{}, value_);
    }

    friend bool operator==(const CleanupSheetMode&, const CleanupSheetMode&) = default;

private:
    CleanupSheetMode(Value value) : value_(std::move(value)) {}

    Value value_;
};
