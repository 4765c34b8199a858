/*
 * Cuts register serials to kRegisterSerialChars both when read from a fixed field and when
 * written, so both sides hold equal text.
 */
#include "sessions/register_status.h"

#include <algorithm>

#include "platform/text.h"

std::string RegisterSerialText(const char* field, std::size_t size) {
  return GetField(field, std::min(size, kRegisterSerialChars));
}

void PutRegisterSerial(char* field, std::size_t size, const std::string& serial) {
  PutField(field, size, std::string_view(serial).substr(0, kRegisterSerialChars));
}
