#pragma once

#include "NimbraApp/Views/Design/AccessibilitySettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Reads the accessibility preferences from the desktop and tells when they changed. The desktop is
// reached only through the reader, so tests pass their own; without a reader every setting stays
// off. Lives on the GUI thread; refresh() blocks for at most a few seconds in total while the
// reader asks the desktop, so call it at start and when the application becomes active.
class AccessibilitySettingsSource : public QObject {
    Q_OBJECT
public:
    // The text value of one desktop setting (GSettings schema and key), none when unknown.
    using SettingReader = std::function<std::optional<QString>(const QString& schema, const QString& key)>;

    explicit AccessibilitySettingsSource(SettingReader reader = {}, QObject* parent = nullptr);

    [[nodiscard]] const AccessibilitySettings& settings() const { return settings_; }
    // Replaces the settings outright (for example from a test or an override); notifies on change.
    void setSettings(const AccessibilitySettings& settings);
    // Asks the reader again; notifies only when something changed.
    void refresh();

    // Maps the desktop's answers to settings: animations disabled gives reduce motion, the
    // high-contrast switch gives increased contrast. The desktop offers no transparency switch, so
    // reduce transparency stays off unless set explicitly.
    [[nodiscard]] static AccessibilitySettings read(const SettingReader& reader);
    // Runs `gsettings get schema key` from an absolute PATH entry, with a two-second limit.
    [[nodiscard]] static SettingReader gsettingsReader();

Q_SIGNALS:
    void changed(const AccessibilitySettings& settings);

private:
    SettingReader reader_;
    AccessibilitySettings settings_;
};
