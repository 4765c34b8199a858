/*
 * Sends each message either to an installed sink or to a modal dialog. The sink is asked first, so
 * no dialog is created while one is installed. Otherwise the Windows-1251 texts are converted for
 * Qt and the box runs its own event loop until it is closed.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "platform/key_hook.h"
#include "platform/text.h"

namespace {

TMessageSink& Sink() {
  static TMessageSink sink;
  return sink;
}

QString Q(std::string_view s1251) { return QString::fromStdString(Cp1251ToUtf8(s1251)); }

QMessageBox::Icon BoxIcon(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Information: return QMessageBox::Information;
    case TMessageIcon::Warning: return QMessageBox::Warning;
    case TMessageIcon::Error: return QMessageBox::Critical;
    case TMessageIcon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

// Texts come from outside files too (goods names, paths): shown as they are,
// never read as markup.
void Prepare(QMessageBox& box) { box.setTextFormat(Qt::PlainText); }

}  // namespace

void SetMessageSink(TMessageSink sink) { Sink() = std::move(sink); }

void ShowMessageBox(std::string_view text, std::string_view caption, TMessageIcon icon) {
  if (Sink()) {
    Sink()(TMessageRequest{std::string(text), std::string(caption), icon, false});
    return;
  }
  QMessageBox box(BoxIcon(icon), Q(caption), Q(text), QMessageBox::Ok);
  Prepare(box);
  // It has to outlive exec(), whose nested event loop is where the key presses arrive.
  TKeyHooksSuspended keysToTheBox;
  box.exec();
}

bool AskYesNo(std::string_view text, std::string_view caption) {
  if (Sink()) return Sink()(TMessageRequest{std::string(text), std::string(caption), TMessageIcon::Question, true});
  QMessageBox box(QMessageBox::Question, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No);
  Prepare(box);
  TKeyHooksSuspended keysToTheBox;
  // Closing the box in another way than by Yes, such as with Escape, counts as No.
  return box.exec() == QMessageBox::Yes;
}
