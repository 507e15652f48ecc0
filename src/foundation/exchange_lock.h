#pragma once
// A lock that several runs started in one working directory take in turn: the exchange with an
// external_bv command goes through "data.tmp" and "my_bv.txt" there, so one run's data, command
// and answer must not meet another's. Waiting runs wait as long as the holder needs.

// The name of the lock file in the working directory. It is created when missing and never
// removed: a run waiting on it must hold the same file as the run that lets it go.
extern const char* const kExchangeLockName;

// Takes the lock in the constructor (waiting for other runs) and gives it up in the destructor;
// a process that ends gives it up too. Stops the run when the lock file cannot be opened or is
// not a regular file; where the file system offers no locks, warns once a run and goes on.
class CExchangeLock {
 public:
  CExchangeLock();
  ~CExchangeLock();
  CExchangeLock(const CExchangeLock&) = delete;
  CExchangeLock& operator=(const CExchangeLock&) = delete;

 private:
  int fd_;
};
