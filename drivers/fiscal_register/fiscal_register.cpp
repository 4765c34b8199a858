// The nine exports of the emulated fiscal register and its set-up dialog.
#include "drivers/fiscal_register/fiscal_register.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "drivers/driver_kit/driver_kit.h"
#include "drivers/fiscal_register/emulated_register.h"
#include "platform/pos_driver.h"
#include "platform/text.h"

POS_DECLARE_DRIVER(Fr);

namespace {

// Lock guards every use of Register, which has no locking of its own.
struct TDriverState {
  std::mutex Lock;
  TEmulatedRegister Register;
};

// Built on first use, which C++ makes thread-safe, and shared by all exports, so one loaded driver
// holds one register.
TDriverState& State() {
  static TDriverState state;
  return state;
}

}  // namespace

uint32_t FrOpen(const void* settings) {
  TDriverState& st = State();
  std::lock_guard<std::mutex> g(st.Lock);
  TFiscalRegisterSettings s;
  // A mandatory device reopened by a command gets no settings: it keeps its own.
  if (!settings) return st.Register.Open(nullptr) ? 1 : 0;
  // This export receives no size, so the caller must supply a full settings record. The version is
  // checked later, in the register's Open.
  if (!TakeSettings(s, settings, sizeof s)) return 0;
  return st.Register.Open(&s) ? 1 : 0;
}

void FrClose(void) {
  std::lock_guard<std::mutex> g(State().Lock);
  State().Register.Close();
}

uint32_t FrCheck(void) {
  std::lock_guard<std::mutex> g(State().Lock);
  return State().Register.IsOpen() ? 1 : 0;
}

// Lists the commands the register handles; a case added to its Run needs its code here too.
int32_t FrGetInfo(TDeviceInfo* info, int32_t size) {
  const int32_t result = FillDeviceInfo(
      info, size, "FiscalRegister",
      {dcOpenSession, dcCloseSession, dcRegisterCashier, dcUnregisterCashier, dcRegisterItem, dcRegisterDiscount,
       dcRegisterPayment, dcCancelCheck, dcCashIn, dcCashOut, dcReadRegisterStatus, dcXReport, dcRegisterReturnItem,
       dcRegisterReturnPayment, dcRegisterAnnulItem, dcRegisterAnnulPayment, dcPrintSlip, dcContinueSession,
       dcCheckClosing},
      sizeof(TFiscalRegisterSettings));
  // Written only after the size matched, since otherwise info may be null or too short.
  if (result == POS_DEVICE_INFO_SIZE) info->Mandatory = 1;
  return result;
}

// The lock is held through the state and tape writes, so commands from several threads run one
// after another and their documents do not mix.
uint32_t FrExecute(int32_t command, const void* data, int32_t size) {
  std::lock_guard<std::mutex> g(State().Lock);
  return State().Register.Execute(command, data, size) ? 1 : 0;
}

// The pointer is dropped because this register only answers commands and sends none to the
// station.
void FrSetCallback(TDeviceCallback /*callback*/) {}

// Gives 0 and leaves the block alone unless it is exactly the size of the settings record.
uint32_t FrGetDefaultSettings(void* settings, int32_t size) {
  return GiveSettings(DefaultFiscalRegisterSettings(), settings, size);
}

