/*
 * Shows a modal on-screen keyboard and returns the typed text in the caller's buffer.
 * GetDataFromScrnKbd builds the dialog anew on each call from the settings that TsOpen last
 * stored, or the defaults before that. It doesn't ask whether the driver is open; that flag serves
 * TsCheck. Text is Unicode inside the dialog and Windows-1251 in the prompt and the result.
 */
#include "drivers/touch_screen/touch_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "drivers/driver_kit/driver_kit.h"
#include "platform/text.h"

POS_DECLARE_DRIVER(Ts);

namespace {

// Starts with digits and letters, on keys at least 56 pixels wide and high.
TTouchScreenSettings Defaults() {
  TTouchScreenSettings s{};
  s.Version = 1;
  s.Layout = 1;
  s.KeySize = 56;
  return s;
}

struct TTouchScreenState {
  TTouchScreenSettings Settings = Defaults();
  std::atomic<bool> Opened{false};
};

TTouchScreenState& State() {
  static TTouchScreenState state;
  return state;
}

// One string per row, one key per character. The row counts given to AddRows (4, 3 and 3) must
// match these arrays, which carry no length.
const char* const kDigitRows[] = {"789", "456", "123", "0.,"};
const char* const kRussianRows[] = {"ЙЦУКЕНГШЩЗХЪ", "ФЫВАПРОЛДЖЭ", "ЯЧСМИТЬБЮЁ"};
const char* const kLatinRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};

QPushButton* Key(const QString& caption, int size, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  // Keeps the focus in the text field when a key is clicked, so a real keyboard goes on working
  // beside the buttons. The parent owns the button.
  b->setFocusPolicy(Qt::NoFocus);
  b->setMinimumSize(size, size);
  return b;
}

void AddRows(QGridLayout* grid, int firstRow, int firstColumn, const char* const* rows, int count, int size,
             QWidget* parent, QLineEdit* edit) {
  for (int r = 0; r < count; ++r) {
    // Decoded before it is split, since a Cyrillic letter takes two bytes in UTF-8 but is one
    // QChar.
    const QString row = QString::fromUtf8(rows[r]);
    for (int c = 0; c < row.size(); ++c) {
      const QString ch = row.mid(c, 1);
      QPushButton* b = Key(ch, size, parent);
      // ch is captured by value because the click comes long after this loop has ended. insert
      // puts the character at the cursor, replaces a selection and keeps to the field's maximum
      // length.
      QObject::connect(b, &QPushButton::clicked, edit, [edit, ch] { edit->insert(ch); });
      grid->addWidget(b, firstRow + r, firstColumn + c);
    }
  }
}

}  // namespace

