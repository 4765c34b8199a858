// The check tape's line list as the tape display writes it: one text line
// per list line (Windows-1251; the screen converts them for display), a top
// line and one selected line or none. The cashier screen implements it and
// sets TapeListView while it lives; tests use a fake.
//
// Lines are written one at a time and never rebuilt. An index outside the
// list is ignored by the screen.
#pragma once

#include <string>

class TTapeListView {
 public:
  virtual ~TTapeListView() = default;
  virtual int LineCount() const = 0;
  // Inserts a line before index; index LineCount() appends.
  virtual void InsertLine(int index, const std::string& text) = 0;
  virtual void AppendLine(const std::string& text) = 0;
  virtual void SetLine(int index, const std::string& text) = 0;
  virtual void DeleteLine(int index) = 0;
  virtual void ClearLines() = 0;
  // How many whole lines the list shows at once.
  virtual int ShownLines() const = 0;
  // The first line shown; setting it scrolls as far as the list allows.
  virtual int TopLine() const = 0;
  virtual void SetTopLine(int index) = 0;
  // The selected line, -1 for none; setting -1 clears the selection.
  virtual int Selection() const = 0;
  virtual void SetSelection(int index) = 0;
  // Repaints the list now, without running the event loop.
  virtual void RepaintNow() = 0;
};

// The cashier screen's tape; null while there is none.
extern TTapeListView* TapeListView;
