#pragma once

#include "NimbraCore/Models/CleanupCategoryKind.h"

#include <QString>

#include <optional>
#include <variant>

// What the one cleanup sheet is to confirm and run. Screens never start a removal themselves: they
// hand a mode to the main window, which presents the sheet for it. A plain value.
//
// Only the category cleanup exists in this build; the uninstall, batch-uninstall, orphaned-leftover
// and command-line package cases join as further alternatives once the uninstaller's records do.
class CleanupSheetMode {
public:
    // The selected candidates of one category, or of every category when the kind is none.
    struct Cleanup {
        std::optional<CleanupCategoryKind> kind;
        friend bool operator==(const Cleanup&, const Cleanup&) = default;
    };

    [[nodiscard]] static CleanupSheetMode cleanup(std::optional<CleanupCategoryKind> kind)
    {
        return CleanupSheetMode(Cleanup{kind});
    }

    // Null when the mode is another case.
    [[nodiscard]] const Cleanup* asCleanup() const { return std::get_if<Cleanup>(&value_); }

    // Tells one sheet request from another: "cleanup-" and the kind's raw value, or "cleanup-all".
    [[nodiscard]] QString id() const;

    friend bool operator==(const CleanupSheetMode&, const CleanupSheetMode&) = default;

private:
    explicit CleanupSheetMode(Cleanup value) : value_(value) {}

    std::variant<Cleanup> value_;
};