// Edits a copy, so the caller's block changes only when the dialog is accepted with different
// values, and only then is the result 1. The running register is not touched; it takes new
// settings through FrOpen.
uint32_t FrSetup(void* settings, int32_t size) {
  TFiscalRegisterSettings s;
  if (!TakeSettings(s, settings, size)) return 0;
  if (s.Version != kFiscalRegisterSettingsVersion) s = DefaultFiscalRegisterSettings();
  // Kept for the byte comparison at the end, which works because the record is packed and has no
  // padding.
  const TFiscalRegisterSettings before = s;
  // The first callback fills these pointers and the second reads them, so both capture by
  // reference. The second must run while the dialog's widgets still exist.
  QLineEdit* statePath = nullptr;
  QLineEdit* tapePath = nullptr;
  QLineEdit* serial = nullptr;
  QSpinBox* refuse = nullptr;
  QCheckBox* every = nullptr;
  QSpinBox* after = nullptr;
  QLineEdit* skew = nullptr;
  QSpinBox* mismatch = nullptr;
  QCheckBox* shortTotal = nullptr;
  const bool accepted = RunSetupDialog(
      "Фискальный регистратор (эмулятор)",
      [&](QFormLayout* form, QWidget* parent) {
        statePath = new QLineEdit(QString::fromUtf8(GetField(s.StatePath).c_str()), parent);
        statePath->setObjectName("statePath");
        form->addRow("Файл состояния", statePath);
        tapePath = new QLineEdit(QString::fromUtf8(GetField(s.TapePath).c_str()), parent);
        tapePath->setObjectName("tapePath");
        form->addRow("Файл ленты", tapePath);
        serial = new QLineEdit(QString::fromStdString(FieldToUtf8(s.Serial, sizeof s.Serial)), parent);
        serial->setObjectName("serial");
        // Leaves one byte for the terminating zero: 19 characters in a field of 20.
        serial->setMaxLength(sizeof s.Serial - 1);
        form->addRow("Заводской номер нового регистратора", serial);
        refuse = new QSpinBox(parent);
        refuse->setObjectName("refuseCommand");
        refuse->setRange(0, POS_DEVICE_COMMAND_COUNT - 1);
        // Shown in place of 0, the lowest value, which means that no command is refused.
        refuse->setSpecialValueText("нет");
        refuse->setValue(s.RefuseCommand);
        form->addRow("Отказать в команде", refuse);
        after = new QSpinBox(parent);
        after->setObjectName("refuseAfter");
        after->setRange(0, 1000000);
        // Limited before the cast, so a large unsigned value cannot turn negative. A stored
        // 2000000 shows as 1000000, and OK then saves the smaller number.
        after->setValue(static_cast<int>(std::min<std::uint32_t>(s.RefuseAfter, 1000000)));
        form->addRow("после принятых раз", after);
        every = new QCheckBox("и далее каждый раз (иначе один раз)", parent);
        every->setObjectName("refuseEveryTime");
        every->setChecked(s.RefuseEveryTime != 0);
        form->addRow("", every);
        mismatch = new QSpinBox(parent);
        mismatch->setObjectName("mismatchBits");
        mismatch->setRange(0, 0xFF);
        mismatch->setDisplayIntegerBase(16);
        mismatch->setPrefix("0x");
        // Only the low byte can be edited, so a stored 0x1FF shows as 0xFF and loses its higher
        // bit on OK.
        mismatch->setValue(static_cast<int>(s.MismatchBits & 0xFF));
        form->addRow("Биты расхождения при сверке", mismatch);
        shortTotal = new QCheckBox("сообщать итог продаж на копейку меньше", parent);
        shortTotal->setObjectName("salesTotalShort");
        shortTotal->setChecked(s.SalesTotalShort != 0);
        form->addRow("", shortTotal);
        skew = new QLineEdit(QString::fromStdString(FormatCurrency(s.SalesTotalSkew, 2, '.')), parent);
        skew->setObjectName("salesTotalSkew");
        form->addRow("Сдвиг сообщаемого итога продаж", skew);
      },
      [&] {
        // Paths stay in UTF-8 as the file system takes them, while the serial is converted to
        // Windows-1251 because it is printed on the tape.
        PutField(s.StatePath, statePath->text().trimmed().toStdString());
        PutField(s.TapePath, tapePath->text().trimmed().toStdString());
        Utf8ToField(s.Serial, sizeof s.Serial, serial->text().trimmed().toStdString());
        s.RefuseCommand = refuse->value();
        s.RefuseEveryTime = every->isChecked() ? 1 : 0;
        s.MismatchBits = static_cast<std::uint32_t>(mismatch->value());
        s.SalesTotalShort = shortTotal->isChecked() ? 1 : 0;
        s.RefuseAfter = static_cast<std::uint32_t>(after->value());
        // A text that is not an amount keeps the skew there was.
        if (const auto v = ParseCurrency(skew->text().trimmed().toStdString(), '.')) s.SalesTotalSkew = *v;
      });
  // Cancelling, or pressing OK with nothing changed, gives 0, so the caller sees no new settings.
  if (!accepted || std::memcmp(&s, &before, sizeof s) == 0) return 0;
  return GiveSettings(s, settings, size);
}

// Ignored, as the set-up dialog does not call a screen keyboard.
void FrSetScreenKeyboard(TScreenKeyboardProc /*proc*/) {}

// The nine exports under their digit names.
extern "C" {
POS_EXPORT_DRIVER(Fr);
}
