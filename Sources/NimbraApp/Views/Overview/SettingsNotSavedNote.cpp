/*
 * Shows a caution box naming the settings files that exist only in memory, its text derived from
 * the notices. The text is worked out at construction, when the notices report a change, and when
 * an event may have changed the language or look; appliesChanged goes out only in the second case.
 */
#include "NimbraApp/Views/Overview/SettingsNotSavedNote.h"

#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Overview/DashboardBannerModel.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"
#include "NimbraCore/Platform/Files/Settings/SettingsFileNotices.h"

#include <QHBoxLayout>
#include <QLabel>

SettingsNotSavedNote::SettingsNotSavedNote(SettingsFileNotices* notices, QWidget* parent)
    : CalloutBox(ThemeSurface::caution(), 0.08, parent), notices_(notices)
{
    auto* content = new QWidget;
    auto* line = OverviewStyle::row(content, 12);
    line->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::caution(),
                                   AppFont::pixelSize(AppFont::TextStyle::body) + 2, content));
    note_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::subheadline), ThemeSurface::primaryText(), true);
    line->addWidget(note_, 1);
    setContent(content);
    // Without notices there is nothing to connect to, and applies() stays false.
    if (notices_) {
        // Settings on another thread may report: the note follows on its own.
        connect(notices_, &SettingsFileNotices::changed, this, [this] {
            // The text is set first, so a receiver of appliesChanged already reads the new
            // noteText().
            refresh();
            Q_EMIT appliesChanged();
        });
    }
    refresh();
}

// The QPointer turns null when the notices are destroyed, so this then answers false instead of
// reading a dead object.
bool SettingsNotSavedNote::applies() const { return notices_ && !notices_->keptInMemory().isEmpty(); }

QString SettingsNotSavedNote::noteText() const { return note_->text(); }

void SettingsNotSavedNote::refresh()
{
    note_->setText(applies() ? DashboardBannerModel::settingsNotSavedNote(notices_->keptInMemory(), OverviewStyle::language(this))
                             : QString());
}

bool SettingsNotSavedNote::event(QEvent* event)
{
    if (OverviewStyle::environmentMayHaveChanged(event))
        refresh();
    return CalloutBox::event(event);
}
