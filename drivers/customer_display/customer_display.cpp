/*
 * Writes one text line per accepted command to a file or device that stays open between calls.
 * CdOpen settles the settings and the descriptor, CdExecute formats the line and appends it, and
 * CdClose drops the descriptor. These and CdCheck share one state under one mutex, while CdSetup
 * works only on the caller's block, so changed settings reach the display at the next CdOpen.
 */
#include "drivers/customer_display/customer_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFormLayout>
#include <QLineEdit>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "drivers/driver_kit/driver_kit.h"
#include "platform/currency.h"
#include "platform/pos_driver.h"
#include "platform/text.h"
#include "sessions/sale_records.h"

POS_DECLARE_DRIVER(Cd);

namespace {

TCustomerDisplaySettings Defaults() {
  TCustomerDisplaySettings s{};
  s.Version = 1;
  PutField(s.OutputPath, "customer_display.txt");
  PutField(s.TotalCaption, Cp("ИТОГО:"));
  return s;
}

struct TDisplayState {
  std::mutex Lock;
  TCustomerDisplaySettings Settings = Defaults();
  int Fd = -1;
};

TDisplayState& State() {
  static TDisplayState state;
  return state;
}

void CloseFile(TDisplayState& st) {
  if (st.Fd >= 0) close(st.Fd);
  // The -1 marks the display closed for CdCheck and CdExecute, and keeps a second call from
  // closing a number the system has since given to another file.
  st.Fd = -1;
}

}  // namespace

uint32_t CdOpen(const void* settings) {
  TDisplayState& st = State();
  std::lock_guard<std::mutex> g(st.Lock);
  CloseFile(st);
  TCustomerDisplaySettings s;
  // A block that is not taken or has another version leaves the settings already held, which are
  // the defaults at first, and opening goes on with them.
  if (TakeSettings(s, settings, sizeof s) && s.Version == 1) st.Settings = s;
  const std::string path = BesideDriver(GetField(st.Settings.OutputPath));
  if (path.empty()) return 0;
  // O_APPEND adds to earlier output instead of overwriting it, and O_NOCTTY keeps a terminal
  // device from becoming the process's controlling terminal.
  st.Fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
  return st.Fd >= 0 ? 1 : 0;
}

void CdClose(void) {
  std::lock_guard<std::mutex> g(State().Lock);
  CloseFile(State());
}

uint32_t CdCheck(void) {
  std::lock_guard<std::mutex> g(State().Lock);
  return State().Fd >= 0 ? 1 : 0;
}

int32_t CdGetInfo(TDeviceInfo* info, int32_t size) {
  return FillDeviceInfo(info, size, "CustomerDisplay", {dcShowText, dcShowTotal, dcItemEntered, dcItemCancelled, dcCheckAborted}, sizeof(TCustomerDisplaySettings));
}

uint32_t CdExecute(int32_t command, const void* data, int32_t size) {
  TDisplayState& st = State();
  std::lock_guard<std::mutex> g(st.Lock);
  if (st.Fd < 0) return 0;
  std::string line;
  switch (command & 0xFF) {
    case dcShowText:
      if (size > 0 && data) line = GetField(static_cast<const char*>(data), static_cast<std::size_t>(size));
      break;
    case dcShowTotal: {
      if (!data || size != static_cast<int32_t>(sizeof(Currency))) return 0;
      Currency due;
      std::memcpy(&due, data, sizeof due);
      line = GetField(st.Settings.TotalCaption) + ' ' + FormatCurrency(due, 2, '.');
      break;
    }
    case dcItemEntered:
    case dcItemCancelled: {
      if (!data || size != static_cast<int32_t>(sizeof(TSaleItem))) return 0;
      TSaleItem item;
      std::memcpy(&item, data, sizeof item);
      const std::string name = GetPadded(item.Name, sizeof item.Name);
      // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, leaving
      // an empty string.
      std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
      line = (command & 0xFF) == dcItemCancelled ? Cp("ОТМЕНА ") + trimmed : trimmed;
      // A quantity of 2 at a price of 15.5 ends the line with " 2.000 x 15.50".
      line += ' ' + FormatCurrency(item.Quantity, 3, '.') + " x " + FormatCurrency(item.Price, 2, '.');
      break;
    }
    case dcCheckAborted:
      break;  // an empty line clears the display
    // Each return inside the switch comes before the write, so a refused command adds nothing to
    // the output.
    default: return 0;
  }
  return WriteWhole(st.Fd, line + "\r\n") ? 1 : 0;
}

void CdSetCallback(TDeviceCallback /*callback*/) {}

uint32_t CdGetDefaultSettings(void* settings, int32_t size) { return GiveSettings(Defaults(), settings, size); }

uint32_t CdSetup(void* settings, int32_t size) {
  TCustomerDisplaySettings s;
  if (!TakeSettings(s, settings, size)) return 0;
  if (s.Version != 1) s = Defaults();
  const TCustomerDisplaySettings before = s;
  QLineEdit* path = nullptr;
  QLineEdit* caption = nullptr;
  const bool accepted = RunSetupDialog(
      "Дисплей покупателя",
      [&](QFormLayout* form, QWidget* parent) {
        path = new QLineEdit(QString::fromUtf8(GetField(s.OutputPath).c_str()), parent);
        path->setObjectName("outputPath");
        form->addRow("Файл или устройство", path);
        // The caption is stored in Windows-1251 and is converted both ways, here and when the
        // dialog is accepted; the path is kept in UTF-8 and needs no conversion.
        caption = new QLineEdit(QString::fromStdString(FieldToUtf8(s.TotalCaption, sizeof s.TotalCaption)), parent);
        caption->setObjectName("totalCaption");
        form->addRow("Надпись итога", caption);
      },
      [&] {
        PutField(s.OutputPath, path->text().trimmed().toStdString());
        Utf8ToField(s.TotalCaption, sizeof s.TotalCaption, caption->text().toStdString());
      });
  if (!accepted || std::memcmp(&s, &before, sizeof s) == 0) return 0;
  return GiveSettings(s, settings, size);
}

void CdSetScreenKeyboard(TScreenKeyboardProc /*proc*/) {}

// The nine exports under their digit names.
extern "C" {
POS_EXPORT_DRIVER(Cd);
}
