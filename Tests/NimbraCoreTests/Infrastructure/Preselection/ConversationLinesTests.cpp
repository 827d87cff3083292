#include "NimbraCore/Infrastructure/Preselection/ConversationLines.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Channel and query logs as terminal and desktop chat clients write them.
constexpr char catgirlDayLog[] = R"([2024-03-02T18:04:11+0100] june (~june@user/june) arrives in #debian
[2024-03-02T18:04:15+0100] <june> has anyone tried the new kernel on bookworm-backports?
[2024-03-02T18:05:02+0100] <tomas> june: works fine here on a T480
[2024-03-02T18:05:40+0100] * june nods
[2024-03-02T18:07:12+0100] tomas leaves #debian
)";

constexpr char irssiChannelLog[] = R"(--- Log opened Sat Mar 02 18:04:09 2024
18:04 -!- june [~june@user/june] has joined #debian
18:04 -!- Topic for #debian: Debian GNU/Linux | https://www.debian.org
18:04 < june> has anyone tried the new kernel on bookworm-backports?
18:05 <@tomas> june: works fine here on a T480
18:05  * june nods
18:07 -!- tomas [~tomas@192.0.2.7] has quit [Quit: Leaving]
)";

constexpr char weechatChannelLog[] = "2024-03-02 18:04:11\t-->\tjune (~june@user/june) has joined #debian\n"
                                     "2024-03-02 18:04:11\t--\tTopic for #debian is \"Debian GNU/Linux\"\n"
                                     "2024-03-02 18:04:15\tjune\thas anyone tried the new kernel?\n"
                                     "2024-03-02 18:05:02\t@tomas\tjune: works fine here on a T480\n"
                                     "2024-03-02 18:07:12\t<--\ttomas (~tomas@192.0.2.7) has quit (Quit: Leaving)\n";

// A query with no joins: only the speaker column says who wrote.
constexpr char weechatQueryLog[] = "2024-03-02 18:04:15\tjune\tare you around?\n"
                                   "2024-03-02 18:04:40\ttomas\tyes, what's up\n"
                                   "2024-03-02 18:05:02\tjune\tthe build fails on arm64 again\n";

constexpr char hexchatChannelLog[] = "**** BEGIN LOGGING AT Sat Mar  2 18:04:09 2024\n"
                                     "\n"
                                     "Mar 02 18:04:09 *\tNow talking on #debian\n"
                                     "Mar 02 18:04:11 -->\tjune (~june@user/june) has joined #debian\n"
                                     "Mar 02 18:04:15 <june>\thas anyone tried the new kernel?\n"
                                     "Mar 02 18:05:02 <tomas>\tjune: works fine here on a T480\n";

constexpr char bouncerLog[] = "[18:04:11] *** Joins: june (~june@user/june)\r\n"
                              "[18:04:15] <june> has anyone tried the new kernel?\r\n"
                              "[18:07:12] *** Quits: tomas (~tomas@192.0.2.7) (Quit: Leaving)\r\n";

constexpr char messengerLog[] = R"((06:04:15 PM) bob@example.org/phone: are we still on for Friday?
(06:05:02 PM) Alice: yes, 7pm at the usual place
(06:05:40 PM) bob@example.org/phone: great, see you there
)";

// A game's chat, and a program's log written in Vietnamese by its players.
constexpr char gameChat[] = "[2024-03-02 18:04:11] Đức: gg\n[2024-03-02 18:04:15] linh: gg wp\n"
                            "[2024-03-02 18:04:30] Đức: một trận nữa không?\n";

constexpr char mailbox[] = R"(From bob@example.org  Sat Mar  2 18:04:09 2024
Return-Path: <bob@example.org>
Received: from mail.example.org (mail.example.org [192.0.2.25])
	by mx.example.net with ESMTPS id 4TnQ2x1Zz9
	for <alice@example.net>; Sat, 02 Mar 2024 18:04:09 +0100 (CET)
Date: Sat, 02 Mar 2024 18:04:09 +0100
From: Bob <bob@example.org>
To: Alice <alice@example.net>
Subject: Friday
Message-ID: <20240302170409.GA1234@example.org>

Are we still on for Friday?
)";

// What programs write about themselves.
constexpr char xorgLog[] = R"([    25.404] 
X.Org X Server 1.21.1.7
X Protocol Version 11, Revision 0
[    25.404] Current Operating System: Linux laptop 6.1.0-18-amd64 #1 SMP Debian 6.1.76-1 (2024-02-01) x86_64
[    25.404] Kernel command line: BOOT_IMAGE=/boot/vmlinuz-6.1.0-18-amd64 root=UUID=2f1c ro quiet
[    25.404] Markers: (--) probed, (**) from config file, (==) default setting,
	(++) from command line, (!!) notice, (II) informational,
	(WW) warning, (EE) error, (NI) not implemented, (??) unknown.
[    25.404] (==) Log file: "/home/june/.local/share/xorg/Xorg.0.log", Time: Sat Mar  2 18:04:09 2024
[    25.405] (**) |-->Screen "Default Screen Section" (0)
[    25.405] (**) |   |-->Monitor "<default monitor>"
[    25.410] (II) Module ABI versions:
[    25.410] 	X.Org ANSI C Emulation: 0.4
[    25.410] 	X.Org Video Driver: 25.2
[    25.412] (II) systemd-logind: took control of session /org/freedesktop/login1/session/_32
[    25.413] (II) xfree86: Adding drm device (/dev/dri/card0)
[    25.420] (EE) modeset(0): glamor initialization failed
)";

