/*
 * Runs one background thread that takes every submission queued since its last write, merges them
 * into one batch, writes it with a single store call and then reports the highest submission
 * number that batch covers. submit and stop run on callers' threads and share pending_, submitted_
 * and stopping_ with the thread under mutex_. broken_ is used only by the thread. After one failed
 * write, no later write is tried and committed is never called again.
 */
#include "backend/server/group_commit.h"

#include <unordered_map>

namespace backend {

namespace {

// Mixes the kind into the key's hash; a match is still decided by comparing the whole pair.
struct KeyHash {
  std::size_t operator()(const std::pair<int, std::string_view>& k) const {
    return std::hash<std::string_view>()(k.second) * 31 + static_cast<std::size_t>(k.first);
  }
};

// The submissions as one transaction's records; a record changed several times is
// written once, as it was last.
std::vector<StoredRecord> merge(std::vector<std::vector<StoredRecord>>& submissions) {
  std::size_t total = 0;
  for (const auto& s : submissions) total += s.size();
  std::unordered_map<std::pair<int, std::string_view>, StoredRecord*, KeyHash> last;
  last.reserve(total);
  for (auto& s : submissions) {
    // Later submissions overwrite earlier entries, so each value ends up pointing at the last
    // record for its kind and key.
    for (StoredRecord& r : s) last[{static_cast<int>(r.kind), r.key}] = &r;
  }
  std::vector<StoredRecord> batch;
  batch.reserve(last.size());
  for (auto& s : submissions) {
    for (StoredRecord& r : s) {
      // Only the last occurrence of each kind and key survives, at the position where it occurs;
      // for example, records A, B, A' give the batch B, A'.
      if (last[{static_cast<int>(r.kind), r.key}] == &r) batch.push_back(std::move(r));
    }
  }
  return batch;
}

}  // namespace

GroupCommitter::GroupCommitter(Store& store, std::function<void(uint64_t)> committed,
                               std::function<void(const std::string&)> failed)
    : store_(store), committed_(std::move(committed)), failed_(std::move(failed)),
      thread_([this] { loop(); }) {}

GroupCommitter::~GroupCommitter() { stop(); }

uint64_t GroupCommitter::submit(std::vector<StoredRecord> records) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(std::move(records));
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
  std::vector<std::vector<StoredRecord>> submissions;
  uint64_t written = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // written is captured by value; the thread wakes when new submissions arrive or stop is
      // requested.
      wake_.wait(lock, [this, written] { return stopping_ || submitted_ != written; });
      // The thread ends only once every submission has been taken, so stop still writes what was
      // pending.
      if (submitted_ == written && stopping_) return;
      submissions.swap(pending_);
      pending_.clear();
      written = submitted_;
    }
    // After a failure, submissions are still taken from pending_ but are neither written nor
    // reported.
    if (broken_) continue;
    const std::vector<StoredRecord> batch = merge(submissions);
    submissions.clear();
    std::string error;
    if (!store_.write(batch, &error)) {
      broken_ = true;
      failed_(error);
      continue;
    }
    ++transactions_;
    committed_(written);
  }
}

}  // namespace backend
