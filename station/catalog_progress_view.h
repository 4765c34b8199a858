// The progress box shown while the goods catalog loads, as the catalog sees
// it (implemented in screens/).
#pragma once

#include <string_view>

class TCatalogProgressView {
 public:
  virtual ~TCatalogProgressView() = default;
  // Sets the caption (Windows-1251), an empty status text, the bar's maximum
  // and step and position 0, shows the box centred and paints it at once.
  virtual void Start(std::string_view caption1251, int maximum, int step) = 0;
  // Advances the bar by one step and paints it.
  virtual void StepIt() = 0;
  virtual void HideBox() = 0;
};

// Makes the progress box; set by the screens at start-up. Without it the
// catalog loads without a box.
using TCatalogProgressFactory = TCatalogProgressView* (*)();
extern TCatalogProgressFactory CatalogProgressFactory;
