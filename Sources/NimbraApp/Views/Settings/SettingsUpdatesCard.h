#pragma once

#include "NimbraApp/Shell/AppUpdater.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QPointer>

class AnalyticsTracker;
class AppLocalization;
class GlassPillButton;
class SettingsAnalyticsRow;
class SettingsLanguageRow;
class CapsuleLabel;
class SettingsSwitchRow;
class StyledLabel;

// The "Language & Updates" card: the running version, the language and analytics rows, whether
// updates can come in this build with a manual check, and, when they can, the switches for
// automatic checking and downloading. It only reads the updater and calls its operations; each
// switch then shows what the updater reports back. Without an updater (not part of the build) the
// version and the update box are left out; without a tracker, the analytics row. Texts follow the
// design environment. GUI thread only; the objects it is given outlive it.
class SettingsUpdatesCard : public CardSurface {
    Q_OBJECT
public:
    SettingsUpdatesCard(AppUpdater* updater, AppLocalization& localization, AnalyticsTracker* analytics, bool fillsHeight,
                        QWidget* parent = nullptr);

    // "Dev" for a development build, else "v" and the version.
    [[nodiscard]] static QString versionLabel(const QString& currentVersion);
    [[nodiscard]] static QString statusDescription(AppUpdater::Availability availability, AppLanguage language);

    [[nodiscard]] StyledLabel* titleLabel() const { return title_; }
    [[nodiscard]] CapsuleLabel* versionPill() const { return version_; }
    [[nodiscard]] SettingsLanguageRow* languageRow() const { return languageRow_; }
    [[nodiscard]] SettingsAnalyticsRow* analyticsRow() const { return analyticsRow_; }
    [[nodiscard]] QWidget* updateBox() const { return updateBox_; }
    [[nodiscard]] StyledLabel* statusLabel() const { return status_; }
    [[nodiscard]] GlassPillButton* checkButton() const { return checkButton_; }
    [[nodiscard]] QWidget* autoUpdateRows() const { return autoRows_; }
    [[nodiscard]] SettingsSwitchRow* automaticCheckRow() const { return checkRow_; }
    [[nodiscard]] SettingsSwitchRow* automaticDownloadRow() const { return downloadRow_; }
    // The opacity the download row is drawn at: 0.55 while automatic checking is off.
    [[nodiscard]] qreal downloadRowOpacity() const;

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeUpdateBox();
    QWidget* makeAutoUpdateRows();
    void retitle();
    void restyle();
    void showUpdater();

    QPointer<AppUpdater> updater_;
    StyledLabel* title_ = nullptr;
    CapsuleLabel* version_ = nullptr;
    SettingsLanguageRow* languageRow_ = nullptr;
    SettingsAnalyticsRow* analyticsRow_ = nullptr;
    QWidget* updateBox_ = nullptr;
    StyledLabel* boxTitle_ = nullptr;
    StyledLabel* status_ = nullptr;
    GlassPillButton* checkButton_ = nullptr;
    QWidget* autoRows_ = nullptr;
    SettingsSwitchRow* checkRow_ = nullptr;
    SettingsSwitchRow* downloadRow_ = nullptr;
};
