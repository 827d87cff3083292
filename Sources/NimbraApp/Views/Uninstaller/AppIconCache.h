#pragma once

#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include <QImage>
#include <QPixmap>

#include <QObject>

#include <functional>
#include <optional>

// The icons of the uninstaller's applications, one per application path key, made once at 64 by
// 64 pixels and reused for the list row and the detail header until removeAll(). An icon comes
// from the Icon key of the application's desktop entry: an absolute file, or a name looked up in
// the icon themes (the desktop's theme, then hicolor in every XDG data folder, then the pixmaps
// folder); an entry without a usable icon, or whose icon paints next to nothing (an SVG whose text
// the renderer cannot size comes out blank but for a few stray pixels), gets the generic
// application icon. No file that is not a regular file is ever opened for an icon: the desktop's
// theme is asked for a name only while every file its lookup may open where the user can write is
// one (ThemeIconCandidates), and hicolor and the pixmaps folders are read through RegularFile.
// GUI thread only: the cache has no lock.
class AppIconCache {
public:
    // Makes the image for one application; null for "none found" (the generic icon is used).
    using Loader = std::function<QImage(const InstalledAppRecord&)>;

    static constexpr int side = 64;

    AppIconCache() = delete;

    // The cached icon for the application's path key, made on first use. Two records with the
    // same path key share one entry.
    [[nodiscard]] static QPixmap icon(const InstalledAppRecord& app);
    // The icon when it is made already; none otherwise.
    [[nodiscard]] static std::optional<QPixmap> madeIcon(const InstalledAppRecord& app);
    // Makes the icon on a later turn of the event loop and hands it to `ready`, unless `receiver`
    // is gone by then: a list of applications is drawn first and its icons (a theme lookup and a
    // picture to read or render each) come one a turn after it. Requests for one path key share
    // one making.
    static void makeLater(const InstalledAppRecord& app, QObject* receiver, std::function<void(const QPixmap&)> ready);
    // Empties the cache and forgets the icons asked to be made later; the next request makes the
    // icon again. The shell calls it when the main window is hidden.
    static void removeAll();
    [[nodiscard]] static qsizetype count();

    // Replaces the loader (tests); an empty loader restores the desktop-entry lookup. Empties the
    // cache.
    static void setLoader(Loader loader);

    // The desktop-entry lookup itself.
    [[nodiscard]] static QImage loadFromDesktopEntry(const InstalledAppRecord& app);
    [[nodiscard]] static QPixmap genericIcon();
    // True for a null image and for one of which less than 1% of the pixels visibly show (alpha 64
    // or more).
    [[nodiscard]] static bool paintsNothing(const QImage& image);
};
