#include "NimbraCore/Infrastructure/Preselection/InstalledWriters.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>

namespace {

QSet<QString> commandsWith(const QString& path, const FixtureHome& home, const FixtureHome& root)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), path);
    return InstalledWriters::commandsOnPath(environment, home.url(), root.url());
}

} // namespace

// A writer's command counts where an executable file of its name lies in a folder of the search
// path (the system's below the system root, the home's as they are), in ~/.local/bin or in the
// system's usual folders, whatever the search path names besides: folders named twice, missing,
// relative, a file named as a folder, a link to a folder.
TEST(InstalledWriters, CommandsOnPathAreFoundWhereverTheSearchPathLeads)
{
    FixtureHome home;
    FixtureHome root;
    root.fileWithContents("opt/tools/bin/deno", "#!/bin/sh\n", 0755);
    root.fileWithContents("usr/bin/zoxide", "", 0755);
    root.fileWithContents("usr/local/bin/pnpm", "", 0644); // not executable: no command
    root.fileWithContents("srv/corepack", "", 0755);       // named as a folder below: no command
    root.folder("linked");
    root.fileWithContents("linked/gopls", "", 0755);
    root.symlink("opt/alias", root.native("linked"));
    home.fileWithContents(".local/bin/yarn", "", 0755);
    home.fileWithContents("tools/npm", "", 0755);
    const QString homeTools = home.path() + QStringLiteral("/tools");

    const QSet<QString> found = commandsWith(QStringLiteral("/missing:relative/bin:/opt/tools/bin:/opt/tools/bin:/srv/corepack:")
                                                 + QStringLiteral("/opt/alias:") + homeTools,
                                             home, root);
    EXPECT_EQ(found, (QSet<QString>{"deno", "zoxide", "gopls", "yarn", "npm"}));
    EXPECT_EQ(commandsWith({}, home, root), (QSet<QString>{"zoxide", "yarn"}));
}
