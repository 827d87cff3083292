/*
 * Builds the text that explains what removing one command-line package will do. refresh() creates
 * all of it from the stored record and leftovers plus two live inputs, the deletion mode and the
 * language. The constructor calls it once, and a change of either input calls it again, so no
 * label is ever updated in place. It runs no command and deletes no folder: it only describes
 * them.
 */
#include "NimbraApp/Views/Cleanup/CLIToolUninstallSummary.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Cleanup/CleanupUninstallConfirmSummary.h"
#include "NimbraApp/Views/Cleanup/OutlinedBox.h"
#include "NimbraApp/Views/Cleanup/SheetLabel.h"
#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/CommandLineTools/CLIToolCommands.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"

#include <QLabel>
#include <QVBoxLayout>

using AppFont::TextStyle;

// The record and leftovers are moved into members and stay the same for the widget's life. The
// store and the localization are held by reference, so both must outlive this widget.
CLIToolUninstallSummary::CLIToolUninstallSummary(CLIToolRecord record, std::vector<AppLeftoverItem> leftovers,
                                                 CleanerStore& store, AppLocalization& l10n, QWidget* parent)
    : QWidget(parent), record_(std::move(record)), leftovers_(std::move(leftovers)), store_(store), l10n_(l10n)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    connect(&store_, &CleanerStore::permanentDeleteChanged, this, [this] { refresh(); });
    connect(&l10n_, &AppLocalization::languageChanged, this, [this] { refresh(); });
    refresh();
}

// Collected from the widgets themselves, so the result reflects the latest refresh().
QStringList CLIToolUninstallSummary::shownTexts() const
{
    return SheetLabel::textsIn(this);
}

void CLIToolUninstallSummary::refresh()
{
    // Must come first, since everything below appends to the same layout and would otherwise
    // follow the previous content.
    SheetLabel::clearLayout(layout_);
    const AppLanguage language = l10n_.language();
    const QString manager = displayName(record_.manager);
    // The wording for where the folders go depends on the deletion mode, which is why
    // permanentDeleteChanged triggers a rebuild. It is used only in the leftovers sentence.
    const QString dest = CleanupUninstallConfirmSummary::destinationText(store_.permanentDelete(), language);

    // The title and subtitle get a layout of their own, so they sit 4 px apart while the other
    // blocks keep 12.
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    auto* title = SheetLabel::make(TextStyle::title2, QFont::DemiBold, ThemeSurface::primaryText());
    title->setText(language.text(QStringLiteral("Uninstall "), QStringLiteral("Gỡ ")) + record_.name + u'?');
    heading->addWidget(title);
    auto* subtitle = SheetLabel::make(TextStyle::subheadline, ThemeSurface::secondaryText());
    subtitle->setText(manager + language.text(QStringLiteral(" will remove it by running this command:"),
                                              QStringLiteral(" sẽ gỡ bằng lệnh sau:")));
    heading->addWidget(subtitle);
    layout_->addLayout(heading);

    // Each refresh points commandBox_ at a new box, so callers should ask commandBox() again
    // rather than keep the pointer across a change of language or deletion mode.
    commandBox_ = new OutlinedBox(12, 12);
    commandBox_->setFill(ThemeSurface::rowHover());
    auto* command = SheetLabel::make(TextStyle::callout, ThemeSurface::primaryText());
    command->setFont(SheetLabel::monospacedFont(TextStyle::callout));
    command->setText(CLIToolCommands::displayCommand(record_));
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    commandBox_->setContent(command);
    layout_->addWidget(commandBox_);

    // A package without recorded binaries gets no note, rather than a heading with an empty list.
    if (!record_.binaries.isEmpty()) {
        auto* note = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
        note->setText(language.text(QStringLiteral("Commands that will disappear: "),
                                    QStringLiteral("Các lệnh sẽ biến mất: ")) +
                      record_.binaries.join(QStringLiteral(", ")));
        layout_->addWidget(note);
    }

    // With no leftovers, this note ends the summary, and the return skips the total and the folder
    // list.
    if (leftovers_.empty()) {
        auto* none = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
        none->setText(language.text(
            QStringLiteral("No leftover folders are ticked, so config and cache stay in place."),
            QStringLiteral("Không chọn thư mục sót nào nên cấu hình và bộ nhớ đệm được giữ nguyên.")));
        layout_->addWidget(none);
        return;
    }
    // The total is the sum of allocated sizes: folders of 4096 and 8192 bytes are reported as
    // 12288, formatted by byteText().
    std::int64_t bytes = 0;
    for (const auto& item : leftovers_)
        bytes += item.allocatedBytes;
    const auto count = leftovers_.size();
    auto* sentence = SheetLabel::make(TextStyle::subheadline, ThemeSurface::primaryText());
    // The multi-argument arg() fills all places in one pass, so a percent sign and digit inside a
    // value are not taken for another place. One item reads "folder" and three read "folders"; the
    // Vietnamese sentence has no plural form and so takes one value fewer.
    sentence->setText(language.text(
        QStringLiteral("%1 leftover %2 (%3) will be %4 once the package is gone:")
            .arg(QString::number(count), count == 1 ? QStringLiteral("folder") : QStringLiteral("folders"),
                 byteText(bytes, language), dest),
        QStringLiteral("%1 thư mục sót (%2) sẽ %3 sau khi gỡ gói:").arg(QString::number(count), byteText(bytes, language), dest)));
    layout_->addWidget(sentence);
    // One line per folder, in the order the leftovers were passed in. The path is shortened for
    // display with the store's home folder; item.url itself is not changed.
    for (const auto& item : leftovers_) {
        auto* line = SheetLabel::line(TextStyle::caption2, ThemeSurface::primaryText());
        line->setFont(SheetLabel::monospacedFont(TextStyle::caption2));
        line->setText(QStringLiteral("• ") + ScanPathFormatter::compact(item.url, store_.services().home));
        layout_->addWidget(line);
    }
}
