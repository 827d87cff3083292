#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <string>

// The home of a test process. The suites' main makes it before anything reads the environment and
// points HOME at it, with the XDG base-directory variables unset so that their defaults lie below
// it too: no test, nor any program a test starts, reaches the home, Trash, settings or caches of
// whoever runs the suites. It is made where FixtureHome makes the trees the safety policy accepts,
// on their volume, so that whatever reaches the process's own Trash from such a tree lands in this
// home and never in a .Trash-<uid> folder at the top of a volume. Removed with everything in it
// when the object goes.
//
// The process gets a temporary folder of its own too, in the system's (TMPDIR points at it), removed
// the same way: the child process of a "threadsafe" death test runs its test again from the start
// and dies without running a destructor, so what it made there is gone only if its parent removes
// it. Such a child keeps the home of the test that started it and makes its temporary folder in
// that of its parent, named death-test-*.
class PrivateHome {
public:
    // Stops the program when no folder can be made: a suite that cannot keep to its own home does
    // not run.
    PrivateHome(int argc, char** argv);
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // The home of the running process while a PrivateHome lives; empty otherwise.
    [[nodiscard]] static QString path();
    // The freedesktop Trash that the process's own Trash writer (GuardedRemoval::systemTrash) uses.
    [[nodiscard]] static QString trashFolder();
    // The temporary folder of the running process while a PrivateHome lives; empty otherwise.
    [[nodiscard]] static QString temporaryFolder();
    // The names a death test's child gives its temporary folder.
    static constexpr const char* deathTestFolderPrefix = "death-test-";

private:
    bool owned_ = false;
};

// Fails each test after which the private home's Trash holds an entry that was not there before
// it, naming what went there. Only a removal through the process's own Trash writer puts one there:
// a test's removals belong in the Trash of the fixture home it gave the code. Add it after
// InitGoogleTest; it adds its failures at the end of each test (which listeners may do).
class PrivateTrashWatch : public ::testing::EmptyTestEventListener {
public:
    static void install();
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    std::set<QString> seen_;
};

// Fails each test after which the process's temporary folder holds an entry that was not there
// before it, naming it, and removes the entry: a test removes what it makes, and an object that
// writes after its test's folder went makes that folder again. The folders of death tests' children
// are removed without a word (their makers died by design). Add it after InitGoogleTest.
class PrivateTemporaryWatch : public ::testing::EmptyTestEventListener {
public:
    static void install();
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    std::set<std::string> before_;
};
