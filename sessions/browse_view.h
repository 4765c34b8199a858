// What the session and check viewer writes on the senior cashier's menu:
// its grid, its prompt band and the three selection labels. The menu form
// implements the view and sets BrowseView while it lives; tests use a fake.
//
// The grid has a heading row above its data rows; rows are counted here as
// data rows from 0, so the heading row is the form's business alone.
// Texts are Windows-1251; the form converts them for display.
#pragma once

#include <string>

// The caption and value label of each level: desk ("касса", Label22 and
// Label23), session ("смена", Label24 and Label25), check ("чек №", Label26
// and Label27).
enum class TSelectionLabel { Desk, Session, Check };

class TBrowseView {
 public:
  virtual ~TBrowseView() = default;

  // No rows, no columns, nothing selected.
  virtual void ClearGrid() = 0;
  // count columns with an empty heading row and no data rows.
  virtual void SetColumnCount(int count) = 0;
  // The heading text of a column and its width in pixels; width 0 is the
  // width of the text in the grid's font.
  virtual void SetColumn(int column, const std::string& header, int width) = 0;
  // The number of data rows below the heading row.
  virtual void SetDataRowCount(int count) = 0;
  virtual int DataRowCount() const = 0;
  virtual void SetCell(int column, int row, const std::string& text) = 0;
  virtual std::string Cell(int column, int row) const = 0;
  // Whether the heading row is fixed (it is once there are data rows).
  virtual void SetHeadingFixed(bool fixed) = 0;
  // Selects a data row; -1 selects none.
  virtual void SelectRow(int row) = 0;
  // The selected data row; -1 when none is, or the heading row is.
  virtual int SelectedRow() const = 0;

  // The prompt band (Panel2).
  virtual void SetPrompt(const std::string& text) = 0;
  // A level's labels: the caption shown or hidden, the value's text.
  virtual void SetSelectionLabel(TSelectionLabel label, bool captionVisible, const std::string& value) = 0;
};

// The senior cashier's menu; null while there is none.
extern TBrowseView* BrowseView;
