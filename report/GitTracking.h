#pragma once
// What git says of a folder of its work tree, asked through libgit2 so that the index, the
// ignore rules and linked work trees and submodules count exactly as git counts them.
// Repositories stay open, and answers are kept, until Clear: a report's build output folders
// share a handful of repositories.

#include <map>
#include <memory>
#include <string>

namespace vl::report {

enum class GitState {
    NotGit,      // no git repository with a work tree holds the folder, or it could not be read
    Tracked,     // git tracks a file in the folder or below it
    Ignored,     // it tracks none, and its ignore rules name the folder
    Untracked,   // it tracks none, and no rule names the folder
};

class GitTracking {
public:
    GitTracking();
    ~GitTracking();
    GitTracking(const GitTracking&) = delete;
    GitTracking& operator=(const GitTracking&) = delete;

    // `hostFolder`: a folder on the host.
    GitState StateOf(const std::string& hostFolder);
    void Clear();

private:
    struct Repository;
    Repository* RepositoryOf(const std::string& hostFolder);

    std::map<std::string, std::unique_ptr<Repository>> repositories_;   // by work tree, ending in "/"
    std::map<std::string, GitState> known_;                             // by resolved folder
};

} // namespace vl::report
