#pragma once
// Device nodes made in a test's own folder. A row about a device (a link to one, a seed file
// that is one, a full disk) aims at such a node, never at one of the system's: a fault in the
// code under test that writes, replaces or removes the file then hits the test's node, not the
// machine's /dev/null.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace orvak_test {

// The memory devices of Linux (major 1): what they read and write as /dev/null, /dev/zero and
// /dev/full do.
enum class Device { Null = 3, Zero = 5, Full = 7 };

// Why the entry `path` itself (a link is not followed) is not the character device `kind`;
// "" when it is.
inline std::string NotTheDevice(const std::string& path, Device kind) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (!S_ISCHR(st.st_mode)) return path + " is not a character device";
  const unsigned number = static_cast<unsigned>(kind);
  if (major(st.st_rdev) != 1 || minor(st.st_rdev) != number)
    return path + " is device " + std::to_string(major(st.st_rdev)) + "," +
           std::to_string(minor(st.st_rdev)) + ", not 1," + std::to_string(number);
  return "";
}

// Makes the character device `kind` at `path`, readable and writable by every user. Returns ""
// when it is there and can be opened, else why not: only the superuser may make one, and a
// folder on a file system mounted "nodev" holds one that cannot be opened (it is then removed).
// A node made that is not the device asked for fails the test, and is removed.
inline std::string MakeDeviceNode(const std::string& path, Device kind) {
  if (geteuid() != 0) return "only the superuser can make a device node in the test's folder";
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, static_cast<unsigned>(kind))) != 0)
    return "no device node can be made in the test's folder: " + std::string(std::strerror(errno));
  if (const std::string wrong = NotTheDevice(path, kind); !wrong.empty()) {
    ADD_FAILURE() << "mknod made another node than asked: " << wrong;
    unlink(path.c_str());
    return wrong;
  }
  const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const std::string why = std::strerror(errno);
    unlink(path.c_str());
    return "a device node in the test's folder cannot be opened (" + why +
           "; a file system mounted nodev?)";
  }
  fchmod(fd, 0666);
  close(fd);
  return "";
}

// Whether `path` itself (not what a link leads to) is a character device or a FIFO.
inline bool IsDeviceOrFifo(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// Makes at `path` a device node of `kind` where one can be made, else a FIFO: for rows that
// need only a file that is not a regular one, whatever it is. Returns 0, or -1 with errno set.
inline int MakeDeviceOrFifo(const std::string& path, Device kind) {
  if (MakeDeviceNode(path, kind).empty()) return 0;
  return mkfifo(path.c_str(), 0666);
}

}  // namespace orvak_test