extern "C" const char* GetDataFromScrnKbd(void* owner, char* buffer, int32_t maxLength, int32_t masked,
                                          const char* prompt) {
  if (!buffer) return nullptr;
  // Emptied before anything can end the call early, so a cancelled dialog gives an empty text. The
  // caller can't tell this from an accepted empty one.
  buffer[0] = 0;
  if (!WidgetsAvailable() || maxLength <= 0) return buffer;
  // The buffer needs one byte more than this limit, for the closing NUL.
  const int limit = std::min<int32_t>(maxLength, POS_SCREEN_KEYBOARD_MAX);
  const TTouchScreenSettings s = State().Settings;
  // Brings a stored size into the range of the setup dialog: 0 becomes 32 and 500 becomes 120.
  const int size = static_cast<int>(std::clamp<std::uint32_t>(s.KeySize, 32, 120));

  // Lives on the stack, and the widgets and layouts below are its children, so they go with it on
  // return.
  QDialog dialog(static_cast<QWidget*>(owner));
  dialog.setObjectName("ScreenKeyboard");
  dialog.setWindowTitle(QString::fromUtf8("Клавиатура"));
  auto* box = new QVBoxLayout(&dialog);
  auto* label = new QLabel(QString::fromStdString(Cp1251ToUtf8(prompt ? GetField(prompt, 255) : std::string())), &dialog);
  label->setObjectName("prompt");
  box->addWidget(label);
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName("text");
  edit->setMaxLength(limit);
  // Only the low byte of masked counts: 1 hides the text, 0x100 doesn't.
  edit->setEchoMode((masked & 0xFF) ? QLineEdit::Password : QLineEdit::Normal);
  box->addWidget(edit);

  auto* grid = new QGridLayout;
  box->addLayout(grid);
  AddRows(grid, 0, 0, kDigitRows, 4, size, &dialog, edit);
  if (s.Layout == 1) {
    // The digits fill columns 0 to 2, so starting at column 4 leaves a gap. The Latin rows start
    // at row 3, right below the three Russian ones.
    AddRows(grid, 0, 4, kRussianRows, 3, size, &dialog, edit);
    AddRows(grid, 3, 4, kLatinRows, 3, size, &dialog, edit);
  }
  auto* controls = new QGridLayout;
  box->addLayout(controls);
  QPushButton* back = Key(QString::fromUtf8("←"), size, &dialog);
  QObject::connect(back, &QPushButton::clicked, edit, [edit] { edit->backspace(); });
  QPushButton* clear = Key("C", size, &dialog);
  QObject::connect(clear, &QPushButton::clicked, edit, &QLineEdit::clear);
  QPushButton* space = Key(QString::fromUtf8("Пробел"), size, &dialog);
  QObject::connect(space, &QPushButton::clicked, edit, [edit] { edit->insert(" "); });
  QPushButton* ok = Key("OK", size, &dialog);
  ok->setObjectName("ok");
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QPushButton* cancel = Key(QString::fromUtf8("Отмена"), size, &dialog);
  cancel->setObjectName("cancel");
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  // Enter on a real keyboard does the same as the OK key.
  QObject::connect(edit, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
  int column = 0;
  for (QPushButton* b : {back, clear, space, ok, cancel}) controls->addWidget(b, 0, column++);

  // exec blocks here and runs its own event loop until the dialog is accepted or rejected.
  if (dialog.exec() == QDialog::Accepted) {
    const std::string typed = Utf8ToCp1251(edit->text().toStdString());
    // The field limits characters, the buffer limits bytes, so the converted text is measured
    // again before the copy.
    const std::size_t n = std::min<std::size_t>(typed.size(), static_cast<std::size_t>(limit));
    std::memcpy(buffer, typed.data(), n);
    buffer[n] = 0;
  }
  return buffer;
}

// Succeeds even with unusable settings and then keeps the earlier ones.
uint32_t TsOpen(const void* settings) {
  TTouchScreenSettings s;
  if (TakeSettings(s, settings, sizeof s) && s.Version == 1) State().Settings = s;
  State().Opened = true;
  return 1;
}

void TsClose(void) { State().Opened = false; }

uint32_t TsCheck(void) { return State().Opened ? 1 : 0; }

int32_t TsGetInfo(TDeviceInfo* info, int32_t size) {
  return FillDeviceInfo(info, size, POS_TOUCH_SCREEN_NAME, {}, sizeof(TTouchScreenSettings));
}

uint32_t TsExecute(int32_t /*command*/, const void* /*data*/, int32_t /*size*/) { return 0; }

void TsSetCallback(TDeviceCallback /*callback*/) {}

uint32_t TsGetDefaultSettings(void* settings, int32_t size) { return GiveSettings(Defaults(), settings, size); }

// Edits a copy of the block and returns 0 unless the dialog is accepted with a change.
uint32_t TsSetup(void* settings, int32_t size) {
  TTouchScreenSettings s;
  if (!TakeSettings(s, settings, size)) return 0;
  if (s.Version != 1) s = Defaults();
  const TTouchScreenSettings before = s;
  QComboBox* layout = nullptr;
  QSpinBox* keySize = nullptr;
  const bool accepted = RunSetupDialog(
      "Сенсорный экран",
      [&](QFormLayout* form, QWidget* parent) {
        layout = new QComboBox(parent);
        layout->setObjectName("layout");
        layout->addItem("Только цифры", 0);
        layout->addItem("Цифры и буквы", 1);
        // A layout value other than 0 shows as digits and letters.
        layout->setCurrentIndex(s.Layout == 0 ? 0 : 1);
        form->addRow("Клавиатура", layout);
        keySize = new QSpinBox(parent);
        keySize->setObjectName("keySize");
        keySize->setRange(32, 120);
        // Clamped like the keys themselves, so accepting a block with size 0 stores 32, which
        // counts as a change.
        keySize->setValue(static_cast<int>(std::clamp<std::uint32_t>(s.KeySize, 32, 120)));
        form->addRow("Размер клавиши", keySize);
      },
      [&] {
        // Takes the number attached to the entry, not its position, so the entries may be
        // reordered without changing what is stored.
        s.Layout = layout->currentData().toUInt();
        s.KeySize = static_cast<std::uint32_t>(keySize->value());
      });
  if (!accepted || std::memcmp(&s, &before, sizeof s) == 0) return 0;
  return GiveSettings(s, settings, size);
}

void TsSetScreenKeyboard(TScreenKeyboardProc /*proc*/) {}

// The nine exports under their digit names.
extern "C" {
POS_EXPORT_DRIVER(Ts);
}
