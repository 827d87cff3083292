#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"

#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Places/UserDirNames.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/PolicyAcceptedFolder.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <utility>

#include <unistd.h>

namespace {

QProcessEnvironment basePlaceEnvironment(std::initializer_list<std::pair<const char*, QString>> entries)
{
    QProcessEnvironment env;
    for (const auto& [name, value] : entries)
        env.insert(QString::fromLatin1(name), value);
    return env;
}

// The folder a base place's accessor gives.
const FileURL& basePlaceOf(const PlatformLocations& places, const QString& variable)
{
    if (variable == QLatin1String("XDG_CONFIG_HOME"))
        return places.configHome();
    if (variable == QLatin1String("XDG_DATA_HOME"))
        return places.dataHome();
    if (variable == QLatin1String("XDG_STATE_HOME"))
        return places.stateHome();
    return places.cacheHome();
}

class BasePlaceRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (PolicyAcceptedFolder::liesInSystemFolder(fixture.path()))
            GTEST_SKIP() << "the fixture lies in a system folder";
    }

    QString namedWarning(const FileURL& place, const char* variable) const
    {
        return QStringLiteral("Skipped %1: %2 names this folder, which the safety rules protect.")
            .arg(place.path(), QString::fromLatin1(variable));
    }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
};

} // namespace

TEST(UserDirNames, TheNamesXdgUserDirsGivesInTheUsersLanguage)
{
    const struct {
        const char* english;
        const char* language;
        std::optional<QString> name;
    } rows[] = {
        {"Videos", "fr", QString::fromUtf8("Vidéos")},
        {"Pictures", "fr_FR.UTF-8", QStringLiteral("Images")},
        {"Templates", "fr_CA", QString::fromUtf8("Modèles")},
        {"Desktop", "fr", QStringLiteral("Bureau")},
        {"Public", "de_DE.UTF-8", QString::fromUtf8("Öffentlich")},
        {"Pictures", "de", QStringLiteral("Bilder")},
        {"Pictures", "vi_VN", QString::fromUtf8("Ảnh")},
        {"Downloads", "es", QStringLiteral("Descargas")},
        {"Music", "pt_BR.UTF-8", QString::fromUtf8("Músicas")},
        {"Music", "pt_PT", QString::fromUtf8("Música")},
        {"Pictures", "be@latin", QStringLiteral("Malunki")},
        {"Downloads", "de", std::nullopt}, // German keeps the English name
        {"Videos", "en_GB", std::nullopt},
        {"Videos", "C", std::nullopt},
        {"Projects", "fr", std::nullopt}, // not a folder xdg-user-dirs makes
    };
    for (const auto& row : rows)
        EXPECT_EQ(UserDirNames::translated(QString::fromLatin1(row.english), QString::fromLatin1(row.language)), row.name)
            << row.english << " " << row.language;

    EXPECT_EQ(UserDirNames::languages(basePlaceEnvironment(
                  {{"LANGUAGE", "de_DE:fr"}, {"LC_ALL", ""}, {"LC_MESSAGES", "vi_VN.UTF-8"}, {"LANG", "es_ES.UTF-8"}})),
              (QStringList{"de_DE", "fr", "vi_VN.UTF-8"}));
    EXPECT_EQ(UserDirNames::languages(basePlaceEnvironment({{"LANG", "C.UTF-8"}})), QStringList());
}

