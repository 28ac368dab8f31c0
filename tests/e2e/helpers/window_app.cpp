// A small X program standing in for an application the launcher starts: it opens one window of
// the class it is given and keeps it until it is ended (or two minutes have passed). With
// --detach it hands the window to a child process and leaves at once, as programs that detach
// from their starter do. With --pid-file it writes the pid of the process that holds the window
// there once the window is mapped.
//
//   window_app <instance> <class> [--detach] [--pid-file <file>]

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <instance> <class> [--detach] [--pid-file <file>]\n", argv[0]);
    return 2;
  }
  bool detach = false;
  std::string pidFile;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--detach") == 0) detach = true;
    else if (std::strcmp(argv[i], "--pid-file") == 0 && i + 1 < argc) pidFile = argv[++i];
  }
  if (detach) {
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child > 0) _exit(0);
    setsid();
  }
  alarm(120);  // never outlives its case

  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 100, 100, 240, 120, 0,
                                            BlackPixel(display, screen), WhitePixel(display, screen));
  XClassHint hint;
  hint.res_name = argv[1];
  hint.res_class = argv[2];
  XSetClassHint(display, window, &hint);
  XStoreName(display, window, argv[2]);
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XMapWindow(display, window);
  XSync(display, False);

  if (!pidFile.empty()) {
    const std::string part = pidFile + ".part";
    if (FILE* f = std::fopen(part.c_str(), "w")) {
      std::fprintf(f, "%lu\n", pid);
      std::fclose(f);
      std::rename(part.c_str(), pidFile.c_str());
    }
  }
  XEvent event;
  for (;;) XNextEvent(display, &event);
}
