#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/DockerNoteCard.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

QWidget* findHeader(WarningsDisclosure& disclosure)
{
    return disclosure.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).first();
}

} // namespace

TEST(WarningsDisclosure, TitleCountsTheFoldersAndTheNotesApart)
{
    struct Case {
        qsizetype unreadable;
        qsizetype notes;
        const char* english;
        const char* vietnamese;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1, 0, "1 folder couldn't be read", "Không đọc được 1 thư mục"},
             {3, 0, "3 folders couldn't be read", "Không đọc được 3 thư mục"},
             {0, 1, "1 note", "1 ghi chú"},
             {2, 4, "2 folders couldn't be read \u00B7 4 notes", "Không đọc được 2 thư mục \u00B7 4 ghi chú"},
         }) {
        EXPECT_EQ(WarningsDisclosure::title(c.unreadable, c.notes, AppLanguage::english), QString::fromUtf8(c.english));
        EXPECT_EQ(WarningsDisclosure::title(c.unreadable, c.notes, AppLanguage::vietnamese), QString::fromUtf8(c.vietnamese));
    }
}

// A note (pnpm missing, a refusal) is no folder that could not be read.
TEST(WarningsDisclosure, NotesAreCountedAsNotes)
{
    WarningsDisclosure disclosure({QStringLiteral("Cannot read /home/u/.cache/locked: Permission denied"),
                                   QStringLiteral("pnpm store found but pnpm is not installed; the store is left untouched."),
                                   QStringLiteral("Skipped /home/u/.cargo/registry/x: refused")});
    EXPECT_EQ(disclosure.titleText(), QStringLiteral("1 folder couldn't be read \u00B7 2 notes"));
    disclosure.setWarnings({QStringLiteral("pnpm store found but pnpm is not installed; the store is left untouched.")});
    EXPECT_EQ(disclosure.titleText(), QStringLiteral("1 note"));
}

