/*
 * Creates a git repository in the folder through libgit2, writes each missing tracked file, adds
 * every path to the index and writes the index once. The first failing call skips the rest and
 * makes the result false.
 */
#include "support/GitWorkTree.h"

#include <fstream>

#include <git2.h>

namespace vl::test {

bool MakeGitWorkTree(const std::filesystem::path& folder, const std::vector<std::string>& tracked)
{
    git_libgit2_init();
    git_repository* repo = nullptr;
    bool ok = git_repository_init(&repo, folder.c_str(), 0) == 0;
    git_index* index = nullptr;
    ok = ok && git_repository_index(&index, repo) == 0;
    for (const std::string& path : tracked) {
        if (!ok) break;
        const std::filesystem::path file = folder / path;
        if (!std::filesystem::exists(file)) {
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << "tracked " << path << "\n";
        }
        ok = git_index_add_bypath(index, path.c_str()) == 0;
    }
    ok = ok && git_index_write(index) == 0;
    // Both handles are freed on every path, and the library's init is paired with its shutdown.
    if (index) git_index_free(index);
    if (repo) git_repository_free(repo);
    git_libgit2_shutdown();
    return ok;
}

} // namespace vl::test
