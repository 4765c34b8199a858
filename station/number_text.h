// Numbers in fixed-width texts, and the program's version text.
#pragma once

#include <cstdint>
#include <string>

bool IsDigit(char c);
// The signed decimal number in exactly count characters ("-" first for a
// negative one); 0 when any of them is not a digit, when count is 0, for "-"
// alone, and when the number does not fit in 32 bits.
std::int32_t DigitsToInt(const char* text, int count);
// The decimal number in exactly count characters ("." as the separator, an
// optional sign and exponent, whatever the locale); the default when count is
// 0 or the text is not such a number (also for "inf", "nan", hexadecimal
// forms and values out of the double's range).
double TextToFloatDef(const char* text, int count, double def);
// The program's version as "1.04.16 - 8"; text is left as it is when the
// program carries no version.
void GetVersionText(std::string& text);
// The same for a version given as "major.minor.release.build".
bool FormatVersionText(const char* version, std::string& text);
