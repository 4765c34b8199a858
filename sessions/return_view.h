// What the return and annulment document writes on the return window: its
// number and total labels and its list. The window implements the view and
// sets ReturnView while it lives; without one every call is dropped. Texts
// are Windows-1251; the window converts them for display. Main thread only.
#pragma once

#include <cstdint>
#include <string>

enum class TReturnLabel {
  Label2,  // document number
  Label4,  // document total
};

class TReturnView {
 public:
  virtual ~TReturnView() = default;
  virtual void SetLabelText(TReturnLabel label, const std::string& text) = 0;
  // The list (ListBox1). index from 0; inserting at LineCount() appends.
  virtual std::int32_t LineCount() const = 0;
  virtual void InsertLine(std::int32_t index, const std::string& text) = 0;
  virtual void SetLine(std::int32_t index, const std::string& text) = 0;
  virtual void DeleteLine(std::int32_t index) = 0;
  virtual void ClearSelection() = 0;
  // Repaints the list at once rather than at the next idle moment.
  virtual void RepaintNow() = 0;
};

// The return window; null while there is none.
extern TReturnView* ReturnView;
