/*
 * Gives the version text fixed at build time, or an empty string when none was defined.
 */
#include "platform/version.h"

#ifndef POS_VERSION_TEXT
#define POS_VERSION_TEXT ""
#endif

const char* ProgramVersion() { return POS_VERSION_TEXT; }
