#pragma once

#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraCore/Models/AppLanguage.h"

#include <QWidget>

#include <cstdint>

class AppLocalization;
class CleanerStore;
class CLIToolUninstallSummary;
class QVBoxLayout;

// The confirm step's summary of an uninstall, batch uninstall, orphaned-leftover removal or
// package removal: what goes, how much space it takes, where it goes and which cautions apply. A
// category cleanup has its own summary, so for the cleanup mode this block is empty and takes no
// space. The mode's records are the copies taken when the sheet opened; the selection, the loaded
// leftovers, the running applications, the Trash-or-permanent switch and the language are read live
// from the store, and the block is rebuilt whenever one of them changes. Changes nothing. GUI
// thread only.
class CleanupUninstallConfirmSummary : public QWidget {
    Q_OBJECT
public:
    CleanupUninstallConfirmSummary(CleanupSheetMode mode, CleanerStore& store, AppLocalization& l10n,
                                   QWidget* parent = nullptr);

    [[nodiscard]] const CleanupSheetMode& mode() const { return mode_; }

    // "moved to the Trash" or "deleted permanently", in the language.
    [[nodiscard]] static QString destinationText(bool permanent, AppLanguage language);
    // The batch's phrase for the leftovers that go with the applications: the user's own choice
    // while one of them is the selected application with its leftovers loaded.
    [[nodiscard]] static QString batchLeftoverPhrase(const CleanerStore& store, const std::vector<InstalledAppRecord>& apps,
                                                     AppLanguage language);

    // The batch's subtitle: what the package managers remove (never to the Trash), then what goes
    // where the Trash-or-permanent switch says.
    [[nodiscard]] static QString batchSubtitle(const CleanerStore& store, const std::vector<InstalledAppRecord>& apps,
                                               AppLanguage language);

    // For tests: every text shown, top to bottom (the package summary's included).
    [[nodiscard]] QStringList shownTexts() const;
    // The administrator box of a single uninstall; null when not shown.
    [[nodiscard]] QWidget* adminBox() const { return adminBox_; }
    // The box listing the chosen packages only the application uses; null when none is chosen.
    [[nodiscard]] QWidget* packagesBox() const { return packagesBox_; }
    [[nodiscard]] CLIToolUninstallSummary* cliSummary() const { return cliSummary_; }

private:
    void refresh();
    void buildUninstall(const InstalledAppRecord& app, AppLanguage language);
    void buildBatch(const std::vector<InstalledAppRecord>& apps, AppLanguage language);
    void buildOrphaned(const std::vector<AppLeftoverItem>& items, AppLanguage language);
    void addHeader(const QString& title, const QString& subtitle);
    void addPackagesBox(const std::vector<AppLeftoverItem>& packages, AppLanguage language);

    CleanupSheetMode mode_;
    CleanerStore& store_;
    AppLocalization& l10n_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* adminBox_ = nullptr;
    QWidget* packagesBox_ = nullptr;
    CLIToolUninstallSummary* cliSummary_ = nullptr;
};
