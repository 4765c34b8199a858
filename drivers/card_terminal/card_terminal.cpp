// The nine exports of the emulated card terminal and its set-up dialog.
#include "drivers/card_terminal/card_terminal.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <cstring>
#include <mutex>

#include "drivers/card_terminal/emulated_terminal.h"
#include "drivers/driver_kit/driver_kit.h"
#include "platform/pos_driver.h"
#include "platform/text.h"

POS_DECLARE_DRIVER(Ct);

namespace {

// TEmulatedTerminal does no locking itself, so each export that touches Terminal holds Lock for
// its whole call, including the state file writes made under Execute.
struct TDriverState {
  std::mutex Lock;
  TEmulatedTerminal Terminal;
};

// The static is built once, on the first call, even when two threads make that call together; Lock
// guards what happens after that.
TDriverState& State() {
  static TDriverState state;
  return state;
}

}  // namespace

uint32_t CtOpen(const void* settings) {
  TDriverState& st = State();
  std::lock_guard<std::mutex> g(st.Lock);
  // A mandatory device reopened by a command gets no settings: it keeps its own.
  if (!settings) return st.Terminal.Open(nullptr) ? 1 : 0;
  TCardTerminalSettings s;
  if (!TakeSettings(s, settings, sizeof s)) return 0;
  return st.Terminal.Open(&s) ? 1 : 0;
}

void CtClose(void) {
  std::lock_guard<std::mutex> g(State().Lock);
  State().Terminal.Close();
}

uint32_t CtCheck(void) {
  std::lock_guard<std::mutex> g(State().Lock);
  return State().Terminal.IsOpen() ? 1 : 0;
}

int32_t CtGetInfo(TDeviceInfo* info, int32_t size) {
  // Never dcReadRegisterStatus: the register alone answers it.
  const int32_t result = FillDeviceInfo(info, size, "CardTerminal",
                                        {dcAuthorizePayment, dcPaymentAvailable, dcRefundPayment},
                                        sizeof(TCardTerminalSettings));
  // FillDeviceInfo answers the full size only after it has checked info and size, so this test
  // also keeps the write off a null or wrongly sized record.
  if (result == POS_DEVICE_INFO_SIZE) info->Mandatory = 1;
  return result;
}

uint32_t CtExecute(int32_t command, const void* data, int32_t size) {
  std::lock_guard<std::mutex> g(State().Lock);
  return State().Terminal.Execute(command, data, size) ? 1 : 0;
}

void CtSetCallback(TDeviceCallback /*callback*/) {}

uint32_t CtGetDefaultSettings(void* settings, int32_t size) {
  return GiveSettings(DefaultCardTerminalSettings(), settings, size);
}

// Edits a copy of the caller's block and does not touch State(), so an open terminal keeps its old
// settings until CtOpen brings the new ones. The answer is 1 only when the dialog was accepted,
// something changed and the block was handed back.
uint32_t CtSetup(void* settings, int32_t size) {
  TCardTerminalSettings s;
  if (!TakeSettings(s, settings, size)) return 0;
  // A block of another version is not converted: the dialog starts from the defaults instead.
  if (s.Version != kCardTerminalSettingsVersion) s = DefaultCardTerminalSettings();
  const TCardTerminalSettings before = s;
  QLineEdit* statePath = nullptr;
  QSpinBox* refuseAfter = nullptr;
  QCheckBox* every = nullptr;
  QCheckBox* offline = nullptr;
  const bool accepted = RunSetupDialog(
      "Платёжный терминал (эмулятор)",
      [&](QFormLayout* form, QWidget* parent) {
        statePath = new QLineEdit(QString::fromUtf8(GetField(s.StatePath).c_str()), parent);
        statePath->setObjectName("statePath");
        form->addRow("Файл состояния", statePath);
        refuseAfter = new QSpinBox(parent);
        refuseAfter->setObjectName("refuseAfter");
        refuseAfter->setRange(-1, 9999);
        // Qt shows the special text at the minimum of the range, here -1, so "нет" stands for
        // never refusing. A value of 0 refuses the first command; 2 lets two through and refuses
        // the third.
        refuseAfter->setSpecialValueText("нет");
        refuseAfter->setValue(s.RefuseAfter < -1 ? -1 : s.RefuseAfter);
        form->addRow("Отказать после принятых команд", refuseAfter);
        every = new QCheckBox("и во всех следующих (иначе только в одной)", parent);
        every->setObjectName("refuseEveryTime");
        every->setChecked(s.RefuseEveryTime != 0);
        form->addRow("", every);
        offline = new QCheckBox("нет связи (не готов, отказ во всех командах)", parent);
        offline->setObjectName("offline");
        offline->setChecked(s.Offline != 0);
        form->addRow("", offline);
      },
      [&] {
        PutField(s.StatePath, statePath->text().trimmed().toStdString());
        s.RefuseAfter = refuseAfter->value();
        s.RefuseEveryTime = every->isChecked() ? 1 : 0;
        s.Offline = offline->isChecked() ? 1 : 0;
      });
  // The struct is packed and has no padding, so comparing bytes compares just the fields.
  if (!accepted || std::memcmp(&s, &before, sizeof s) == 0) return 0;
  return GiveSettings(s, settings, size);
}

void CtSetScreenKeyboard(TScreenKeyboardProc /*proc*/) {}

// The nine exports under their digit names.
extern "C" {
POS_EXPORT_DRIVER(Ct);
}
