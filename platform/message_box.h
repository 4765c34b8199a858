// The platform's modal message boxes. Tests install a sink that records every
// text and answers at once, so no test ever blocks on a dialog.
#pragma once

#include <functional>
#include <string>
#include <string_view>

enum class TMessageIcon { None, Information, Warning, Error, Question };

struct TMessageRequest {
  std::string Text;     // Windows-1251
  std::string Caption;  // Windows-1251, may be empty
  TMessageIcon Icon = TMessageIcon::None;
  bool YesNo = false;   // a Yes/No question rather than an OK box
};

// Returns the answer of a Yes/No question (True = Yes); ignored for OK boxes.
using TMessageSink = std::function<bool(const TMessageRequest&)>;

// Installs a sink in place of the real dialogs; an empty function removes it.
void SetMessageSink(TMessageSink sink);

// The boxes show their text as plain text. While one is shown, key presses
// reach it rather than the keyboard drivers' hooks.
// A modal box with an OK button; returns when it is closed.
void ShowMessageBox(std::string_view text1251, std::string_view caption1251 = {},
                    TMessageIcon icon = TMessageIcon::None);
// A modal Yes/No question; True for Yes.
bool AskYesNo(std::string_view text1251, std::string_view caption1251 = {});