constexpr char editorSessionLog[] = R"(2024-03-02 18:04:11.312 [info] update#setState idle
2024-03-02 18:04:11.518 [info] Extension host with pid 4242 started
2024-03-02 18:04:12.004 [error] [Window] main: Error: connect ECONNREFUSED 127.0.0.1:9229
2024-03-02 18:04:12.117 [warning] sync: 3 settings could not be merged
)";

constexpr char extensionErrorsLog[] = R"(Traceback (most recent call last):
  File "/usr/share/inkscape/extensions/image_embed.py", line 31, in <module>
    import inkex
ModuleNotFoundError: No module named 'lxml'
Error: could not locate file: /tmp/ink_ext_XXXXXX.svgQ1F2K2
)";

constexpr char moduleLog[] = R"(2024-03-02 18:04:11 INFO: started with 4 workers
2024-03-02 18:04:12 WARNING: retrying in 5 s
2024-03-02 18:04:13 ERROR: the database is locked
18:04:14 debug: cache holds 40 entries
2024-03-02 18:04:15 [info] sync: 12 files up to date
2024-03-02 18:04:16 INFO main: stopped
)";

// A service's log of the requests it answered, markup after the time.
constexpr char requestDump[] = "2024-03-02 18:04:11.120 <Envelope> <Body><GetPrice/></Body></Envelope>\n"
                               "2024-03-02 18:04:11.342 <Envelope> <Body><Price>42</Price></Body></Envelope>\n";

constexpr char sessionErrors[] = R"(Xsession: X session started for june at Sat Mar  2 18:04:09 CET 2024
dbus-update-activation-environment: setting DISPLAY=:0
(gnome-shell:1871): Gjs-WARNING **: 18:04:12.331: JS ERROR: TypeError: this._box is null
[1871:0302/180412.512345:ERROR:gpu_init.cc(523)] Passthrough is not supported
Mar  2 18:04:13 laptop NetworkManager[812]: <info>  [1709399053.1234] device (wlp2s0): state change
)";

// Excerpts of Debian's own logs.
constexpr char packageLogs[] = R"(2025-06-24 14:36:37 install curl:amd64 <none> 7.88.1-10+deb12u12
2025-06-24 14:36:37 status half-installed curl:amd64 7.88.1-10+deb12u12
update-alternatives 2025-06-24 14:39:44: link group jdb updated to point to /usr/lib/jvm/java-17-openjdk-amd64/bin/jdb
Start-Date: 2025-06-24  14:36:25
Commandline: apt-get -qqy upgrade
Upgrade: libsystemd0:amd64 (252.36-1~deb12u1, 252.38-1~deb12u1)
End-Date: 2025-06-24  14:36:25
)";

// A manual's definition list and a character map name things in angle brackets without a time.
constexpr char definitionList[] = R"(<version> = this is the version of this protocol.  Currently, this is
	    the number 1.
<count> = the number of keys returned in this response.
<target> is the full path to an executable file.
<code_set_name> IBM1164
<U0041>     /xc1         LATIN CAPITAL LETTER A
)";

// One chat-like line among a program's own: a quoted message, not a log of them.
constexpr char oneQuotedLine[] = "2024-03-02 18:04:11 [info] relay started\n"
                                 "2024-03-02 18:04:12 <june> hello\n"
                                 "2024-03-02 18:04:13 [info] relay stopped\n";

} // namespace

TEST(ConversationLines, ChatLogsAndMailReadAsConversationsAProgramsOwnLogsDoNot)
{
    const struct {
        const char* label;
        std::string text;
        bool conversation;
    } cases[] = {
        {"catgirl", catgirlDayLog, true},
        {"irssi", irssiChannelLog, true},
        {"weechat channel", weechatChannelLog, true},
        {"weechat query", weechatQueryLog, true},
        {"hexchat", hexchatChannelLog, true},
        {"bouncer, CRLF", bouncerLog, true},
        {"messenger", messengerLog, true},
        {"game chat", gameChat, true},
        {"mailbox", mailbox, true},
        {"X server", xorgLog, false},
        {"code editor session", editorSessionLog, false},
        {"extension errors", extensionErrorsLog, false},
        {"levels and modules", moduleLog, false},
        {"markup after the time", requestDump, false},
        {"session errors", sessionErrors, false},
        {"package logs", packageLogs, false},
        {"definitions without a time", definitionList, false},
        {"one quoted chat line", oneQuotedLine, false},
        {"empty", "", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ConversationLines::readsAsConversation(row.text), row.conversation) << row.label;
}

TEST(ConversationLines, AHeadCutOffMidLineOrMidHeaderBlockIsReadAsFarAsItGoes)
{
    const std::string chat = irssiChannelLog;
    // Cut inside the second chat line: the session header and one join are enough.
    EXPECT_TRUE(ConversationLines::readsAsConversation(chat.substr(0, chat.find("has joined") + 3)));
    EXPECT_FALSE(ConversationLines::readsAsConversation(chat.substr(0, chat.find('\n') + 4)));

    const std::string mail = mailbox;
    EXPECT_TRUE(ConversationLines::readsAsConversation(mail.substr(0, mail.find("To:") + 4)));
    // A header block ends at a line that is no header: From and Subject of two blocks are no message.
    EXPECT_FALSE(ConversationLines::readsAsConversation("From: backup job\nrunning\nSubject: nightly\n"));
}
