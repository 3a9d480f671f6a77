#include "platform/Prefetch.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Walk.h"

#ifdef VL_HAVE_LIBURING
#include <liburing.h>
#endif

namespace vl::platform {
namespace {

constexpr size_t kHeadBatch = 64;

// Whether a file is read ahead at all: one without a path, or with one too long for a single
// call, is left to the reader.
bool ReadAhead(const HeadReadAhead::File& file)
{
    return !file.hostPath.empty() && file.hostPath.size() < PATH_MAX;
}

// What ReadBytesAt gives for one file of a batch, read with its own calls.
HeadReadAhead::Head ReadOne(const HeadReadAhead::File& file)
{
    HeadReadAhead::Head head;
    if (ReadAhead(file)) {
        head.bytes = ReadBytesAt(AT_FDCWD, file.hostPath.c_str(), file.bytes, 0, size_t(file.bytes));
        head.read = true;
    }
    return head;
}

#ifdef VL_HAVE_LIBURING
// Reads a batch of heads through io_uring: each file's open, read and close go in as one chain,
// and the whole batch enters the kernel once. The file is opened into a slot of the ring's own
// table, never as a descriptor of the process, and closed there. A kernel that refuses io_uring,
// or its open into a slot, leaves the ring unusable and the batch to ReadOne.
class HeadRing {
public:
    HeadRing()
    {
        if (io_uring_queue_init(unsigned(kHeadBatch * 3), &ring_, 0) != 0) return;
        if (io_uring_register_files_sparse(&ring_, unsigned(kHeadBatch)) != 0) {
            io_uring_queue_exit(&ring_);
            return;
        }
        usable_ = true;
        buffers_.resize(kHeadBatch);
    }
    ~HeadRing()
    {
        if (usable_) io_uring_queue_exit(&ring_);
    }
    bool Usable() const { return usable_; }
    HeadRing(const HeadRing&) = delete;
    HeadRing& operator=(const HeadRing&) = delete;

    // Reads files[i] into heads[i]; false when the ring cannot (heads untouched).
    bool Read(const std::vector<HeadReadAhead::File>& files, std::vector<HeadReadAhead::Head>& heads)
    {
        if (!usable_ || files.size() > kHeadBatch) return false;
        std::vector<int> openResult(files.size(), 1), readResult(files.size(), 0);
        unsigned queued = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            const HeadReadAhead::File& file = files[i];
            if (!ReadAhead(file)) continue;
            buffers_[i].resize(size_t(file.bytes));
            const unsigned slot = unsigned(i);
            // Hard links: the close runs whatever the open and the read gave.
            io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
            io_uring_prep_openat_direct(sqe, AT_FDCWD, file.hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0,
                                        slot);
            sqe->flags |= IOSQE_IO_HARDLINK;
            io_uring_sqe_set_data64(sqe, i * 3);
            sqe = io_uring_get_sqe(&ring_);
            io_uring_prep_read(sqe, int(slot), buffers_[i].data(), unsigned(file.bytes), 0);
            sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
            io_uring_sqe_set_data64(sqe, i * 3 + 1);
            sqe = io_uring_get_sqe(&ring_);
            io_uring_prep_close_direct(sqe, slot);
            io_uring_sqe_set_data64(sqe, i * 3 + 2);
            queued += 3;
        }
        if (queued > 0 && io_uring_submit_and_wait(&ring_, queued) < 0) return Unusable();
        for (unsigned seen = 0; seen < queued; ++seen) {
            io_uring_cqe* cqe = nullptr;
            if (io_uring_wait_cqe(&ring_, &cqe) != 0) return Unusable();
            const uint64_t data = io_uring_cqe_get_data64(cqe);
            if (data % 3 == 0) openResult[data / 3] = cqe->res;
            if (data % 3 == 1) readResult[data / 3] = cqe->res;
            io_uring_cqe_seen(&ring_, cqe);
        }
        for (size_t i = 0; i < files.size(); ++i)
            if (openResult[i] == -EINVAL || openResult[i] == -EOPNOTSUPP) return Unusable();   // no open into a slot
        for (size_t i = 0; i < files.size(); ++i) {
            HeadReadAhead::Head& head = heads[i];
            head = {};
            if (!ReadAhead(files[i])) continue;
            if (openResult[i] < 0 || readResult[i] < 0) {
                head.read = true;   // it cannot be read, as ReadBytesAt would find
                continue;
            }
            // Short: the file shrank since it was claimed; the reader reads it as it is now.
            if (uint64_t(readResult[i]) < files[i].bytes) continue;
            head.read = true;
            head.bytes.emplace(buffers_[i].data(), size_t(readResult[i]));
        }
        return true;
    }

private:
    bool Unusable()
    {
        io_uring_queue_exit(&ring_);
        usable_ = false;
        return false;
    }

    io_uring ring_{};
    bool usable_ = false;
    std::vector<std::string> buffers_;
};
#else
class HeadRing {
public:
    bool Read(const std::vector<HeadReadAhead::File>&, std::vector<HeadReadAhead::Head>&) { return false; }
};
#endif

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

HeadReadAhead::HeadReadAhead(Source fileAt, size_t window, int helpers, bool ring)
    : fileAt_(std::move(fileAt)), window_(window > 0 ? window : 1), ring_(ring), slots_(window_), running_(helpers)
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

bool HeadReadAhead::RingAvailable()
{
#ifdef VL_HAVE_LIBURING
    return HeadRing().Usable();
#else
    return false;
#endif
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
    std::optional<HeadRing> ring;
    try {
        if (ring_) ring.emplace();
    } catch (const std::exception&) {
        // Out of memory here: the heads are read call by call.
    }
    std::vector<File> files;
    std::vector<Head> heads;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!stop_ && next_ < end_ && next_ >= taken_ + window_) {
            ++helpersWaiting_;
            helpersWake_.wait(lock, [this] { return stop_ || next_ >= end_ || next_ <= taken_ + window_ / 2; });
            --helpersWaiting_;
        }
        if (stop_ || next_ >= end_) break;
        // The next files, as many as the window and a batch allow.
        const size_t first = next_;
        files.clear();
        try {
            while (files.size() < kHeadBatch && next_ < taken_ + window_) {
                std::optional<File> file = fileAt_(next_);
                if (!file) {
                    end_ = next_;
                    break;
                }
                files.push_back(std::move(*file));
                ++next_;
            }
        } catch (const std::exception&) {
            end_ = next_;   // out of memory here: the reader reads the rest itself
        }
        if (files.empty()) break;
        lock.unlock();
        heads.assign(files.size(), Head{});
        try {
            if (!ring || !ring->Read(files, heads))
                for (size_t i = 0; i < files.size(); ++i) heads[i] = ReadOne(files[i]);
        } catch (const std::exception&) {
            heads.assign(files.size(), Head{});   // the reader reads them itself
        }
        lock.lock();
        for (size_t i = 0; i < files.size(); ++i) {
            Slot& slot = SlotOf(first + i);
            slot.head = std::move(heads[i]);
            slot.filled = true;
        }
        if (readerWaiting_ && ReaderMayGo()) readerWakes_.notify_one();
    }
    --running_;
    readerWakes_.notify_one();
    helpersWake_.notify_all();
}

} // namespace vl::platform
