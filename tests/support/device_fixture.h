// A device manager with the fake command window as its callback, made the
// station's DeviceManager for the life of a test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "station/device_manager.h"
#include "station/station_state.h"
#include "tests/support/fake_command_window.h"
#include "tests/support/temp_folder.h"

class DeviceFixture : public ::testing::Test {
 protected:
  DeviceFixture() : manager_(std::make_unique<TDeviceManager>(&TFakeCommandWindow::Send)) {
    DeviceManager = manager_.get();
  }
  ~DeviceFixture() override {
    DeviceManager = nullptr;
    manager_.reset();
    CommandMode = 0;
  }

  TTempFolder folder_;
  TFakeCommandWindow window_;
  std::unique_ptr<TDeviceManager> manager_;
};
