#pragma once
// Counts how often files of a folder are replaced by a rename onto their
// name, as the stores write them (a new file, then a rename): so a test
// sees how many writes of a file an operation made, not only the last.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

class TFileReplacements {
 public:
  explicit TFileReplacements(const std::string& folder) : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(FFd, 0) << std::strerror(errno);
    // The moves away are watched too: identical events in a row are merged
    // into one, and the temporary files' own names keep them apart.
    if (FFd >= 0) {
      EXPECT_GE(::inotify_add_watch(FFd, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0) << std::strerror(errno);
    }
  }
  ~TFileReplacements() {
    if (FFd >= 0) ::close(FFd);
  }
  TFileReplacements(const TFileReplacements&) = delete;
  TFileReplacements& operator=(const TFileReplacements&) = delete;

  // The renames onto name since the last call (or the start).
  int Of(const std::string& name) {
    int count = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = FFd >= 0 ? ::read(FFd, buffer, sizeof buffer) : -1;
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_MOVED_TO) && event->len > 0 && name == event->name) ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count;
  }

 private:
  int FFd;
};
