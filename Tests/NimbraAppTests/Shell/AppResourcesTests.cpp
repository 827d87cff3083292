#include "NimbraApp/Shell/AppBrandIcon.h"
#include "NimbraApp/Shell/AppResources.h"

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The library leaves its built-in files out of a program unless they are asked for: every one must
// load through the call the program makes, and the icon of the window and the About box must come
// from them where no installed copy lies beside the program.
TEST(AppResources, EveryBuiltInFileLoadsAndGivesTheProgramItsIcon)
{
    AppResources::load();
    QStringList files;
    for (QDirIterator it(QStringLiteral(":/NimbraApp"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    EXPECT_TRUE(files.contains(QStringLiteral(":/NimbraApp/AppIcon.svg"))) << files.join(u' ').toStdString();
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_GT(file.size(), 0) << path.toStdString();
        if (!QImageReader::imageFormat(path).isEmpty()) {
            EXPECT_FALSE(QImageReader(path).read().isNull()) << path.toStdString();
        }
    }

    const QTemporaryDir withoutInstalledIcon;
    const auto icon = AppBrandIcon::find(withoutInstalledIcon.path());
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->pixmap(64, 64).isNull());
}
