/*
 * Builds a two-language picker and the settings row around it. A click travels from a segment
 * through segmentPressed to the row, which writes the language to the localization object and then
 * reads it back. The picker does not select anything on its own click: its selection changes only
 * through choose(), which restyles the segments and moves the plate. Changes made elsewhere arrive
 * through languageChanged and take the same path.
 */
#include "NimbraApp/Views/Settings/SettingsLanguageRow.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsChoiceButton.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"

#include <QBoxLayout>
#include <QPainter>

namespace {

constexpr int pickerInset = 3;
constexpr qreal pickerRadius = 9;
constexpr qreal segmentRadius = 7;

} // namespace

SettingsLanguagePicker::SettingsLanguagePicker(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("language-picker"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = SettingsLook::row(this, pickerInset);
    row->setContentsMargins(pickerInset, pickerInset, pickerInset, pickerInset);
    for (const AppLanguage::Value language : AppLanguage::allCases()) {
        auto* segment = new SettingsChoiceButton(AppLanguage(language).nativeName(), SurfaceShape::roundedRect(segmentRadius),
                                                 QMargins(10, 5, 10, 5), this);
        segment->setObjectName(QStringLiteral("language-segment-") + AppLanguage(language).rawValue());
        // The language is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(segment, &QAbstractButton::clicked, this, [this, language] { Q_EMIT segmentPressed(language); });
        row->addWidget(segment);
        segments_.push_back(segment);
    }
    // Styles the segments for the default chosen_ value, so the picker has a consistent look
    // before the first choose().
    restyle();
}

SettingsChoiceButton* SettingsLanguagePicker::segment(AppLanguage language) const
{
    // Relies on the order of AppLanguage::allCases(), which filled segments_: Vietnamese must be
    // at index 1. Every other language maps to index 0, and at() throws if the index is out of
    // range.
    return segments_.at(language == AppLanguage::vietnamese ? 1 : 0);
}

void SettingsLanguagePicker::choose(AppLanguage language, bool animated)
{
    chosen_ = language;
    restyle();
    // Uses the same mapping as segment(), so the plate ends under the segment that restyle() has
    // just marked.
    const qreal target = language == AppLanguage::vietnamese ? 1 : 0;
    // The property is found by its string name, which must match the Q_PROPERTY declaration. The
    // last argument is true when the caller wants no animation or motion is reduced.
    AppMotion::animate(this, "plateProgress", target, AppMotion::snappy, !animated || SettingsLook::reduceMotion(this));
}

void SettingsLanguagePicker::setPlateProgress(qreal progress)
{
    plateProgress_ = progress;
    update();
}

void SettingsLanguagePicker::restyle()
{
    const QFont chosenFont = AppFont::font(AppFont::TextStyle::caption, QFont::DemiBold);
    for (SettingsChoiceButton* segment : segments_) {
        const bool chosen = segment == this->segment(chosen_);
        segment->setChosen(chosen);
        // Chosen or not, a segment reserves room for the heavier chosen font, so that a change of
        // selection need not shift the layout.
        segment->reserveRoomFor(chosenFont);
        segment->setLook({chosen ? chosenFont : AppFont::font(AppFont::TextStyle::caption, QFont::Medium),
                          chosen ? ThemeSurface::accentText() : ThemeSurface::secondaryText()});
    }
}

void SettingsLanguagePicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape outer = SurfaceShape::roundedRect(pickerRadius);
    painter.fillPath(outer.path(rect()), ThemeSurface::rowHover());
    SurfacePainter::strokeInsideEdge(painter, outer, rect(), SettingsLook::border(this), 1);

    // The geometry is read on each paint, so the plate stays under its segment after a relayout,
    // even when no animation runs.
    const QRectF first = segments_.front()->geometry();
    const QRectF second = segments_.back()->geometry();
    const qreal t = plateProgress_;
    // Position and width are interpolated together because the names differ in width. With a first
    // segment at x 3, width 50, and a second at x 56, width 70, progress 0.5 gives x 29.5 and
    // width 60.
    const QRectF plate(first.x() + (second.x() - first.x()) * t, first.y(), first.width() + (second.width() - first.width()) * t,
                       first.height());
    const SurfaceShape shape = SurfaceShape::roundedRect(segmentRadius);
    // The shadow goes down before the plate so that the plate covers its inner part. The segments
    // are child widgets, so their text is painted later, on top of both.
    SurfacePainter::paintShadow(painter, shape, plate, SurfacePainter::shadowColor(0.06), 2, QPointF(0, 1));
    painter.fillPath(shape.path(plate), ThemeSurface::cardFill());
}

bool SettingsLanguagePicker::event(QEvent* event)
{
    // A repaint is enough for the contrast-dependent border; the segment labels are the languages'
    // own names and do not change with the chosen language.
    if (SettingsLook::environmentMayHaveChanged(event))
        update();
    return QWidget::event(event);
}

SettingsLanguageRow::SettingsLanguageRow(AppLocalization& localization, QWidget* parent)
    : SettingsInsetBox(12, QMargins(12, 12, 12, 12), parent), localization_(&localization)
{
    setObjectName(QStringLiteral("language-row"));
    auto* row = SettingsLook::row(this, 12);
    auto* texts = SettingsLook::column(2);
    title_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::DemiBold, ThemeSurface::primaryText());
    note_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), true);
    texts->addWidget(title_);
    texts->addWidget(note_);
    row->addLayout(texts, 1);
    picker_ = new SettingsLanguagePicker(this);
    row->addWidget(picker_, 0, Qt::AlignVCenter);

    connect(picker_, &SettingsLanguagePicker::segmentPressed, this, [this](AppLanguage language) {
        if (localization_)
            localization_->setLanguage(language);
        // Reads the result back even if setLanguage() emitted no signal. If languageChanged has
        // already moved the picker, the comparison in followLanguage() makes this second call do
        // nothing.
        followLanguage();
    });
    connect(&localization, &AppLocalization::languageChanged, this, &SettingsLanguageRow::followLanguage);
    // The initial language is shown without sliding, since nothing has been chosen by the user
    // yet.
    picker_->choose(localization.language(), false);
    retitle();
}

void SettingsLanguageRow::followLanguage()
{
    // Skipping an equal language keeps a repeated notification from starting the plate animation
    // again.
    if (localization_ && localization_->language() != picker_->chosen())
        picker_->choose(localization_->language(), true);
}

void SettingsLanguageRow::retitle()
{
    const AppLanguage language = SettingsLook::language(this);
    title_->setFullText(SettingsTexts::languageTitle.in(language));
    note_->setFullText(SettingsTexts::languageNote.in(language));
}

bool SettingsLanguageRow::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    // The base class must still see the event, because it repaints the box border after a contrast
    // change.
    return SettingsInsetBox::event(event);
}
