// The small pieces the cashier's, the senior cashier's and the return forms
// build their widgets from.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <string>

class QWidget;

// A source literal (UTF-8) as the screen shows it.
QString U(const char* utf8);

// A station text (Windows-1251) as the screen shows it.
QString Screen(const std::string& cp1251);

// The font of `family` whose height is `pixels` screen pixels.
QFont PixelFont(const char* family, int pixels, bool bold = false);

// One colour of the widget's palette.
void Colour(QWidget* w, QPalette::ColorRole role, const QColor& colour);

// The picture of the screen keyboard button: a small keyboard, 64 by 40.
QPixmap SmallKeyboardPicture();
