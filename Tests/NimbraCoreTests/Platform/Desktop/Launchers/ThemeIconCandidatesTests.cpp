#include "NimbraCore/Platform/Desktop/Launchers/ThemeIconCandidates.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

namespace {

// Each entry an icon lookup may open in a theme root or fallback folder the user can write to is
// found out when it is no regular file (a FIFO here, also reached through a link); entries no
// lookup of the name opens are not.
TEST(ThemeIconCandidates, FindsWhatALookupMayOpenThatIsNoRegularFile)
{
    const struct {
        const char* fifo;
        const char* iconName;
        bool onlyRegularFiles;
    } cases[] = {
        {"icons/hicolor/48x48/apps/tool.png", "tool", false},
        {"icons/hicolor/scalable/apps/tool.svg", "tool", false},
        {"icons/Plain/apps/48/tool.png", "tool", false},
        {"icons/hicolor/48x48/apps/tool.png", "tool-beta-2", false}, // the name it falls back to
        {"icons/hicolor/index.theme", "tool", false},
        {"icons/Plain/icon-theme.cache", "tool", false},
        {"pixmaps/tool.xpm", "tool", false},
        {"icons/hicolor/48x48/apps/toolbox.png", "tool", true},
        {"icons/hicolor/48x48/apps/tool.xpm", "tool", true}, // a theme lookup reads no XPM
        {"icons/hicolor/48x48/apps/deeper/tool.png", "tool", true}, // below any theme's icons
        {"pixmaps/more/tool.png", "tool", true},
    };
    for (const bool throughLink : {false, true}) {
        for (const auto& c : cases) {
            FixtureHome fixture;
            fixture.fileWithContents(QStringLiteral("icons/hicolor/index.theme"), "[Icon Theme]\nName=Hicolor\n");
            fixture.fileWithContents(QStringLiteral("icons/hicolor/32x32/apps/tool.png"), "png");
            fixture.fileWithContents(QStringLiteral("icons/Plain/index.theme"), "[Icon Theme]\nName=Plain\n");
            fixture.folder(QStringLiteral("pixmaps"));
            const QStringList roots = {fixture.url(QStringLiteral("icons")).path(), QStringLiteral(":/icons")};
            const QStringList fallbacks = {fixture.url(QStringLiteral("pixmaps")).path()};
            const QString name = QString::fromLatin1(c.iconName);
            ASSERT_TRUE(ThemeIconCandidates::onlyRegularFiles(name, roots, fallbacks)) << c.fifo;

            const QString planted = QString::fromLatin1(c.fifo);
            ::unlink(fixture.native(planted).c_str());
            if (throughLink)
                fixture.symlink(planted, fixture.fifo(QStringLiteral("elsewhere/pipe")).native());
            else
                fixture.fifo(planted);
            EXPECT_EQ(ThemeIconCandidates::onlyRegularFiles(name, roots, fallbacks), c.onlyRegularFiles)
                << c.fifo << (throughLink ? " (a link to a FIFO)" : "");
        }
    }
    EXPECT_FALSE(ThemeIconCandidates::onlyRegularFiles(QStringLiteral("apps/tool"), {}, {})) << "a name is no path";
}

} // namespace