// A caches, settings, data or state folder named by its variable passes the rule a link passes:
// one that is, lies in or holds a personal folder (named in user-dirs.dirs, else a default in
// English or in the user's language) is refused with a warning that names it and its variable,
// and stays as named.
TEST_F(BasePlaceRuleTest, APlaceNamedByAVariableIsRefusedWhereItIsHoldsOrLiesInAPersonalFolder)
{
    const QString videosFr = QString::fromUtf8("Vidéos");
    const QString downloadsFr = QString::fromUtf8("Téléchargements");
    for (const QString& folder : {videosFr, QStringLiteral("Videos"), QStringLiteral("Images"), QStringLiteral("Bilder/cache"),
                                  QString::fromUtf8("Ảnh"), QStringLiteral("stuff/Pictures"), QStringLiteral("Musique"),
                                  downloadsFr + QStringLiteral("/state"), QStringLiteral(".cache")})
        fixture.folder("home/" + folder);
    const FileURL disk = fixture.folder("disk/cache");
    const std::string frenchDirs = "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n";

    const struct {
        const char* variable;
        QString value;           // below the fixture
        std::string userDirs;    // ~/.config/user-dirs.dirs; none when empty
        QProcessEnvironment language;
        bool refused;
    } rows[] = {
        // Named in user-dirs.dirs, the English default, and a translated default of a French desktop
        // that has no user-dirs.dirs.
        {"XDG_CACHE_HOME", "home/" + videosFr, frenchDirs, {}, true},
        {"XDG_CACHE_HOME", "home/Videos", {}, {}, true},
        {"XDG_CACHE_HOME", "home/Images", {}, basePlaceEnvironment({{"LANG", "fr_FR.UTF-8"}}), true},
        {"XDG_CACHE_HOME", "home/Bilder/cache", {}, basePlaceEnvironment({{"LANGUAGE", "de_DE:en"}, {"LANG", "en_US.UTF-8"}}), true},
        {"XDG_CACHE_HOME", QString::fromUtf8("home/Ảnh"), {}, basePlaceEnvironment({{"LC_ALL", "vi_VN.UTF-8"}}), true},
        // A place that holds a personal folder.
        {"XDG_CACHE_HOME", "home/stuff", "XDG_PICTURES_DIR=\"$HOME/stuff/Pictures\"\n", {}, true},
        // The places an application's leftovers, the orphan search and the logs look in.
        {"XDG_CONFIG_HOME", "home/" + videosFr, {}, basePlaceEnvironment({{"LANG", "fr_FR.UTF-8"}}), true},
        {"XDG_DATA_HOME", "home/Musique", {}, basePlaceEnvironment({{"LANG", "fr_FR.UTF-8"}}), true},
        {"XDG_STATE_HOME", "home/" + downloadsFr + "/state", {}, basePlaceEnvironment({{"LANG", "fr_FR.UTF-8"}}), true},
        // A cache on another disk, and ~/.cache named as it is by default.
        {"XDG_CACHE_HOME", "disk/cache", {}, {}, false},
        {"XDG_CACHE_HOME", "home/.cache", "XDG_PICTURES_DIR=\"$HOME/stuff/Pictures\"\n", {}, false},
        {"XDG_CACHE_HOME", "home/Images", {}, basePlaceEnvironment({{"LANG", "en_US.UTF-8"}}), false},
    };
    for (const auto& row : rows) {
        std::filesystem::remove(fixture.native("home/.config/user-dirs.dirs"));
        if (!row.userDirs.empty())
            fixture.fileWithContents("home/.config/user-dirs.dirs", row.userDirs);
        QProcessEnvironment env = row.language;
        const FileURL named = fixture.url(row.value);
        env.insert(QString::fromLatin1(row.variable), named.path());
        const PlatformLocations places = BasePlaceRule::places(home, env);
        const FileURL& place = basePlaceOf(places, QString::fromLatin1(row.variable));
        EXPECT_EQ(place, named) << row.value.toStdString();
        EXPECT_EQ(places.refusal(place), row.refused ? std::optional(namedWarning(named, row.variable)) : std::nullopt)
            << row.variable << " " << row.value.toStdString();
        EXPECT_EQ(bool(places.refusalAround(named.appending("x"))), row.refused) << row.value.toStdString();
    }
    EXPECT_FALSE(BasePlaceRule::places(home, QProcessEnvironment()).refusal(home.appending(".cache")))
        << "the default, named by no variable";
    EXPECT_FALSE(BasePlaceRule::places(home, basePlaceEnvironment({{"XDG_CACHE_HOME", disk.path()}})).refusal(disk));
}

// A personal folder may itself be a link (~/Videos kept on a data disk): a caches folder that
// leads into the folder it leads to, through a link or a variable, is refused all the same.
TEST_F(BasePlaceRuleTest, APersonalFolderThatIsALinkIsJudgedWhereItLeads)
{
    const FileURL videos = fixture.folder("data/videos");
    const FileURL inside = fixture.folder("data/videos/x");
    fixture.symlink("home/Videos", videos.native());
    const FileURL dotCache = home.appending(".cache");

    fixture.symlink("home/.cache", inside.native());
    const PlatformLocations linked = BasePlaceRule::places(home, QProcessEnvironment());
    EXPECT_EQ(linked.cacheHome(), dotCache);
    EXPECT_EQ(linked.refusal(dotCache),
              QStringLiteral("Skipped %1: it leads to %2, which the safety rules protect.").arg(dotCache.path(), inside.path()));
    std::filesystem::remove(dotCache.native());

    for (const FileURL& named : {videos, inside}) {
        const PlatformLocations places = BasePlaceRule::places(home, basePlaceEnvironment({{"XDG_CACHE_HOME", named.path()}}));
        EXPECT_EQ(places.refusal(places.cacheHome()), namedWarning(named, "XDG_CACHE_HOME")) << named.native();
    }
}

