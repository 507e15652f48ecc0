#pragma once
// Users named in messages.
#include <sys/types.h>

#include <string>

// The name of the user `uid` as the system knows it (its user database), or the number where
// it knows no name.
std::string UserName(uid_t uid);
