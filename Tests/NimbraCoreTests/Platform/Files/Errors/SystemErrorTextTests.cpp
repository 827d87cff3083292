#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The process speaks Vietnamese for the test's length (where the C library has its messages).
class VietnameseMessages {
public:
    VietnameseMessages()
    {
        if (const char* language = std::getenv("LANGUAGE"))
            previousLanguage_ = language;
        previousLocale_ = std::setlocale(LC_MESSAGES, nullptr);
        ::setenv("LANGUAGE", "vi", 1);
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    }
    ~VietnameseMessages()
    {
        if (previousLanguage_)
            ::setenv("LANGUAGE", previousLanguage_->c_str(), 1);
        else
            ::unsetenv("LANGUAGE");
        std::setlocale(LC_MESSAGES, previousLocale_.c_str());
    }
    VietnameseMessages(const VietnameseMessages&) = delete;
    VietnameseMessages& operator=(const VietnameseMessages&) = delete;

private:
    std::optional<std::string> previousLanguage_;
    std::string previousLocale_;
};

} // namespace

// The texts are keys of the interface's translation: a description in the system's language would
// stay as it is on an English screen and miss the Vietnamese one.
TEST(SystemErrorText, RemovalFailuresDescribeTheErrorInEnglishWhateverTheLocale)
{
    const VietnameseMessages vietnamese;
    EXPECT_EQ(SystemErrorText::describe(EPERM), QStringLiteral("Operation not permitted"));
    EXPECT_EQ(FdTreeRemover::Failure("locked", EPERM).errorDescription(),
              QStringLiteral("Cannot remove locked: Operation not permitted"));
    EXPECT_EQ(FreedesktopTrash::Failure(FileURL::fromPath(QStringLiteral("/home/lan/a")), EACCES).errorDescription(),
              QStringLiteral("Cannot move /home/lan/a to the Trash: Permission denied"));
    EXPECT_EQ(SystemErrorText::describe(100000), QStringLiteral("Error 100000"));
}
