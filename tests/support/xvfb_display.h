// A virtual X display of its own for one test: an Xvfb server that picks a
// free display number itself (-displayfd), so tests run side by side, and
// xdotool run against it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class TXvfbDisplay {
 public:
  // Starts a server with one screen of width x height pixels.
  TXvfbDisplay(int width, int height);
  // Ends the server.
  ~TXvfbDisplay();
  TXvfbDisplay(const TXvfbDisplay&) = delete;
  TXvfbDisplay& operator=(const TXvfbDisplay&) = delete;

  // Whether Xvfb and xdotool are installed (tests skip without them).
  static bool Available();
  bool Started() const { return !display_.empty(); }
  // ":N"
  const std::string& Display() const { return display_; }

  // Runs xdotool with the arguments on this display; its exit code (-1 when
  // it could not run or did not end within ms), its output in output.
  int XDoTool(const std::vector<std::string>& arguments, std::string* output = nullptr, int ms = 10000) const;
  // The first window whose name matches the pattern (waits up to ms); 0 when none.
  unsigned long FindWindow(const std::string& namePattern, int ms = 10000) const;
  // The window's position and size as xdotool reports them; False when unknown.
  bool WindowGeometry(unsigned long window, int& x, int& y, int& width, int& height) const;
  // Moves the pointer to a screen point and clicks the left button there.
  bool Click(int x, int y) const;
  // Moves the pointer to a screen point (keys go to the window under it).
  bool PointAt(int x, int y) const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};
