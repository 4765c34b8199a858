/*
 * Fills the record that serves until POS.ini is read; the amounts are in units of 1/10000.
 */
#include "station/firm_settings.h"

#include <cstring>

#include "platform/text.h"

TFirmSettings DefaultFirmSettings() {
  TFirmSettings f;
  std::memset(&f, 0, sizeof f);
  PutPadded(f.FirmName, "");
  PutPadded(f.FirmAddress, "");
  f.MinQuantity = 10;                 // 0.001
  f.MaxQuantity = 999999990;          // 99999.999
  f.MinPrice = 100;                   // 0.01
  f.MaxPrice = 9999999900;            // 999999.99
  f.MinLineSum = 100;                 // 0.01
  f.MaxLineSum = 99999999900;         // 9999999.99
  f.MinPayment = 100;                 // 0.01
  f.MaxPayment = 420000009900;        // 42000000.99
  // Exactly the 14 bytes of the field, without the literal's terminator. The blank slots hold no
  // digits, so BuildCodeTemplates skips them.
  std::memcpy(f.WeightPrefixes, "28,29,  ,  ,  ", sizeof f.WeightPrefixes);
  // Accepts barcodes of 13 down to 2 digits.
  std::memset(f.LengthFlags, 1, sizeof f.LengthFlags);
  f.CancelMode = 2;
  f.CutLeadingZeros = 1;
  f.PrintGoodsCheck = 0;
  PutPadded(f.LogoPath, "C:\\logo.bmp");
  return f;
}

TFirmSettings FirmSettings = DefaultFirmSettings();
