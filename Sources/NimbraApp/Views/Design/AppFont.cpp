/*
 * Registers the interface font files and builds fonts by text style. The style overloads of font()
 * look up a pixel size and a weight and end in fontOfSize, which sets the family;
 * monospacedCaption shares only the size table. Registration should come before text is laid out,
 * since it changes the application's default font.
 */
#include "NimbraApp/Views/Design/AppFont.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include <array>

namespace AppFont {
namespace {

// The desktop type scale the screens were laid out with.
constexpr std::array<int, 11> pixelSizes = {26, 22, 17, 15, 13, 13, 12, 11, 10, 10, 10};

constexpr std::array<const char*, 4> familyFiles = {
    "NotoSans-Regular.ttf", "NotoSans-Bold.ttf", "NotoSans-Italic.ttf", "NotoSans-BoldItalic.ttf"};

} // namespace

QStringList interfaceFontFiles(const QString& fontFolder)
{
    QStringList files;
    const QDir folder(fontFolder);
    for (const char* name : familyFiles) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(path))
            files.append(path);
    }
    return files;
}

bool registerInterfaceFont(const QString& fontFolder)
{
    bool registered = false;
    for (const QString& path : interfaceFontFiles(fontFolder)) {
        const int id = QFontDatabase::addApplicationFont(path);
        // One file that provides the expected family is enough. The file is added before this
        // test, so the short circuit never skips registering the remaining faces.
        registered = registered || (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(familyName)));
    }
    if (registered)
        QGuiApplication::setFont(font(TextStyle::body));
    return registered;
}

// The enum value is the index, so TextStyle and pixelSizes must keep the same order and length:
// title3 is fourth in both and gives 15. at() throws for a value outside the table.
int pixelSize(TextStyle style) { return pixelSizes.at(static_cast<std::size_t>(style)); }

QFont font(TextStyle style)
{
    return font(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont font(TextStyle style, QFont::Weight weight) { return fontOfSize(pixelSize(style), weight); }

QFont fontOfSize(int pixels, QFont::Weight weight)
{
    QFont result(QString::fromLatin1(familyName));
    result.setPixelSize(pixels);
    result.setWeight(weight);
    result.setHintingPreference(QFont::PreferVerticalHinting);
    return result;
}

QFont monospacedCaption()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize(TextStyle::caption));
    return font;
}

} // namespace AppFont
