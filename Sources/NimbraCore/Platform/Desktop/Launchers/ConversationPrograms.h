#pragma once

#include <QStringView>

// Programs whose logs are records the user keeps, not text a program wrote about itself: chat,
// instant messaging, IRC, mail, telephony, video calls and radio logbooks. Their folders are never
// offered as logs. Pure; any thread.
namespace ConversationPrograms {

// Whether one freedesktop menu category (main or additional) marks such a program: Chat,
// InstantMessaging, IRCClient, Email, Telephony, VideoConference, HamRadio. Compared without case:
// the menu would not file a launcher written by hand with "chat", but its author said what the
// program is all the same.
[[nodiscard]] bool isConversationCategory(QStringView category);
// Whether a desktop entry's Categories value ("GTK;Network;IRCClient;") lists one of them.
[[nodiscard]] bool listsConversationCategory(QStringView categories);

// Whether a lower-case folder name directly inside the configuration, data or state folder is that
// of a well-known such program, or of a service such programs keep their history through, whether
// or not the program is installed here: programs without a desktop entry (terminal IRC and mail
// clients), programs whose folder answers to none of their launcher's names, and the usual clients
// a removal leaves behind.
[[nodiscard]] bool isKnownFolderName(QStringView lowerCaseName);

} // namespace ConversationPrograms
