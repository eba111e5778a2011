// A few database connections shared by the request threads: one thread uses one at a time.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorbalix::hall {

template <typename Connection>
class ConnectionPool {
 public:
  using Factory = std::function<std::unique_ptr<Connection>()>;

  ConnectionPool(size_t size, Factory make) : make_(std::move(make)), free_(), left_(size) {}

  // Runs `use` with a connection of the pool, made when none is free and the pool is not full;
  // a connection whose use threw is dropped, since it may be broken, and made again later.
  template <typename Use>
  auto With(Use&& use) {
    std::unique_ptr<Connection> connection = Take();
    try {
      auto result = use(*connection);
      Give(std::move(connection));
      return result;
    } catch (...) {
      Drop();
      throw;
    }
  }

 private:
  std::unique_ptr<Connection> Take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !free_.empty() || left_ > 0; });
    if (!free_.empty()) {
      std::unique_ptr<Connection> connection = std::move(free_.back());
      free_.pop_back();
      return connection;
    }
    --left_;
    lock.unlock();
    try {
      return make_();
    } catch (...) {
      Drop();
      throw;
    }
  }

  void Give(std::unique_ptr<Connection> connection) {
    {
      const std::lock_guard lock(mutex_);
      free_.push_back(std::move(connection));
    }
    ready_.notify_one();
  }

  void Drop() {
    {
      const std::lock_guard lock(mutex_);
      ++left_;
    }
    ready_.notify_one();
  }

  Factory make_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Connection>> free_;
  size_t left_;  // connections that may still be made
};

}  // namespace vorbalix::hall
