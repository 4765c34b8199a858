// Start-up and shut-down of the station.
//
// StartSystem runs between the creation of the forms and the message loop:
// the monitoring journal's connection made by the program (MorvexConnection)
// into the journal gate, the station services in their fixed order, the configuration records
// (devices and users), the mail-folder watcher, the command window, the
// devices, mode 0, and for a configuration just created from the defaults a
// queued automatic login of the system administrator. StopSystem runs after
// the loop and takes it all down in the reverse order. These two alone create
// and free the service managers of the station state.
#pragma once

#include <cstdint>

void StartSystem();
void StopSystem();

// The record callback of the configuration loading: (offset of the record's
// tag in POS.dat, the tag's type, the record's body, the body's length). True
// stops the loading of the records after this one (they stay in the file).
bool LoadConfigRecord(std::int32_t offset, std::int32_t type, const void* data, std::int32_t length);
