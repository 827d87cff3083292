#pragma once

#include <QByteArrayView>

// Whether the beginning of a file that reads as text is a record of the user's conversations
// rather than what a program wrote about itself: the lines a chat client logs (a sender or nick
// before the text, joins, parts and quits, a client's session headers) or a mail message's
// headers. The judge (FileHead) asks it of every file that begins with text, App Logs of every gzip
// member of a log. Pure; any thread.
//
// Read as a conversation:
//  - two or more lines only a chat client writes: "<nick> text" (also "<@nick>", "< nick>"),
//    a join, part or quit naming the user's mask ("-!- bob [~b@host] has joined #c",
//    "*** Joins: bob (b@host)", "--> bob (~b@host) has joined", "bob (b@host) arrives in #c"),
//    a notice "-bob- text" after a time, a client's marker and a tab after a time ("-->\t",
//    "*\t"), a session header ("--- Log opened", "**** BEGIN LOGGING AT", "Conversation with");
//  - or, after a time on most of the lines that carry one, at least three lines with a speaker
//    before the text ("bob: text", "bob<tab>text", "* bob waves") from at least two speakers;
//  - or a block of mail headers naming two of From, To, Cc, Subject and Message-ID.
// Not a program's own diagnostics: a level or a marker after the time ("[info] foo: bar", "INFO
// main: x", "(II)") names no speaker, and a line without a time ("Error: x") names none either.
namespace ConversationLines {

// `text`: the bytes as read (the last line may be cut off); need not end with a newline.
[[nodiscard]] bool readsAsConversation(QByteArrayView text);

} // namespace ConversationLines
