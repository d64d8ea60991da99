// Processes racing on one folder: each child is made ready on its own, then
// all are released at the same moment, and the parent waits for every one.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace plodix {

// Forks `processes` children; child p runs ready(p), waits for the others to
// be forked, then exits with body(p). The exit status of each child, -1 for
// one that did not exit by itself (or could not be made).
inline std::vector<int> RunTogether(int processes, const std::function<void(int)>& ready,
                                    const std::function<int(int)>& body) {
  std::vector<int> statuses(static_cast<std::size_t>(processes), -1);
  int start[2];
  if (::pipe(start) != 0) return statuses;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      if (ready) ready(p);
      char go;
      while (::read(start[0], &go, 1) > 0) {
      }
      ::_exit(body(p));
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);  // all of them go at once
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    if (children[i] > 0 && ::waitpid(children[i], &status, 0) == children[i] && WIFEXITED(status)) {
      statuses[i] = WEXITSTATUS(status);
    }
  }
  return statuses;
}

}  // namespace plodix
