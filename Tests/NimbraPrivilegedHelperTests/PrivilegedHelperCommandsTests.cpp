/*
 * Feeds sample package tool output to the apt simulation parser and the error summary, checking
 * what each extracts, rejects or replaces.
 */
#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(PrivilegedHelperCommands, ReadsTheAnswersOfThePackageTools)
{
    namespace C = PrivilegedHelperCommands;
    const auto simulation = AptSimulation::parse("Reading package lists...\nRemv foo:amd64 [1.0]\nPurg bar [2]\n"
                                               "Inst baz [1] (2 Debian:12/stable [amd64])\nConf baz (2 Debian:12/stable [amd64])\n");
    ASSERT_TRUE(simulation);
    // Remv and Purg both count as removals, and a name keeps its architecture suffix.
    EXPECT_EQ(simulation->removed, (std::vector<std::string>{"foo:amd64", "bar"}));
    EXPECT_EQ(simulation->installed, std::vector<std::string>{"baz"});
    // One malformed line, such as a name holding an escape character, fails the whole parse
    // instead of being skipped.
    for (const char* unreadable : {"Remv foo\x1b[2J [1.0]\n", "Inst x (1 Debian [amd64])\n"})
        EXPECT_FALSE(AptSimulation::parse(unreadable)) << unreadable;
    // With two E: lines the last wins, without its prefix.
    EXPECT_EQ(C::errorSummary("W: warning\nE: Could not get lock\nE: Unable to lock\n", "fallback"), "Unable to lock");
    // Without an E: line the whole text is kept, trimmed and joined into one line.
    EXPECT_EQ(C::errorSummary("  error: snap \"x\" has\n\"running\" apps  ", "fallback"), "error: snap \"x\" has \"running\" apps");
    EXPECT_EQ(C::errorSummary(" \n", "fallback"), "fallback");
}
