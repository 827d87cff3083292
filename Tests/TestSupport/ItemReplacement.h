#pragma once

#include "TestSupport/FixtureHome.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

// What may take the place of an item between its scan and its removal, in a fixture: a file of the
// same name, another folder, a link to a folder elsewhere. The item itself is moved aside first
// (below "away"), so a test can tell that neither it nor its replacement was touched.
namespace ItemReplacement {

// The place below `folder` that a fixture path is moved to, or that a replacing link points to.
inline QString asidePath(const char* folder, const QString& item)
{
    return QString::fromLatin1(folder) + QLatin1Char('/') + QString(item).replace(QLatin1Char('/'), QLatin1Char('_'));
}

struct Kind {
    const char* name;
    // Makes the replacement at `item`; answers a fixture file of it that must outlive the removal.
    std::function<QString(FixtureHome&, const QString& item)> make;
};

inline const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"a file", [](FixtureHome& f, const QString& item) {
             f.fileWithContents(item, "a user's note");
             return item;
         }},
        {"another folder", [](FixtureHome& f, const QString& item) {
             f.fileWithContents(item + "/note", "kept");
             return item + "/note";
         }},
        {"a link", [](FixtureHome& f, const QString& item) {
             f.fileWithContents(asidePath("outside", item) + "/note", "kept");
             f.symlink(item, f.native(asidePath("outside", item)));
             return asidePath("outside", item) + "/note";
         }},
    };
    return all;
}

// Moves the fixture's `item` aside and puts the replacement in its place; answers the file of the
// replacement that must outlive the removal.
inline QString replace(FixtureHome& fixture, const QString& item, const Kind& kind)
{
    std::filesystem::create_directories(fixture.native(QStringLiteral("away")));
    std::filesystem::rename(fixture.native(item), fixture.native(asidePath("away", item)));
    return kind.make(fixture, item);
}

} // namespace ItemReplacement
