#include "backend/server/group_commit.h"

namespace backend {

GroupCommitter::GroupCommitter(Store& store, std::function<void(uint64_t)> committed,
                               std::function<void(const std::string&)> failed)
    : store_(store), committed_(std::move(committed)), failed_(std::move(failed)),
      thread_([this] { loop(); }) {}

GroupCommitter::~GroupCommitter() { stop(); }

uint64_t GroupCommitter::submit(std::vector<StoredRecord> records) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pending_.empty()) {
    pending_ = std::move(records);
  } else {
    pending_.insert(pending_.end(), std::make_move_iterator(records.begin()),
                    std::make_move_iterator(records.end()));
  }
  ++submitted_;
  wake_.notify_one();
  return submitted_;
}

void GroupCommitter::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void GroupCommitter::loop() {
  std::vector<StoredRecord> batch;
  uint64_t written = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this, written] { return stopping_ || submitted_ != written; });
      if (submitted_ == written && stopping_) return;
      batch.swap(pending_);
      pending_.clear();
      written = submitted_;
    }
    if (broken_) continue;
    std::string error;
    if (!store_.write(batch, &error)) {
      broken_ = true;
      failed_(error);
      continue;
    }
    ++transactions_;
    batch.clear();
    committed_(written);
  }
}

}  // namespace backend
