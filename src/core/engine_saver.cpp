/*
 * Passes the newest save through the single slot pending_ to a worker loop, with mutex_ guarding
 * the slot and the state flags. submit fills the slot and wakes run, which moves the save out and
 * calls write_ with the lock released, so a save submitted during a write waits in the slot for
 * the next turn. flush waits on idle_ until the slot is empty and no write is running. The
 * destructor sets stop_ and joins, so it lasts as long as a write in progress.
 */
#include "core/engine_saver.h"

#include <utility>

namespace kavri {

SaveWriter::SaveWriter(WriteFn write, LogFn log, std::chrono::milliseconds retryDelay)
    : write_(std::move(write)),
      log_(std::move(log)),
      retryDelay_(retryDelay),
      thread_([this] { run(); }) {}

SaveWriter::~SaveWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SaveWriter::submit(UserDataSave save) {
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(save);
  }
  wake_.notify_all();
}

bool SaveWriter::flush(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  idle_.wait_for(lock, timeout, [this] { return !pending_ && !busy_; });
  return !pending_ && !busy_ && !failed_;
}

bool SaveWriter::takeUserFileWritten() {
  std::lock_guard lock(mutex_);
  return std::exchange(userWritten_, false);
}

int SaveWriter::failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

void SaveWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || pending_; });
    if (!pending_) return;  // stopped with nothing left to write
    UserDataSave save = std::move(*pending_);
    pending_.reset();
    busy_ = true;
    lock.unlock();
    const bool ok = write_(save);
    lock.lock();
    busy_ = false;
    failed_ = !ok;
    if (ok) {
      userWritten_ = userWritten_ || save.writeUser;
    } else {
      ++failures_;
      // log_ runs with mutex_ held, so it must not call back into this object.
      if (log_) log_("save failed: " + save.userPath);
      // A closing process gets one try after the stop, not a wait for the file.
      if (stop_) pending_.reset();
      if (stop_) break;
      if (!pending_) pending_ = std::move(save);  // tried again unless a newer one came
      wake_.wait_for(lock, retryDelay_, [this] { return stop_; });
    }
    if (!pending_) idle_.notify_all();
  }
  idle_.notify_all();
}

}  // namespace kavri
