/*
 * Arranges a warning symbol beside a title and a wrapping body inside a callout box. The
 * constructor builds the widgets once, and setInputs then replaces the wording in place, so one
 * banner can be kept while the category or language changes. Title, body and accessible name are
 * refreshed together there, which keeps them in step.
 */
#include "NimbraApp/Views/Category/CautionNoticeBanner.h"

#include "NimbraApp/Views/Category/CautionGuidanceText.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CautionNoticeBanner::CautionNoticeBanner(QWidget* parent) : CalloutBox(ThemeSurface::caution(), 0.08, parent)
{
    using AppFont::TextStyle;
    // Created without a parent and handed to the box by setContent once its rows are filled.
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* symbolHolder = new QWidget(content);
    auto* symbolColumn = new QVBoxLayout(symbolHolder);
    // The two-pixel top margin lowers the symbol slightly against the title.
    symbolColumn->setContentsMargins(0, 2, 0, 0);
    symbolColumn->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::cautionText(),
                                           AppFont::pixelSize(TextStyle::subheadline) + 4, symbolHolder));
    // Takes up spare height below the symbol, so it stays at the top.
    symbolColumn->addStretch();
    row->addWidget(symbolHolder, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new StyledLabel(TextStyle::subheadline, QFont::DemiBold, ThemeSurface::primaryText(), content);
    body_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), content);
    body_->setWrapping(true);
    texts->addWidget(title_);
    texts->addWidget(body_);
    // The stretch gives the texts the width the symbol leaves, which is what the body wraps to.
    row->addLayout(texts, 1);
    setContent(content);
    // As tall as the wrapped body needs at the width given, never capped at one line.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Runs last because it writes to both labels. It gives the banner English, non-CLI wording
    // until the owner calls setInputs with real values.
    setInputs(false, AppLanguage::english);
}

void CautionNoticeBanner::setInputs(bool hasCliPrune, AppLanguage language)
{
    title_->setFullText(CautionGuidanceText::bannerTitle(language));
    body_->setFullText(CautionGuidanceText::bannerBody(hasCliPrune, language));
    // Built from the labels after both are set, so a screen reader gets the same words as the
    // screen. The title has no end mark, so ". " separates it from the body.
    setAccessibleName(title_->fullText() + QStringLiteral(". ") + body_->fullText());
}

QString CautionNoticeBanner::titleText() const { return title_->fullText(); }

QString CautionNoticeBanner::bodyText() const { return body_->fullText(); }
