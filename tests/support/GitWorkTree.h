#pragma once
// Real git work trees for tests, made through libgit2 as git itself would leave them: the
// repository, the files written, and an index holding the ones named as tracked.

#include <filesystem>
#include <string>
#include <vector>

namespace vl::test {

// Makes `folder` a git work tree whose index tracks `tracked` (paths below it, "/"-separated,
// written when missing), whatever its ignore rules say, as "git add -f" tracks them. False when
// libgit2 refused.
bool MakeGitWorkTree(const std::filesystem::path& folder, const std::vector<std::string>& tracked = {});

} // namespace vl::test
