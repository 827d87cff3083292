#include "NimbraApp/Views/Design/DockerNoteCard.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraCore/Models/Cleanup/ContainerRuntimeKind.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr std::int64_t largestGrowthShown = 999'999'999'999;

QLabel* textLabel(QWidget* parent, AppFont::TextStyle style, const QColor& colour)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppFont::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

DockerNoteCard::DockerNoteCard(Info info, QWidget* parent) : CardSurface(false, parent), info_(std::move(info))
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QWidget(content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    warningSymbol_ = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::caution(),
                                    AppFont::pixelSize(AppFont::TextStyle::headline) + 2, header);
    headline_ = textLabel(header, AppFont::TextStyle::headline, ThemeSurface::primaryText());
    headerRow->addWidget(warningSymbol_, 0, Qt::AlignTop);
    headerRow->addWidget(headline_, 1);
    subtitle_ = textLabel(content, AppFont::TextStyle::subheadline, ThemeSurface::secondaryText());
    column->addWidget(header);
    column->addWidget(subtitle_);
    setContent(content);
    refresh();
}

QString DockerNoteCard::headline(const Info& info, AppLanguage language)
{
    if (info.hostOverrideActive)
        return language.text(QStringLiteral("DOCKER_HOST is set. Container cleanup is disabled."),
                             QStringLiteral("Biến DOCKER_HOST đang bật. Tính năng dọn vùng chứa tạm khóa."));
    const QString size = byteText(info.allocatedBytes, language);
    if (info.runtimeNames.size() == 1) {
        const QString& name = info.runtimeNames.first();
        return language.text(name + QStringLiteral(" uses ") + size + QStringLiteral(" on disk."),
                             name + QStringLiteral(" đang chiếm ") + size + QStringLiteral(" trên ổ đĩa."));
    }
    const QString names = info.runtimeNames.join(QStringLiteral(", "));
    return language.text(QStringLiteral("Container runtimes use ") + size + QStringLiteral(" on disk (") + names + QStringLiteral(")."),
                         QStringLiteral("Các môi trường chạy vùng chứa đang chiếm ") + size + QStringLiteral(" trên ổ đĩa (") + names
                             + QStringLiteral(")."));
}

QString DockerNoteCard::subtitle(const Info& info, AppLanguage language)
{
    const bool growthShown = info.runtimeNames.size() == 1 && info.logicalBytes <= largestGrowthShown
                             && info.allocatedBytes < info.logicalBytes;
    if (growthShown) {
        const QString size = byteText(info.logicalBytes, language);
        return language.text(QStringLiteral("Its disk image can grow to ") + size
                                 + QStringLiteral(". Only unused images and build cache are removed."),
                             QStringLiteral("Ảnh đĩa ảo có thể phình tới ") + size
                                 + QStringLiteral(". Chỉ xóa image không dùng và bộ nhớ đệm bản dựng."));
    }
    // The native engine keeps its data in the host's own file system, not in a disk image.
    if (info.runtimeNames == QStringList{ContainerRuntimeKind::dockerEngine().runtimeTitle()})
        return language.text(QStringLiteral("Only unused images, stopped containers and build cache are removed. Volumes are "
                                            "kept."),
                             QStringLiteral("Chỉ xóa image không dùng, vùng chứa đã dừng và bộ nhớ đệm bản dựng. Mọi volume đều được "
                                            "giữ lại."));
    return language.text(QStringLiteral("Sparse virtual disk image. Only unused images, stopped containers and build cache are "
                                        "removed. Volumes are kept."),
                         QStringLiteral("Ảnh đĩa ảo cấp phát động. Chỉ xóa image không dùng, vùng chứa đã dừng và bộ nhớ đệm bản dựng. "
                                        "Mọi volume đều được giữ lại."));
}

void DockerNoteCard::setInfo(const Info& info)
{
    info_ = info;
    refresh();
}

QString DockerNoteCard::headlineText() const { return headline_->text(); }

QString DockerNoteCard::subtitleText() const { return subtitle_->text(); }

bool DockerNoteCard::showsOverrideWarning() const { return !warningSymbol_->isHidden(); }

void DockerNoteCard::refresh()
{
    const AppLanguage language = DesignEnvironment::of(this).language;
    warningSymbol_->setVisible(info_.hostOverrideActive);
    headline_->setText(headline(info_, language));
    subtitle_->setText(subtitle(info_, language));
}

bool DockerNoteCard::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        refresh();
    return CardSurface::event(event);
}
