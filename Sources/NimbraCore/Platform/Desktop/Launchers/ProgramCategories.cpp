#include "NimbraCore/Platform/Desktop/Launchers/ProgramCategories.h"

#include <QLatin1String>
#include <QList>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

constexpr std::string_view mainProgramCategories[] = {
    "AudioVideo", "Audio", "Video", "Development", "Education", "Game",
    "Graphics",   "Office", "Science", "Settings", "System",   "Utility",
};

// The registered additional categories of Network that name a program which keeps no
// conversations. News is not one of them: a newsgroup reader keeps the posts it read and wrote.
constexpr std::string_view networkProgramKinds[] = {
    "WebBrowser", "FileTransfer", "P2P", "RemoteAccess", "Dialup", "Feed", "WebDevelopment", "Monitor",
};

template <size_t N>
bool isListedCategory(QStringView category, const std::string_view (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names), [category](std::string_view name) {
        return category == QLatin1String(name.data(), qsizetype(name.size()));
    });
}

} // namespace

bool ProgramCategories::nameAKindOfProgram(QStringView categories)
{
    bool network = false;
    bool networkKind = false;
    for (const QStringView listed : categories.split(u';')) {
        const QStringView category = listed.trimmed();
        if (isListedCategory(category, mainProgramCategories))
            return true;
        network = network || category == u"Network";
        networkKind = networkKind || isListedCategory(category, networkProgramKinds);
    }
    return network && networkKind;
}