TEST(WarningsDisclosure, HiddenWithoutWarningsAndCollapsedUntilClicked)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* empty = new WarningsDisclosure;
    auto* three = new WarningsDisclosure({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/b")});
    layout->addWidget(empty);
    layout->addWidget(three);
    window.show();
    empty->show(); // even asked to, an empty list stays out of the layout
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(three->isVisible());
    EXPECT_FALSE(three->isExpanded());
    EXPECT_FALSE(three->rowLabels().first()->isVisible());

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(findHeader(*three), &release);
    EXPECT_TRUE(three->isExpanded());
    QStringList shown;
    for (QLabel* row : three->rowLabels()) {
        EXPECT_TRUE(row->isVisible());
        EXPECT_TRUE(row->textInteractionFlags() & Qt::TextSelectableByMouse);
        shown << row->text();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/b")}));

    three->setWarnings({});
    EXPECT_FALSE(three->isVisible());
}

TEST(WarningsDisclosure, FollowsTheInterfaceLanguage)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    const QString unreadable = QStringLiteral("Cannot read /a: Permission denied");
    auto* disclosure = new WarningsDisclosure({unreadable});
    layout->addWidget(disclosure);
    EXPECT_EQ(disclosure->titleText(), QStringLiteral("1 folder couldn't be read"));
    DesignEnvironment::install(&window)->setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(disclosure->titleText(), QStringLiteral("Không đọc được 1 thư mục"));

    // The rows are the engines' English warnings, shown through the window's translation.
    DesignContext context = DesignEnvironment::of(&window);
    context.translateNote = [](const QString& note, AppLanguage language) {
        return language == AppLanguage::vietnamese ? QStringLiteral("vi ") + note : note;
    };
    DesignEnvironment::install(&window)->setContext(context);
    EXPECT_EQ(disclosure->rowLabels().first()->text(), QStringLiteral("vi ") + unreadable);
    DesignEnvironment::install(&window)->setLanguage(AppLanguage::english);
    EXPECT_EQ(disclosure->rowLabels().first()->text(), unreadable);
}

TEST(DockerNoteCard, HeadlineNamesTheRuntimesOrTheOverride)
{
    using Info = DockerNoteCard::Info;
    const Info one{4'200'000'000, 64'000'000'000, false, {QStringLiteral("Docker Desktop")}};
    const Info two{9'000'000'000, 9'000'000'000, false, {QStringLiteral("Docker Desktop"), QStringLiteral("Docker Engine")}};
    const Info overridden{4'200'000'000, 64'000'000'000, true, {QStringLiteral("Colima")}};
    EXPECT_EQ(DockerNoteCard::headline(one, AppLanguage::english), QStringLiteral("Docker Desktop uses 4.2 GB on disk."));
    EXPECT_EQ(DockerNoteCard::headline(one, AppLanguage::vietnamese),
              QStringLiteral("Docker Desktop đang chiếm 4,2 GB trên ổ đĩa."));
    EXPECT_EQ(DockerNoteCard::headline(two, AppLanguage::english),
              QStringLiteral("Container runtimes use 9 GB on disk (Docker Desktop, Docker Engine)."));
    EXPECT_EQ(DockerNoteCard::headline(two, AppLanguage::vietnamese),
              QStringLiteral("Các môi trường chạy vùng chứa đang chiếm 9 GB trên ổ đĩa (Docker Desktop, Docker Engine)."));
    EXPECT_EQ(DockerNoteCard::headline(overridden, AppLanguage::english),
              QStringLiteral("DOCKER_HOST is set. Container cleanup is disabled."));
    EXPECT_EQ(DockerNoteCard::headline(overridden, AppLanguage::vietnamese),
              QStringLiteral("Biến DOCKER_HOST đang bật. Tính năng dọn vùng chứa tạm khóa."));
}

TEST(DockerNoteCard, GrowthSubtitleOnlyForOneRuntimeThatCanStillGrow)
{
    const QString growth = QStringLiteral("Its disk image can grow to 64 GB. Only unused images and build cache are removed.");
    const QString sparse = QStringLiteral("Sparse virtual disk image. Only unused images, stopped containers and build cache are "
                                          "removed. Volumes are kept.");
    struct Case {
        const char* name;
        DockerNoteCard::Info info;
        QString expected;
    };
    const QStringList oneName{QStringLiteral("Docker Desktop")};
    const Case cases[] = {
        {"one runtime with room to grow", {4'200'000'000, 64'000'000'000, false, oneName}, growth},
        {"override still shows the subtitle", {4'200'000'000, 64'000'000'000, true, oneName}, growth},
        {"logical size of a terabyte", {4'200'000'000, 1'000'000'000'000, false, oneName}, sparse},
        {"just under a terabyte", {4'200'000'000, 999'999'999'999, false, oneName},
         QStringLiteral("Its disk image can grow to 1 TB. Only unused images and build cache are removed.")},
        {"allocated equals logical", {64'000'000'000, 64'000'000'000, false, oneName}, sparse},
        {"two runtimes", {1, 64'000'000'000, false, {QStringLiteral("A"), QStringLiteral("B")}}, sparse},
        {"only the native engine, which has no disk image", {2'000'000'000, 2'000'000'000, false, {"Docker Engine"}},
         QStringLiteral("Only unused images, stopped containers and build cache are removed. Volumes are kept.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockerNoteCard::subtitle(c.info, AppLanguage::english), c.expected);
    }
    EXPECT_EQ(DockerNoteCard::subtitle(cases[0].info, AppLanguage::vietnamese),
              QStringLiteral("Ảnh đĩa ảo có thể phình tới 64 GB. Chỉ xóa image không dùng và bộ nhớ đệm bản dựng."));
    EXPECT_EQ(DockerNoteCard::subtitle(cases[2].info, AppLanguage::vietnamese),
              QStringLiteral("Ảnh đĩa ảo cấp phát động. Chỉ xóa image không dùng, vùng chứa đã dừng và bộ nhớ đệm bản dựng. "
                             "Mọi volume đều được giữ lại."));
}

TEST(DockerNoteCard, ShowsTheWarningSymbolOnlyForTheOverrideAndFollowsTheLanguage)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* card = new DockerNoteCard({0, 0, true, {QStringLiteral("Colima")}});
    layout->addWidget(card);
    EXPECT_TRUE(card->showsOverrideWarning());
    EXPECT_EQ(card->headlineText(), QStringLiteral("DOCKER_HOST is set. Container cleanup is disabled."));
    EXPECT_FALSE(card->subtitleText().isEmpty());
    DesignEnvironment::install(&window)->setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(card->headlineText(), QStringLiteral("Biến DOCKER_HOST đang bật. Tính năng dọn vùng chứa tạm khóa."));
    card->setInfo({0, 0, false, {QStringLiteral("Colima")}});
    EXPECT_FALSE(card->showsOverrideWarning());
    EXPECT_TRUE(card->headlineText().startsWith(QStringLiteral("Colima đang chiếm ")));
}