// What the policy admits: nothing in a refused place, whatever the context that looks there, while
// the personal folder's own context still reaches it.
TEST_F(BasePlaceRuleTest, ThePolicyRemovesNothingInARefusedPlace)
{
    const FileURL wedding = fixture.file("home/Videos/wedding.mp4", 10);
    const FileURL elsewhere = fixture.file("disk/cache/app/x", 10).deletingLastComponent();
    const auto verdict = [&](const FileURL& cacheHome, DeletionOperationContext context, const FileURL& url) {
        const PlatformLocations places = BasePlaceRule::places(home, basePlaceEnvironment({{"XDG_CACHE_HOME", cacheHome.path()}}));
        const SafetyPolicyGuard guard(std::move(context), places, FileURL::fromPath("/"), {});
        return refusalOf([&] { (void)guard.resolve(url); });
    };
    using Case = DeletionOperationContext::Case;
    for (const Case kind : {Case::appCache, Case::packageManagerCache, Case::appUninstall})
        EXPECT_EQ(verdict(home.appending("Videos"), DeletionOperationContext::of(kind), wedding), "outsideAllowedRoots")
            << int(kind);
    EXPECT_EQ(verdict(home.appending("Videos"), DeletionOperationContext::of(Case::personalFile), wedding), "");
    EXPECT_EQ(verdict(fixture.url("disk/cache"), DeletionOperationContext::of(Case::appCache), elsewhere), "");
}

// An uninstall takes the launcher's own icon from the user's icon folders; the one in a refused
// data folder is no icon folder of the user's, whatever its name.
TEST_F(BasePlaceRuleTest, ARefusedDataFolderHoldsNoIconFolder)
{
    const FileURL icon = fixture.file("home/Videos/icons/hicolor/48x48/apps/editor.png", 10);
    const FileURL kept = fixture.file("home/.local/share/icons/hicolor/48x48/apps/editor.png", 10);
    const auto verdict = [&](const FileURL& dataHome, const FileURL& url) {
        const PlatformLocations places = BasePlaceRule::places(home, basePlaceEnvironment({{"XDG_DATA_HOME", dataHome.path()}}));
        const SafetyPolicyGuard guard(DeletionOperationContext::appUninstall(std::nullopt, QStringLiteral("editor")), places,
                                      FileURL::fromPath("/"), {});
        return refusalOf([&] { (void)guard.resolve(url); });
    };
    EXPECT_NE(verdict(home.appending("Videos"), icon), "") << "an icon in ~/Videos";
    EXPECT_EQ(verdict(home.appending(".local/share"), kept), "");
}

// A base folder named by its variable must be a folder of the user's own, as one reached through a
// link must: a file, and another user's folder, are refused with a warning that names the variable;
// the user's own folder is taken.
TEST_F(BasePlaceRuleTest, APlaceNamedByAVariableMustBeAFolderOfTheUsersOwn)
{
    const FileURL file = fixture.file("elsewhere/cache-file", 10);
    const FileURL own = fixture.folder("elsewhere/own");
    const FileURL others = fixture.folder("elsewhere/others");
    const bool othersIsAnothers = ::chown(others.c_str(), 65534, 65534) == 0;
    const struct {
        const char* variable;
        FileURL value;
        std::optional<QString> ending;
    } rows[] = {
        {"XDG_CACHE_HOME", file, QStringLiteral(", which is not a folder.")},
        {"XDG_STATE_HOME", file, QStringLiteral(", which is not a folder.")},
        {"XDG_DATA_HOME", others, QStringLiteral(", which belongs to another user.")},
        {"XDG_CONFIG_HOME", own, std::nullopt},
    };
    for (const auto& row : rows) {
        if (row.value == others && !othersIsAnothers)
            continue; // only root can hand a folder to another user
        const PlatformLocations places = BasePlaceRule::places(home, basePlaceEnvironment({{row.variable, row.value.path()}}));
        const FileURL& place = basePlaceOf(places, QString::fromLatin1(row.variable));
        ASSERT_EQ(place, row.value) << row.variable;
        const std::optional<QString> expected = row.ending ? std::optional(QStringLiteral("Skipped %1: %2 names this folder")
                                                                               .arg(row.value.path(), QString::fromLatin1(row.variable))
                                                                           + *row.ending)
                                                           : std::nullopt;
        EXPECT_EQ(places.refusal(place), expected) << row.variable;
    }
}
