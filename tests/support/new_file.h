#pragma once
// Files a test makes through one descriptor and never through a link found at their name: a
// row that names an entry a link already holds, or another user who swaps the entry in a folder
// opened to all, cannot turn the write, the change of owner or the change of mode onto a file
// outside the test's folder.
#include <sys/types.h>

#include <string>

namespace orvak_test {

// Makes `path`, which must not be there yet (not even as a link), holding `content`; gives it
// to `uid`:`gid` unless they are -1, then the mode `mode` (last, so that a set-user-ID bit
// outlives the change of owner). Returns "" or why it could not; a file half made is removed.
std::string MakeNewFile(const std::string& path, const std::string& content, mode_t mode,
                        uid_t uid = static_cast<uid_t>(-1), gid_t gid = static_cast<gid_t>(-1));

// Puts under the name `path` a new file holding `content` with mode `mode`, in place of any
// entry there: a link is replaced, never followed. The file is made beside it, then renamed.
std::string ReplaceWithNewFile(const std::string& path, const std::string& content, mode_t mode);

}  // namespace orvak_test
