/*
 * Fills a tinted box with a caution label, the item's own note and a body text chosen by removal
 * method. Everything is set in the constructor, so changed details need a new object. Unlike the
 * label and body, the note can be hidden, and noteText reports that case as no value.
 */
#include "NimbraApp/Views/Category/CautionExpandedDetailNote.h"

#include "NimbraApp/Views/Category/CautionGuidanceText.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QVBoxLayout>

CautionExpandedDetailNote::CautionExpandedDetailNote(std::optional<QString> warningNote, bool isPermanent,
                                                     AppLanguage language, QWidget* parent, const QStringList& saidBeside)
    : RoundedBox(8, QMargins(12, 8, 12, 8), 3, parent)
{
    using AppFont::TextStyle;
    setColours(ThemeSurface::cautionSoft(), ThemeSurface::cautionBorder(), 1);
    auto* label = new StyledLabel(TextStyle::caption2, QFont::DemiBold, ThemeSurface::cautionText(), this);
    label->setLetterSpacing(0.5);
    label->setFullText(CautionGuidanceText::noteLabel(language));
    column()->addWidget(label);
    note_ = new StyledLabel(TextStyle::caption, QFont::Medium, ThemeSurface::primaryText(), this);
    note_->setWrapping(true);
    // The body joins saidBeside in the comparison because it appears right under the note. Their
    // order does not matter, since a match against either list drops the repeated part.
    note_->setFullText(
        CautionGuidanceText::displayedNote(warningNote, language, QStringList{CautionGuidanceText::noteBody(isPermanent, language)} + saidBeside));
    // Only this label is hidden when nothing remains; the box stays, with its heading and body.
    note_->setVisible(!note_->fullText().isEmpty());
    column()->addWidget(note_);
    body_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), this);
    body_->setWrapping(true);
    body_->setFullText(CautionGuidanceText::noteBody(isPermanent, language));
    column()->addWidget(body_);
}

std::optional<QString> CautionExpandedDetailNote::noteText() const
{
    // Asks for the explicit hidden flag, so a note inside a row that is not yet on screen still
    // counts as present.
    if (note_->isHidden())
        return std::nullopt;
    return note_->fullText();
}

QString CautionExpandedDetailNote::bodyText() const { return body_->fullText(); }
