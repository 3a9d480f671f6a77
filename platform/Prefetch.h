#pragma once
// Reads folders ahead of a walk so that the walk finds their listings in the cache. On a cold
// disk a walk that reads one folder at a time waits for the disk at every folder; helper threads
// that read the next folders meanwhile keep several reads in flight.
//
// The helpers go through the tree below the starting folder in the walk's own order (a folder's
// subfolders in listing order, each one's whole subtree before the next) and stay at most
// `window` folders ahead of it. They only warm the cache: nothing they read is handed to the
// walk, which records, orders, paces and cancels exactly as without them. Each folder is opened,
// listed (and the inodes of its files read, when asked) and closed again at once; the helpers
// never enter a link they listed, never leave the starting folder's file system, and stop when the
// walk ends or is cancelled (the object goes). When the first folders they read all came from the
// cache, they stop early: a warm cache gains nothing from them, and reading it twice costs
// processor time.
//
// On a cold disk the walk, not the disk, sets the pace once enough reads are in flight, so the
// helpers are many and run at a lower priority: a helper waiting for the disk costs nothing, and
// the walk never waits for a processor a helper holds. The walk reads no file's inode, so the
// helpers read them only for a run that will ask for every file's size after the walk.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace vl::platform {

class FolderPrefetch {
public:
    struct Options {
        int threads = 8;
        size_t window = 256;      // folders the helpers may be ahead of the walk
        bool statFiles = false;   // read the files' inodes too, for a run that will ask every size
        int niceness = 10;        // added to the helpers' priority value: they yield to the walk
    };

    // Starts the helpers on the tree below `hostRoot` (the folder the walk starts at).
    FolderPrefetch(const std::string& hostRoot, Options options);
    ~FolderPrefetch();
    FolderPrefetch(const FolderPrefetch&) = delete;
    FolderPrefetch& operator=(const FolderPrefetch&) = delete;

    // The walk has entered one more folder.
    void Walked();
    // How many folders the helpers have read.
    size_t Read() const;
    // Waits until the helpers have nothing to do: the tree is read, or they are as far ahead of
    // the walk as they may go.
    void WaitIdle();

private:
    // A folder to read, with its place in the walk's order: the positions of the folders on its
    // way among their siblings, compared in turn.
    struct Pending {
        std::vector<uint32_t> order;
        std::string path;
        bool operator>(const Pending& other) const { return order > other.order; }
    };

    void Help();
    // Lists one folder for its subfolders, and reads its files' inodes when asked to.
    void ReadFolder(const Pending& folder, std::vector<char>& buffer);

    static constexpr size_t kProbeFolders = 64;

    Options options_;
    uint64_t device_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending_;
    size_t taken_ = 0;    // folders the helpers have started on
    size_t walked_ = 0;   // folders the walk has entered
    size_t read_ = 0;
    size_t waited_ = 0;   // folders the disk had to be waited for
    int busy_ = 0;        // helpers reading a folder now
    bool stop_ = false;
    std::vector<std::thread> helpers_;
};

// Reads the first bytes of files on helper threads, ahead of a reader that takes them in a
// known order (the report evaluating the files a scan found), so that the reader does not stop
// for the reads and, on a cold disk, the next files are read while this one is evaluated. The
// helpers take the files in order, a batch at a time, and may finish them out of order; at most
// `window` heads are read or waiting to be taken. The helpers stop when the reader goes (the
// object goes). A head read ahead is what ReadBytesAt would give; one the batch could not read
// the same way (a file shorter than its known size) is left to the reader.
class HeadReadAhead {
public:
    struct File {
        std::string hostPath;   // empty: nothing to read ahead
        uint64_t bytes = 0;     // how many, from the start
    };
    struct Head {
        bool read = false;                  // false: not read ahead, the reader reads it itself
        std::optional<std::string> bytes;   // what ReadBytesAt gave: none when it could not be read
    };
    // `fileAt(k)` names file number k (from 0), or nothing past the last. It is called on the
    // helpers' threads, one call at a time and k after k, so what it reads must not change
    // while the object lives.
    using Source = std::function<std::optional<File>(size_t)>;

    // Each helper reads a batch of files at a time; where the kernel offers io_uring (and `ring`
    // is set) a batch costs one entry into the kernel, not three calls per file.
    explicit HeadReadAhead(Source fileAt, size_t window = 64, int helpers = 2, bool ring = true);
    ~HeadReadAhead();
    HeadReadAhead(const HeadReadAhead&) = delete;
    HeadReadAhead& operator=(const HeadReadAhead&) = delete;

    // The head of file `k`; files are taken in order, each once.
    Head Take(size_t k);
    // Whether this process may read heads in batches through io_uring.
    static bool RingAvailable();

private:
    struct Slot {
        bool filled = false;
        Head head;
    };
    void Help();
    Slot& SlotOf(size_t k) { return slots_[k % window_]; }
    size_t Batch() const { return window_ / 4 > 0 ? window_ / 4 : 1; }
    // Whether the reader, waiting for file taken_, should go on: the threads meet in batches,
    // not at every file, so it waits for a quarter of the window once it has caught up.
    bool ReaderMayGo();

    Source fileAt_;
    size_t window_;
    bool ring_;
    std::mutex mutex_;
    std::condition_variable readerWakes_, helpersWake_;
    std::vector<Slot> slots_;   // file k's head in slot k % window_
    size_t taken_ = 0;          // the reader has taken the files before this one
    size_t next_ = 0;           // the next file a helper starts on
    size_t end_ = SIZE_MAX;     // no heads come from this file on (the last, or a failure)
    int running_ = 0;           // helpers still at work
    int helpersWaiting_ = 0;
    bool readerWaiting_ = false;
    bool stop_ = false;
    std::vector<std::thread> helpers_;
};

} // namespace vl::platform
