/*
 * Replaces files whole, either at once or through one background thread, and reads them back.
 * WriteFileSoon stores the bytes in a FileWriter entry and queues the path; Run takes paths off
 * the queue and calls WriteNow without holding the lock. ReadWholeFile asks for waiting bytes
 * before it opens the file, and WriteFileAtomically first waits until the path has no entry. The
 * mutex mu_ guards the map, the queue and the flags.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace stkfile {

namespace {

bool WriteNow(const std::string& path, std::string_view bytes);

// One thread writes the files handed to WriteFileSoon, in the order they
// were handed. A path's newest bytes stay readable here until they are on
// disk, so a reader never finds an older file than the one last handed.
class FileWriter {
 public:
  static FileWriter& Get() {
    static FileWriter writer;
    return writer;
  }

  // Stopping still drains the queue: stop_ overrides a hold, and Run returns once the queue is
  // empty.
  ~FileWriter() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Hand(const std::string& path, std::string bytes) {
    {
      std::lock_guard lock(mu_);
      auto [it, added] = pending_.try_emplace(path);
      it->second.bytes = std::make_shared<const std::string>(std::move(bytes));
      ++it->second.generation;
      // A path is queued once; handing it again swaps the bytes and keeps its place.
      if (!it->second.queued) {
        it->second.queued = true;
        queue_.push_back(path);
      }
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
  }

  bool Pending(const std::string& path, std::string& out, size_t limit, bool& fits) {
    std::lock_guard lock(mu_);
    auto it = pending_.find(path);
    if (it == pending_.end()) return false;
    fits = it->second.bytes->size() <= limit;
    if (fits) out = *it->second.bytes;
    return true;
  }

  void Hold(bool held) {
    {
      std::lock_guard lock(mu_);
      held_ = held;
    }
    wake_.notify_all();
  }

  // A write of the path made now must not be undone by older bytes the
  // thread writes after it.
  void WaitFor(const std::string& path) {
    std::unique_lock lock(mu_);
    done_.wait(lock, [&] { return !pending_.count(path); });
  }

  bool Finish() {
    std::unique_lock lock(mu_);
    done_.wait(lock, [this] { return pending_.empty(); });
    const bool ok = !failed_;
    // Reading the failure clears it, so the next call reports later writes.
    failed_ = false;
    return ok;
  }

 private:
  struct Entry {
    std::shared_ptr<const std::string> bytes;
    unsigned long generation = 0;
    bool queued = false;
  };

  void Run() {
    std::unique_lock lock(mu_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || (!queue_.empty() && !held_); });
      if (queue_.empty()) return;  // stopping, and everything is written
      const std::string path = std::move(queue_.front());
      queue_.pop_front();
      Entry& entry = pending_[path];
      entry.queued = false;
      // Sharing the bytes keeps them alive while the lock is released and Hand may replace them.
      const auto bytes = entry.bytes;
      const unsigned long generation = entry.generation;
      lock.unlock();
      const bool ok = WriteNow(path, *bytes);
      lock.lock();
      if (!ok) failed_ = true;
      // Bytes handed while this write ran are queued again and stay.
      auto it = pending_.find(path);
      // If generation 1 was written while generation 2 was handed, the entry stays and its path is
      // already queued again.
      if (it != pending_.end() && it->second.generation == generation) pending_.erase(it);
      done_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable wake_, done_;
  std::unordered_map<std::string, Entry> pending_;
  std::deque<std::string> queue_;
  std::thread thread_;
  bool stop_ = false;
  bool held_ = false;
  bool failed_ = false;
};

bool WriteNow(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  // The temporary lies in the same folder because rename cannot cross file systems; the process
  // number keeps two processes apart.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than offered, so the loop continues from what was taken.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += size_t(n);
  }
  // The bytes must be on disk before the rename, or a power loss could leave the new name with
  // incomplete content.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  FileWriter::Get().WaitFor(path);
  return WriteNow(path, bytes);
}

void WriteFileSoon(const std::string& path, std::string bytes) { FileWriter::Get().Hand(path, std::move(bytes)); }

bool FinishFileWrites() { return FileWriter::Get().Finish(); }

void HoldFileWrites(bool held) { FileWriter::Get().Hold(held); }

bool ReadWholeFile(const std::string& path, std::string& out, size_t limit) {
  bool fits = true;
  if (FileWriter::Get().Pending(path, out, limit, fits)) return fits;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // Tested before appending, so out never grows beyond limit.
    if (out.size() + n > limit) {
      std::fclose(f);
      return false;
    }
    out.append(buf, n);
  }
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace stkfile
