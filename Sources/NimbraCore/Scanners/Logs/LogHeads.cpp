#include "NimbraCore/Scanners/Logs/LogHeads.h"

#include "NimbraCore/Infrastructure/Preselection/ConversationLines.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Reading/TextFileSample.h"

#include <QByteArrayView>

#include <algorithm>
#include <string_view>
#include <utility>

LogHeads::LogHeads(bool readingLines, std::size_t capacity)
    : readingLines_(readingLines),
      capacity_(capacity),
      witness_([this](std::string_view folder, std::string_view name, const struct stat& st, const FileHead::Head& head) {
          record(folder, name, st, head);
      })
{
}

const LogHeads::File* LogHeads::find(const std::string& path) const
{
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(path);
    return found == files_.end() ? nullptr : &found->second;
}

void LogHeads::record(std::string_view folder, std::string_view name, const struct stat& st, const FileHead::Head& head)
{
    // TextFileSample reads the first sampleBytes of a file, or all of a shorter one; a head the
    // judge cut to its magic bytes, or one of a file that says it is empty, is not that sample.
    const auto sampled = std::min<off_t>(TextFileSample::sampleBytes, st.st_size);
    if (st.st_size <= 0 || off_t(head.length) != sampled || TextFileSample::namesGzipStream(name))
        return;
    const QByteArrayView sample(head.bytes.data(), qsizetype(head.length));
    File file;
    file.text = TextFileSample::readsAsText(sample, st.st_size > off_t(head.length));
    file.conversation = readingLines_ && file.text && ConversationLines::readsAsConversation(sample);
    file.st = st;
    const std::lock_guard lock(mutex_);
    if (files_.size() < capacity_)
        files_.insert_or_assign(FolderNames::childPath(folder, name), std::move(file));
}
