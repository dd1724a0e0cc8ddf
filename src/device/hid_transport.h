// The HID transport in hidapi's naming and calling style, with the program's
// additions: the collection number in every enumeration record, an open that
// selects one interface and collection of a composite device, and an output
// report sent through the class driver instead of a write.
//
// The calls run on the backend in force (device/hid_backend.h): hidapi for
// real devices, the simulated devices in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/hid_handle.h"

// One top-level collection of a present device. Strings may be null.
struct hid_device_info {
  char* path;
  unsigned short vendor_id;
  unsigned short product_id;
  wchar_t* serial_number;
  unsigned short release_number;
  wchar_t* manufacturer_string;
  wchar_t* product_string;
  unsigned short usage_page;
  unsigned short usage;
  // -1 when neither the path nor the HID stack names one.
  int interface_number;
  // Top-level collection number from the path's "&col"; -1 when it has none.
  int collection_number;
  hid_device_info* next;
};

// The present collections whose vendor and product ids both equal the
// arguments (0 and 0: every device); null when there are none. Free the list
// with hid_free_enumeration.
hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id);
void hid_free_enumeration(hid_device_info* devices);

// Opens a collection by path; null when it cannot be opened.
hid_device* hid_open_path(const char* path);
// Opens the first listed collection with these ids whose release, interface,
// collection, usage page and usage each equal the argument or the argument
// is -1. Only -1 is a wildcard: usage 0 matches only usage 0. Null when none
// matches or the open fails.
hid_device* hid_open_ext(unsigned short vendor_id, unsigned short product_id, int release_number,
                         int interface_number, int collection_number, int usage_page, int usage);

// 1: later reads return at once; 0: reads wait for a report. 0, or -1 for a
// null device.
int hid_set_nonblocking(hid_device* device, int nonblock);
// One input report (byte 0 its report id) into data: its size, 0 when none is
// waiting (non-blocking) or none came within milliseconds (-1 waits without
// limit), -1 when the device is gone.
int hid_read(hid_device* device, unsigned char* data, std::size_t length);
int hid_read_timeout(hid_device* device, unsigned char* data, std::size_t length, int milliseconds);
// As hid_read_timeout, but the wait also ends, returning 0, as soon as wakeFd
// (a pollable descriptor such as ReaderWake's; -1 for none) is readable. The
// caller takes the signal from wakeFd.
int hid_read_wakeable(hid_device* device, unsigned char* data, std::size_t length, int milliseconds, int wakeFd);
// Writes one output report, byte 0 the report id. A buffer shorter than the
// device's output report is padded with zeros to that length first. The
// number of bytes written, or -1.
int hid_write(hid_device* device, const unsigned char* data, std::size_t length);
// Sends length bytes as an output report through the class driver's
// set-output-report request. length on success; on failure -1, with
// "HidD_SetOutputReport" as the device's last error text.
int hid_send_output_report(hid_device* device, const unsigned char* data, std::size_t length);
// The last error text of the device; empty when none was recorded.
std::wstring hid_error(hid_device* device);
// Closes the device; null does nothing.
void hid_close(hid_device* device);

// Shares an open device (null stays null); the last share closes it.
HidDevicePtr ShareHidDevice(hid_device* device);

// The number after marker in path, read as hexadecimal digits; -1 when the
// path lacks the marker or no digit follows it.
int ParseHidPathNumber(const std::string& path, const char* marker);
