#pragma once
// Whether a folder lies in a version-controlled work tree: it, or a folder above it up to the
// drive root, holds ".git" (a folder, or the file a submodule or a linked work tree has),
// ".hg", ".svn" or ".bzr". Files there belong to a project even when they are named like
// waste (a tracked "setup.tmp", a test fixture "upload.tmp").
//
// The answer of every folder looked at is kept, and a folder below one already known to be in a
// work tree takes that answer without looking at the disk, so a batch of files looks the
// markers up once per folder, not once per file. What the walk saw of a folder needs neither
// the disk nor a place in memory.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vl::report {

class WorkTreeMarkers {
public:
    // `folder` is Windows-style and ends in "\". `openFolder`: that folder already open (the
    // report's found files), so its markers are looked up relative to it; -1 opens it by path.
    // `seen`: what the walk saw of the markers in the folder and in the folders above it,
    // nearest first (PathStore::HoldsWorkTreeMarker); a folder it has an answer for is not
    // looked at again.
    bool InWorkTree(std::string_view folder, int openFolder = -1, std::span<const std::optional<bool>> seen = {});
    // Forgets every answer (a new batch looks again).
    void Clear() { known_.clear(); }
    // How many folders were looked at on the disk since the last Clear.
    size_t FoldersLookedAt() const { return lookedAt_; }

private:
    // The answer for `folder` from what is kept, the walk's view, or the disk; then kept.
    bool Remembered(std::string_view folder, int openFolder, std::span<const std::optional<bool>> seen);
    bool HoldsMarker(std::string_view folder, int openFolder);

    std::unordered_map<std::string, bool> known_;   // upper-cased folder -> in a work tree
    size_t lookedAt_ = 0;
};

} // namespace vl::report
