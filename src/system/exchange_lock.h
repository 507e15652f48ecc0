#pragma once
#include <string>
#include <vector>

// A lock that several runs started in one working directory take in turn: the exchange with an
// external_bv command goes through "data.tmp" and "my_bv.txt" there, so one run's data, command
// and answer must not meet another's. Waiting runs wait as long as the holder needs.

// The name of the lock file in the working directory. It is created when missing and never
// removed: a run waiting on it must hold the same file as the run that lets it go.
extern const char* const kExchangeLockName;

// Before the output folder is touched: stops the run when the exchange could not be made, a
// working directory this process may not write, a lock file that is not a regular file (a
// folder, a symbolic link, a FIFO), or a data.tmp or my_bv.txt there that the run may not
// replace (a folder, another user's file in a folder with the sticky bit), which the first
// exchange would stop at.
void RefuseUnusableExchange();

// The owner (UserName) of the file `name` of the exchange in the working directory when the run
// may not replace or remove it as it stands: another user's file in a folder with the sticky
// bit. "" when nothing keeps it.
std::string ExchangeFileKeeper(const char* name);

// Takes the lock in the constructor (waiting for other runs) and gives it up in the destructor;
// a process that ends gives it up too. The working directory itself is locked where its file
// system allows it, and the lock file in it. Stops the run when the lock file cannot be opened
// or is not a regular file; where the file system offers no locks, warns once a run and goes on.
class CExchangeLock {
 public:
  CExchangeLock();
  ~CExchangeLock();
  CExchangeLock(const CExchangeLock&) = delete;
  CExchangeLock& operator=(const CExchangeLock&) = delete;

  // Stops the run (Abort, naming the lock) when the lock file locked here was removed or
  // replaced since: another run may then have exchanged at the same time. Called before the
  // answer is used.
  void Confirm() const;

  // The open descriptors that carry the lock, for a process that is to hold it with this one.
  std::vector<int> Descriptors() const;

 private:
  int fd_;
  int folderFd_;
  bool held_;  // fd_ holds the lock on the file the name stood for
};
