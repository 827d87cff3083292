#include "NimbraCore/Platform/Desktop/Launchers/ConversationPrograms.h"

#include <QLatin1String>
#include <QList>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// A radio operator's logbook is a record of contacts, kept like a mail archive.
constexpr std::string_view conversationCategories[] = {
    "Chat", "InstantMessaging", "IRCClient", "Email", "Telephony", "VideoConference", "HamRadio",
};

// Folder names as these programs create them in ~/.config, ~/.local/share or ~/.local/state,
// lower-cased. The services come first: TpLogger (telepathy-logger) holds the histories of the
// telepathy clients, purple those of libpurple's (Pidgin, Finch).
constexpr std::string_view knownFolderNames[] = {
    // services conversations are logged through
    "tplogger", "telepathy", "purple",
    // IRC
    "weechat", "irssi", "hexchat", "xchat", "konversation", "quassel-irc.org", "kvirc", "polari", "srain", "halloy",
    "senpai", "znc",
    // XMPP, Matrix and other messengers
    "pidgin", "gajim", "dino", "psi", "psi+", "profanity", "kaidan", "poezio", "mcabber", "kopete", "element", "nheko",
    "fractal", "neochat", "gomuks", "signal", "telegramdesktop", "discord", "slack", "qtox", "tox",
    // mail
    "thunderbird", "icedove", "geary", "claws-mail", "sylpheed", "balsa", "mutt", "neomutt", "aerc", "kmail2",
    "mailspring",
    // calls
    "jami", "linphone", "mumble", "calls", "skypeforlinux", "teams-for-linux",
};

bool containsName(QStringView name, const std::string_view* first, const std::string_view* last)
{
    return std::any_of(first, last, [name](std::string_view known) {
        return name == QLatin1String(known.data(), qsizetype(known.size()));
    });
}

} // namespace

bool ConversationPrograms::isConversationCategory(QStringView category)
{
    return std::any_of(std::begin(conversationCategories), std::end(conversationCategories), [category](std::string_view known) {
        return category.compare(QLatin1String(known.data(), qsizetype(known.size())), Qt::CaseInsensitive) == 0;
    });
}

bool ConversationPrograms::listsConversationCategory(QStringView categories)
{
    for (const QStringView category : categories.split(u';')) {
        if (isConversationCategory(category.trimmed()))
            return true;
    }
    return false;
}

bool ConversationPrograms::isKnownFolderName(QStringView lowerCaseName)
{
    return containsName(lowerCaseName, std::begin(knownFolderNames), std::end(knownFolderNames));
}
