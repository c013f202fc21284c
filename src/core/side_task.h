// Start-up work that can run beside the caller: a second thread where one can be started,
// else the work runs at once. Either way it has finished when join() returns.
#pragma once

#include <functional>
#include <system_error>
#include <thread>

namespace kavri {

class SideTask {
 public:
  explicit SideTask(const std::function<void()>& work) {
    try {
      thread_ = std::thread(work);
    } catch (const std::system_error&) {
      work();
    }
  }
  ~SideTask() { join(); }
  SideTask(const SideTask&) = delete;
  SideTask& operator=(const SideTask&) = delete;

  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace kavri
