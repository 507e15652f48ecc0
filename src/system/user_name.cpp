// Users named in messages.
#include "system/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

std::string UserName(uid_t uid) {
  const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  struct passwd entry;
  struct passwd* found = nullptr;
  int err;
  // A database entry longer than the hint asks for a larger buffer.
  while ((err = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (err == 0 && found && found->pw_name && found->pw_name[0] != '\0') return found->pw_name;
  return std::to_string(static_cast<unsigned long>(uid));
}
