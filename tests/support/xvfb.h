// A virtual X server of a test's own, and the close request a window manager
// sends when a window's close box is clicked. Xlib is loaded at run time so
// the tests need no X11 link.
#pragma once

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

namespace plodix::testsupport {

// Starts `Xvfb :n -screen 0 <screen>` on the first free display number from
// `first` on. Fills *pid and *display (":n") and answers true when a server
// is up and still running (one that lost its display number to another
// server has exited).
inline bool StartXvfb(int first, const char* screen, pid_t* pid, std::string* display) {
  namespace fs = std::filesystem;
  for (int n = first; n < first + 100; ++n) {
    const std::string num = std::to_string(n);
    if (fs::exists("/tmp/.X11-unix/X" + num) || fs::exists("/tmp/.X" + num + "-lock")) continue;
    const std::string name = ":" + num;
    const pid_t child = fork();
    if (child == 0) {
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    if (child < 0) return false;
    bool exited = false;
    for (int i = 0; i < 100 && !exited; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      exited = waitpid(child, nullptr, WNOHANG) == child;
      if (!exited && fs::exists("/tmp/.X11-unix/X" + num)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (waitpid(child, nullptr, WNOHANG) == child) break;
        *pid = child;
        *display = name;
        return true;
      }
    }
    if (!exited) {
      kill(child, SIGTERM);
      waitpid(child, nullptr, 0);
    }
  }
  return false;
}

inline void StopXvfb(pid_t* pid) {
  if (*pid > 0) {
    kill(*pid, SIGTERM);
    waitpid(*pid, nullptr, 0);
  }
  *pid = -1;
}

// WM_PROTOCOLS / WM_DELETE_WINDOW to a window of the display: what a window
// manager sends when the close box is clicked. Xvfb runs no window manager,
// so the tests send it themselves. False when Xlib or the display is missing.
inline bool SendCloseRequest(const std::string& displayName, unsigned long window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  if (!x11) return false;
  auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
  auto send =
      reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  auto close = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  Display* display = (open && atom && send && flush && close) ? open(displayName.c_str()) : nullptr;
  if (display) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    send(display, window, False, NoEventMask, &event);
    flush(display);
    close(display);
  }
  dlclose(x11);
  return display != nullptr;
}

}  // namespace plodix::testsupport
