// The program's version as given to the build ("major.minor.release.build").
#pragma once

const char* ProgramVersion();
