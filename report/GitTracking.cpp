/*
 * Tells whether git tracks, ignores or lacks a folder through libgit2, keeping open repositories
 * by resolved work tree and answers by resolved folder. StateOf resolves the path, gets its
 * repository from RepositoryOf, then looks for index entries under the folder's relative path and
 * falls back to the ignore rules. The constructor initialises libgit2 and the destructor shuts it
 * down after Clear has freed every repository.
 */
#include "report/GitTracking.h"

#include <climits>
#include <cstdlib>

#include <git2.h>

namespace vl::report {

namespace {

std::string Resolved(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath resolves symbolic links and "." or ".." parts; a missing folder gives an empty
    // string.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

struct GitTracking::Repository {
    git_repository* repo = nullptr;
    git_index* index = nullptr;
    std::string workTree;   // resolved, ending in "/"

    ~Repository()
    {
        // The index is freed before the repository it came from.
        if (index) git_index_free(index);
        if (repo) git_repository_free(repo);
    }
};

GitTracking::GitTracking()
{
    // libgit2 counts init and shutdown calls, so several objects can exist at once.
    git_libgit2_init();
}

GitTracking::~GitTracking()
{
    // Repositories are freed while the library is still initialised.
    Clear();
    git_libgit2_shutdown();
}

void GitTracking::Clear()
{
    repositories_.clear();
    known_.clear();
}

GitTracking::Repository* GitTracking::RepositoryOf(const std::string& folder)
{
    // The repository is found from the folder upwards, as git finds it ("gitdir:" files included).
    git_repository* repo = nullptr;
    if (git_repository_open_ext(&repo, folder.c_str(), 0, nullptr) != 0) return nullptr;
    const char* workdir = git_repository_workdir(repo);
    // A bare repository has no work tree, so it counts as none.
    std::string workTree = workdir ? Resolved(workdir) : std::string();
    if (workTree.empty()) {
        git_repository_free(repo);
        return nullptr;
    }
    if (!workTree.ends_with('/')) workTree += '/';
    // Another folder of the same work tree opens the repository again; that second handle is freed
    // and the cached one is returned.
    auto [it, added] = repositories_.try_emplace(workTree);
    if (!added) {
        git_repository_free(repo);
        return it->second.get();
    }
    auto entry = std::make_unique<Repository>();
    entry->repo = repo;
    entry->workTree = workTree;
    // Without an index the repository stays cached, but StateOf answers NotGit for it.
    if (git_repository_index(&entry->index, repo) != 0) entry->index = nullptr;
    it->second = std::move(entry);
    return it->second.get();
}

GitState GitTracking::StateOf(const std::string& hostFolder)
{
    const std::string folder = Resolved(hostFolder);
    if (folder.empty()) return GitState::NotGit;
    if (const auto it = known_.find(folder); it != known_.end()) return it->second;
    GitState state = GitState::NotGit;
    Repository* repo = RepositoryOf(folder);
    // The trailing "/" makes the prefix test compare whole path segments. The work tree's own root
    // equals workTree in length and stays NotGit.
    const std::string inside = folder + "/";
    if (repo && repo->index && inside.starts_with(repo->workTree) && inside.size() > repo->workTree.size()) {
        // Index entries are "/"-separated paths relative to the work tree, so every file below
        // the folder starts with its relative path and a "/".
        const std::string relative = inside.substr(repo->workTree.size());
        size_t position = 0;
        // The prefix "src/lib/" matches "src/lib/a.c" but not "src/library/a.c".
        if (git_index_find_prefix(&position, repo->index, relative.c_str()) == 0) {
            state = GitState::Tracked;
        } else {
            int ignored = 0;
            // An error from the ignore check gives Untracked.
            state = git_ignore_path_is_ignored(&ignored, repo->repo, relative.c_str()) == 0 && ignored
                        ? GitState::Ignored
                        : GitState::Untracked;
        }
    }
    // Every answer is cached, NotGit included, until Clear.
    known_.emplace(folder, state);
    return state;
}

} // namespace vl::report
