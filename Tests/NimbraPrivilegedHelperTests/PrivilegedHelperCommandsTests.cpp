#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(PrivilegedHelperCommands, ReadsTheAnswersOfThePackageTools)
{
    namespace C = PrivilegedHelperCommands;
    EXPECT_EQ(C::literalSearchPattern("/opt/a*b?[c]\\d"), "/opt/a\\*b\\?\\[c]\\\\d");
    const struct {
        const char* answer;
        std::optional<std::vector<std::string>> owners;
    } searches[] = {
        {"foo, bar:amd64: /opt/app\n", std::vector<std::string>{"foo", "bar:amd64"}},
        {"diversion by qux from: /opt/app\ndiversion by qux to: /opt/app.distrib\nfoo: /opt/app\n",
         std::vector<std::string>{"qux", "foo"}},
        {"diversion by qux from: /opt/x\ndiversion by qux to: /opt/app\n", std::vector<std::string>{"qux"}},
        {"local diversion from: /opt/app\nlocal diversion to: /opt/app.distrib\n", std::vector<std::string>{}},
        {"foo: /opt/app: b\n", std::nullopt},                 // about another path
        {"baz: /opt/app/sub\n", std::nullopt},
        {"foo bar: /opt/app\n", std::nullopt},                // a name never holds a blank
        {"foo ,bar: /opt/app\n", std::nullopt},
        {"foo,bar: /opt/app\n", std::nullopt},
        {"fo\x1bo: /opt/app\n", std::nullopt},                // nor a control character
        {"diversion by q x from: /opt/app\n", std::nullopt},
        {"dpkg-query: no path found matching pattern /opt/app\n", std::nullopt},
        {"foo /opt/app\n", std::nullopt},
    };
    for (const auto& search : searches)
        EXPECT_EQ(C::parseOwners(search.answer, "/opt/app"), search.owners) << search.answer;
    EXPECT_EQ(C::parseOwners("foo: /opt/app: b\n", "/opt/app: b"), std::vector<std::string>{"foo"});
    const auto simulation = AptSimulation::parse("Reading package lists...\nRemv foo:amd64 [1.0]\nPurg bar [2]\n"
                                               "Inst baz [1] (2 Debian:12/stable [amd64])\nConf baz (2 Debian:12/stable [amd64])\n");
    ASSERT_TRUE(simulation);
    EXPECT_EQ(simulation->removed, (std::vector<std::string>{"foo:amd64", "bar"}));
    EXPECT_EQ(simulation->installed, std::vector<std::string>{"baz"});
    for (const char* unreadable : {"Remv foo\x1b[2J [1.0]\n", "Inst x (1 Debian [amd64])\n"})
        EXPECT_FALSE(AptSimulation::parse(unreadable)) << unreadable;
    using Recorded = C::RecordedConffile;
    EXPECT_EQ(C::parseConffileOwners("adduser\n /etc/adduser.conf cc34\n /etc/deluser.conf 11a0 obsolete\nlibc6:i386\n\n"
                                     "foo\n /etc/foo/a.conf 0123\n"),
              (std::vector<Recorded>{{"adduser", "/etc/adduser.conf"}, {"adduser", "/etc/deluser.conf"}, {"foo", "/etc/foo/a.conf"}}));
    for (const char* unreadable : {" /etc/a.conf 0123\nfoo\n", "foo bar\n /etc/a.conf 0123\n", "Foo\n"})
        EXPECT_FALSE(C::parseConffileOwners(unreadable)) << unreadable;
    EXPECT_EQ(C::parseConffiles("\n /etc/foo/a.conf 0123abc\n /etc/foo/old.conf 4567 obsolete\nnot a path\n"),
              (std::vector<std::string>{"/etc/foo/a.conf", "/etc/foo/old.conf"}));
    EXPECT_EQ(C::parseListedPaths("/.\n/usr/bin\n/usr/bin/foo\ndiverted by bar to: /usr/bin/foo.real\n"
                                  "package diverts others to: /usr/bin/baz.distrib\n/usr/share/applications/foo.desktop\n"),
              (std::vector<std::string>{"/.", "/usr/bin", "/usr/bin/foo", "/usr/share/applications/foo.desktop"}));
    EXPECT_EQ(C::errorSummary("W: warning\nE: Could not get lock\nE: Unable to lock\n", "fallback"), "Unable to lock");
    EXPECT_EQ(C::errorSummary("  error: snap \"x\" has\n\"running\" apps  ", "fallback"), "error: snap \"x\" has \"running\" apps");
    EXPECT_EQ(C::errorSummary(" \n", "fallback"), "fallback");
}
