#pragma once
// Failures that end the run where Abort cannot: on a worker thread, or while workers still run.
// They are thrown to the main thread, which stops the run with their message once every worker
// has ended (src/app/main.cpp). Neither allocates, so they can be raised when memory is short.
#include <exception>
#include <new>

// An allocation that failed where the run gives a message of its own instead of naming the
// stage it was in.
class CAllocFailed : public std::bad_alloc {
 public:
  // `message` is a literal: the whole text of the stop, with its newline.
  explicit CAllocFailed(const char* message) : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;
};

// A pool whose worker threads could not all be started; the ones that were are ended.
class CThreadStartFailed : public std::exception {
 public:
  CThreadStartFailed(int threads, const char* reason);
  int Threads() const { return threads_; }
  const char* Reason() const { return reason_; }
  const char* what() const noexcept override { return reason_; }

 private:
  int threads_;
  char reason_[160];
};
