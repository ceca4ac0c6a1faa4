// Group commit: changes submitted while the previous transaction is being written are
// written together in the next one, so one disk sync covers many orders. Each submission
// gets a number; the callback learns the highest number that is durable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/core/store.h"

namespace backend {

class GroupCommitter {
 public:
  // committed(n): every submission up to n is durable (called on the committer's thread).
  // failed(message): a write failed; nothing after it is ever reported durable.
  GroupCommitter(Store& store, std::function<void(uint64_t)> committed,
                 std::function<void(const std::string&)> failed);
  ~GroupCommitter();
  GroupCommitter(const GroupCommitter&) = delete;
  GroupCommitter& operator=(const GroupCommitter&) = delete;

  uint64_t submit(std::vector<StoredRecord> records);
  // Writes what is pending and ends the thread.
  void stop();
  uint64_t transactions() const { return transactions_.load(); }

 private:
  void loop();

  Store& store_;
  std::function<void(uint64_t)> committed_;
  std::function<void(const std::string&)> failed_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::vector<StoredRecord>> pending_;  // the submissions since the last write
  uint64_t submitted_ = 0;
  bool stopping_ = false;
  bool broken_ = false;
  std::atomic<uint64_t> transactions_{0};
  std::thread thread_;
};

}  // namespace backend
