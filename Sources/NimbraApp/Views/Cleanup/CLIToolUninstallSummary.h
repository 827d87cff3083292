#pragma once

#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QWidget>

#include <vector>

class AppLocalization;
class CleanerStore;
class OutlinedBox;
class QVBoxLayout;

// The confirm step's summary of one package removal: the package and its manager, the exact
// command that removes it (selectable, to copy), the commands that disappear with it and the
// leftover folders that go too, or a note that configuration and cache stay. The record and the
// leftovers are the sheet's copies; the Trash-or-permanent switch and the language are read live.
// GUI thread only.
class CLIToolUninstallSummary : public QWidget {
    Q_OBJECT
public:
    CLIToolUninstallSummary(CLIToolRecord record, std::vector<AppLeftoverItem> leftovers, CleanerStore& store,
                            AppLocalization& l10n, QWidget* parent = nullptr);

    // For tests: every text shown, top to bottom.
    [[nodiscard]] QStringList shownTexts() const;
    [[nodiscard]] OutlinedBox* commandBox() const { return commandBox_; }

private:
    void refresh();

    CLIToolRecord record_;
    std::vector<AppLeftoverItem> leftovers_;
    CleanerStore& store_;
    AppLocalization& l10n_;
    QVBoxLayout* layout_ = nullptr;
    OutlinedBox* commandBox_ = nullptr;
};
