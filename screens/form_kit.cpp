/*
 * Helpers that convert texts for the screen, make fonts, recolour widgets and draw the keyboard
 * picture.
 */
#include "screens/form_kit.h"

#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QWidget>

#include "platform/text.h"

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QString Screen(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

QFont PixelFont(const char* family, int pixels, bool bold) {
  QFont f{QString::fromLatin1(family)};
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

void Colour(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(role, colour);
  w->setPalette(p);
}

QPixmap SmallKeyboardPicture() {
  QPixmap pixmap(64, 40);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
  p.setBrush(QColor(0x50, 0x50, 0x58));
  p.drawRoundedRect(QRectF(1, 1, 62, 38), 5, 5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF0, 0xF0, 0xF0));
  // Keys are 5 wide and start 7 apart, so the eighth spans 54 to 59; the middle row's shift takes
  // it to 61, inside the body's edge at 63.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 8; ++col) p.drawRect(QRectF(5 + col * 7 + (row == 1 ? 2 : 0), 5 + row * 8, 5, 5));
  p.drawRect(QRectF(16, 30, 32, 5));
  return pixmap;
}
