#include "NimbraApp/ViewModels/ScanRootValidator.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

namespace {

QString protectedText(const char* label)
{
    return QString::fromUtf8(label) + QStringLiteral(" holds system or app data and cannot be a scan root.");
}

} // namespace

TEST(ScanRootValidator, RejectionReasonsInCheckOrder)
{
    FixtureHome fixture;
    const FileURL home = fixture.folder("home/user");
    fixture.folder("home/user/work/Example.app/Contents");
    fixture.folder("home/user/.cache/thumbnails");
    fixture.folder("home/user/.local/share/Trash/files");
    fixture.folder("home/user/.var/app/org.example.App");
    fixture.folder("home/user/Work");
    fixture.file("home/user/notes.txt", 3);
    fixture.symlink("home/user/system-link", "/usr/share");
    fixture.symlink("home/user/work-link", fixture.native("home/user/work"));

    struct Row {
        FileURL url;
        std::optional<QString> reason;
    };
    const Row rows[] = {
        {FileURL::fromPath("/"), QStringLiteral("The startup disk root is too broad to scan.")},
        {home, QStringLiteral("Your home folder is too broad to scan. Pick a folder inside it.")},
        {home.appending("work/.."), QStringLiteral("Your home folder is too broad to scan. Pick a folder inside it.")},
        {fixture.url("home"), QStringLiteral("This folder contains your home folder.")},
        {home.appending(".cache/thumbnails"), protectedText("~/.cache")},
        {home.appending(".CONFIG"), protectedText("~/.config")},
        {home.appending(".local/share/Trash/files"), protectedText("~/.local/share/Trash")},
        {home.appending(".local/bin"), protectedText("~/.local")},
        {home.appending(".var/app/org.example.App"), protectedText("~/.var")},
        {FileURL::fromPath("/system/library"), protectedText("/System")},
        {FileURL::fromPath("/Applications/Editor.app/Contents"), protectedText("/Applications")},
        {FileURL::fromPath("/proc/self"), protectedText("/proc")},
        {home.appending("system-link"), protectedText("/usr")},
        {home.appending("notes.txt"), QStringLiteral("Pick a folder, not a file.")},
        {home.appending("absent"), QStringLiteral("This folder does not exist.")},
        {home.appending("Work"), std::nullopt},
        {home.appending("work-link"), std::nullopt},
        {home.appending("work/./"), std::nullopt},
        // A name ending in ".app" is an ordinary folder here.
        {home.appending("work/Example.app/Contents"), std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ScanRootValidator::rejectionReason(row.url, home), row.reason) << row.url.path().toStdString();
}

TEST(ScanRootValidator, NormalizedRootResolvesDotsAndLinks)
{
    FixtureHome fixture;
    const FileURL work = fixture.folder("work");
    fixture.symlink("link", work.native());
    EXPECT_EQ(ScanRootValidator::normalizedRoot(fixture.url("link")), work);
    EXPECT_EQ(ScanRootValidator::normalizedRoot(fixture.url("work/sub/../.")), work);
    EXPECT_EQ(ScanRootValidator::normalizedRoot(fixture.url("missing//x/")), fixture.url("missing/x"))
        << "a missing folder keeps its standardized path";
}
