#pragma once

#include <QString>

#include <optional>

// The analytics measurement id and API secret. Both come from the build configuration and are
// empty unless a release build sets them; without both no event is ever sent.
struct AnalyticsConfiguration {
    std::optional<QString> measurementID;
    std::optional<QString> apiSecret;

    // Each value trimmed; blank counts as absent.
    static AnalyticsConfiguration fromValues(const QString& measurementID, const QString& apiSecret);
    // The values this build was configured with.
    static AnalyticsConfiguration live();

    friend bool operator==(const AnalyticsConfiguration&, const AnalyticsConfiguration&) = default;
};
