#include "platform/Prefetch.h"

#include <climits>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Walk.h"

namespace vl::platform {
namespace {

long BlocksReadByThisThread()
{
    struct rusage usage {};
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_inblock : -1;
}

} // namespace

FolderPrefetch::FolderPrefetch(const std::string& hostRoot, Options options) : options_(options)
{
    struct stat st {};
    if (::stat(hostRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    device_ = uint64_t(st.st_dev);
    // The starting folder is read too: its subfolders are where the helpers go on.
    pending_.push(Pending{{}, hostRoot});
    for (int i = 0; i < options_.threads; ++i) helpers_.emplace_back([this] { Help(); });
}

FolderPrefetch::~FolderPrefetch()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

void FolderPrefetch::Walked()
{
    {
        std::lock_guard lock(mutex_);
        ++walked_;
    }
    changed_.notify_all();
}

size_t FolderPrefetch::Read() const
{
    std::lock_guard lock(mutex_);
    return read_;
}

void FolderPrefetch::WaitIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
        return busy_ == 0 && (stop_ || pending_.empty() || taken_ >= walked_ + options_.window || helpers_.empty());
    });
}

void FolderPrefetch::Help()
{
    // Per thread on Linux; a failure leaves the helper at the walk's priority, which is only slower.
    ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + options_.niceness);
    std::vector<char> buffer;
    for (;;) {
        Pending next;
        bool probing = false;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] {
                return stop_ || (!pending_.empty() && taken_ < walked_ + options_.window) ||
                       (pending_.empty() && busy_ == 0);
            });
            if (stop_ || pending_.empty()) return;   // stopped, or the whole tree has been read
            next = pending_.top();
            pending_.pop();
            probing = taken_ < kProbeFolders;
            ++taken_;
            ++busy_;
        }
        // The kernel counts the blocks a thread had to read from the disk, which tells a cached
        // folder from one the disk was waited for however busy the processors are.
        const long blocksBefore = probing ? BlocksReadByThisThread() : 0;
        ReadFolder(next, buffer);
        const bool fromDisk = probing && BlocksReadByThisThread() != blocksBefore;
        {
            std::lock_guard lock(mutex_);
            --busy_;
            ++read_;
            if (fromDisk) ++waited_;
            // The first folders all came from the cache: the rest most likely will too, and
            // reading them twice would only cost the processor time the walk needs.
            if (read_ == kProbeFolders && waited_ < kProbeFolders / 16) stop_ = true;
        }
        changed_.notify_all();
    }
}

void FolderPrefetch::ReadFolder(const Pending& folder, std::vector<char>& buffer)
{
    if (folder.path.size() >= PATH_MAX) return;   // the walk reaches those piece by piece; not worth it here
    const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    // A mount point: the walk does not enter it.
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_dev) != device_) {
        ::close(fd);
        return;
    }
    std::vector<Pending> subfolders;
    WalkFolder::ForEachEntryOf(fd, buffer, [&](const char* name, size_t, WalkEntryKind kind) {
        struct stat entry {};
        if (kind == WalkEntryKind::Folder ||
            (kind == WalkEntryKind::Unknown && ::fstatat(fd, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISDIR(entry.st_mode))) {
            Pending sub{folder.order, folder.path};
            sub.order.push_back(uint32_t(subfolders.size()));
            if (sub.path.empty() || sub.path.back() != '/') sub.path += '/';
            sub.path += name;
            subfolders.push_back(std::move(sub));
        } else if (options_.statFiles && kind == WalkEntryKind::File) {
            ::fstatat(fd, name, &entry, AT_SYMLINK_NOFOLLOW);   // only to bring its inode in
        }
    });
    ::close(fd);
    if (subfolders.empty()) return;
    {
        std::lock_guard lock(mutex_);
        for (Pending& sub : subfolders) pending_.push(std::move(sub));
    }
    changed_.notify_all();
}

HeadReadAhead::HeadReadAhead(Source fileAt, size_t window)
    : fileAt_(std::move(fileAt)), window_(window), helper_([this] { Help(); })
{
}

HeadReadAhead::~HeadReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    helper_.join();
}

HeadReadAhead::Head HeadReadAhead::Take(size_t k)
{
    std::unique_lock lock(mutex_);
    if (k != taken_) return {};   // out of order: the reader reads it itself
    // The two threads meet in batches, not at every file: the reader, once it has caught up,
    // waits for a quarter of the window, and wakes the helper only when half of it is free.
    if (ready_.empty()) {
        readerWaiting_ = true;
        changed_.wait(lock, [this] { return ready_.size() >= Batch() || done_; });
        readerWaiting_ = false;
    }
    if (ready_.empty()) return {};
    Head head = std::move(ready_.front());
    ready_.pop_front();
    ++taken_;
    if (helperWaiting_ && ready_.size() <= window_ / 2) changed_.notify_all();
    return head;
}

void HeadReadAhead::Help()
{
    try {
        for (size_t k = 0;; ++k) {
            {
                std::unique_lock lock(mutex_);
                if (k >= taken_ + window_) {
                    helperWaiting_ = true;
                    changed_.wait(lock, [&] { return stop_ || ready_.size() <= window_ / 2; });
                    helperWaiting_ = false;
                }
                if (stop_) break;
            }
            const std::optional<File> file = fileAt_(k);
            if (!file) break;
            Head head;
            if (!file->hostPath.empty() && file->hostPath.size() < PATH_MAX) {
                head.read = true;
                head.bytes = ReadBytesAt(AT_FDCWD, file->hostPath.c_str(), file->bytes, 0, size_t(file->bytes));
            }
            std::lock_guard lock(mutex_);
            ready_.push_back(std::move(head));
            if (readerWaiting_ && ready_.size() >= Batch()) changed_.notify_all();
        }
    } catch (const std::exception&) {
        // Out of memory here: the reader reads the rest itself.
    }
    std::lock_guard lock(mutex_);
    done_ = true;
    changed_.notify_all();
}

} // namespace vl::platform
