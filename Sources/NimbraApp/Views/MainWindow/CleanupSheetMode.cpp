/*
 * Builds the text key that identifies a sheet request by category.
 */
#include "NimbraApp/Views/MainWindow/CleanupSheetMode.h"

QString CleanupSheetMode::id() const
{
    const auto& mode = std::get<Cleanup>(value_);
    return QStringLiteral("cleanup-") + (mode.kind ? rawValue(*mode.kind) : QStringLiteral("all"));
}
