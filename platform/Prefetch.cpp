#include "platform/Prefetch.h"

#include <algorithm>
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

HeadReadAhead::HeadReadAhead(Source fileAt, size_t window, int helpers)
    : fileAt_(std::move(fileAt)), window_(window > 0 ? window : 1), slots_(window_), running_(helpers)
{
    for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this] { Help(); });
}

HeadReadAhead::~HeadReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    helpersWake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

bool HeadReadAhead::ReaderMayGo()
{
    if (taken_ >= end_ || running_ == 0) return true;   // nothing more will come for it
    if (!SlotOf(taken_).filled) return false;
    const size_t last = std::min(taken_ + Batch(), end_) - 1;
    return SlotOf(last).filled;
}

HeadReadAhead::Head HeadReadAhead::Take(size_t k)
{
    std::unique_lock lock(mutex_);
    if (k != taken_) return {};   // out of order: the reader reads it itself
    if (!SlotOf(k).filled) {
        readerWaiting_ = true;
        readerWakes_.wait(lock, [this] { return ReaderMayGo(); });
        readerWaiting_ = false;
    }
    Slot& slot = SlotOf(k);
    if (!slot.filled) return {};
    Head head = std::move(slot.head);
    slot = {};
    ++taken_;
    // The helpers, once the window is full, are woken when half of it is free again.
    if (helpersWaiting_ > 0 && next_ <= taken_ + window_ / 2) helpersWake_.notify_all();
    return head;
}

void HeadReadAhead::Help()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!stop_ && next_ < end_ && next_ >= taken_ + window_) {
            ++helpersWaiting_;
            helpersWake_.wait(lock, [this] { return stop_ || next_ >= end_ || next_ <= taken_ + window_ / 2; });
            --helpersWaiting_;
        }
        if (stop_ || next_ >= end_) break;
        const size_t k = next_;
        std::optional<File> file;
        try {
            file = fileAt_(k);
        } catch (const std::exception&) {
            // Out of memory here: the reader reads the rest itself.
        }
        if (!file) {
            end_ = std::min(end_, k);
            break;
        }
        ++next_;
        lock.unlock();
        Head head;
        try {
            if (!file->hostPath.empty() && file->hostPath.size() < PATH_MAX) {
                head.bytes = ReadBytesAt(AT_FDCWD, file->hostPath.c_str(), file->bytes, 0, size_t(file->bytes));
                head.read = true;
            }
        } catch (const std::exception&) {
            head = {};   // the reader reads it itself
        }
        lock.lock();
        Slot& slot = SlotOf(k);
        slot.head = std::move(head);
        slot.filled = true;
        if (readerWaiting_ && ReaderMayGo()) readerWakes_.notify_one();
    }
    --running_;
    readerWakes_.notify_one();
    helpersWake_.notify_all();
}

} // namespace vl::platform
