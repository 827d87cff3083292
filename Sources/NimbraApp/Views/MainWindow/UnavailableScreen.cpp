#include "NimbraApp/Views/MainWindow/UnavailableScreen.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* screenLabel(const QFont& font, const QColor& colour)
{
    auto* result = new QLabel;
    result->setFont(font);
    result->setWordWrap(true);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

} // namespace

UnavailableScreen::UnavailableScreen(ScreenName screenName, AppLocalization& localization, QWidget* parent)
    : QWidget(parent), screenName_(std::move(screenName)), localization_(localization)
{
    setObjectName(QStringLiteral("unavailable-screen"));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new SymbolView(QStringLiteral("info.circle"), ThemeSurface::secondaryText(), 22), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = screenLabel(AppFont::font(AppFont::TextStyle::headline), ThemeSurface::primaryText());
    message_ = screenLabel(AppFont::font(AppFont::TextStyle::callout), ThemeSurface::secondaryText());
    message_->setObjectName(QStringLiteral("unavailable-message"));
    texts->addWidget(title_);
    texts->addWidget(message_);
    row->addLayout(texts, 1);

    auto* card = new CardSurface(false);
    card->setContent(content);
    card->setFixedWidth(460);

    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(card);
    centred->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 12, 22, 22);
    layout->addLayout(centred);
    layout->addStretch(1);

    connect(&localization_, &AppLocalization::languageChanged, this, &UnavailableScreen::retitle);
    retitle();
}

void UnavailableScreen::retitle()
{
    const AppLanguage language = localization_.language();
    title_->setText(screenName_(language));
    message_->setText(message(language));
}

QString UnavailableScreen::message(AppLanguage language)
{
    return language.text(QStringLiteral("This screen is not available in this build."),
                         QStringLiteral("Màn hình này chưa có trong bản dựng này."));
}
