// Audio capture of the operating-system stand-in: the capture endpoints
// (microphones) with the default one, and capture devices in the shape the
// voice subsystem records with: open a device, hand it buffers, start it,
// and get each buffer back through a notification when it is full or when
// the device is reset.
//
// Two backends: the PulseAudio client (audio_capture_pulse.cpp), chosen at
// the first use when a server answers, and an in-process one for tests
// (InProcessAudioCapture) with scripted endpoints and simulated microphones.
// Without a server there are no devices.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace os {

struct CaptureEndpoint {
  std::wstring id;
  std::wstring friendlyName;
};

// PCM as the program records it: 16 kHz, mono, 16-bit unless told otherwise.
struct CaptureFormat {
  int channels = 1;
  int samplesPerSecond = 16000;
  int bitsPerSample = 16;
  int BlockAlign() const { return channels * bitsPerSample / 8; }
  int BytesPerSecond() const { return samplesPerSecond * BlockAlign(); }
};

// Result codes (0 is success; the callers negate them for their own results).
inline constexpr int kCaptureOk = 0;
inline constexpr int kCaptureBadDevice = 2;     // no such device, or it cannot be opened
inline constexpr int kCaptureNoDriver = 6;      // no capture service at all
inline constexpr int kCaptureInvalidParam = 11;
inline constexpr int kCaptureUnprepared = 34;   // a buffer that was never prepared
inline constexpr int kCaptureStillQueued = 33;  // a buffer the device still holds

// Header flags.
inline constexpr std::uint32_t kCaptureBufferDone = 0x01;
inline constexpr std::uint32_t kCaptureBufferPrepared = 0x02;
inline constexpr std::uint32_t kCaptureBufferQueued = 0x10;

// A buffer the program lends the device. The program owns data and the
// header; the device owns them from AddBuffer until it hands the buffer back.
struct CaptureBuffer {
  char* data = nullptr;
  std::uint32_t bufferLength = 0;
  std::uint32_t bytesRecorded = 0;
  std::uintptr_t user = 0;
  std::uint32_t flags = 0;
  std::uint32_t loops = 0;
};

enum class CaptureNotice { kOpened, kClosed, kData };

// How a device tells the program. A callback runs on the device's own
// capture thread, one notification at a time, in order; a thread target gets
// each notification posted to that thread's message queue (the window
// system's thread tasks). buffer is set only with kData.
struct CaptureNotify {
  std::function<void(CaptureNotice, CaptureBuffer*)> handler;
  std::thread::id thread{};  // empty: call handler on the capture thread
};

class ICaptureDevice {
 public:
  virtual ~ICaptureDevice() = default;
  virtual int PrepareBuffer(CaptureBuffer* buffer) = 0;
  // Fails with kCaptureStillQueued while the device holds the buffer.
  virtual int UnprepareBuffer(CaptureBuffer* buffer) = 0;
  // Queues a prepared buffer; an unprepared one fails with kCaptureUnprepared.
  virtual int AddBuffer(CaptureBuffer* buffer) = 0;
  virtual int Start() = 0;
  // Stops recording and hands back every queued buffer, partly filled ones
  // included, through kData notifications. Called on any thread but the
  // capture thread, it returns after those notifications ran (callback mode)
  // or were posted (thread mode).
  virtual int Reset() = 0;
  // Resets, notifies kClosed and ends the capture thread. The device does
  // nothing more afterwards; destroying it closes it too.
  virtual int Close() = 0;
};

class IAudioCapture {
 public:
  virtual ~IAudioCapture() = default;
  // The active capture endpoints in the system's order; monitors of outputs
  // are left out.
  virtual std::vector<CaptureEndpoint> ActiveEndpoints() = 0;
  // The default endpoint's id; empty when there is none.
  virtual std::wstring DefaultEndpoint() = 0;
  virtual int SetDefaultEndpoint(const std::wstring& id) = 0;
  // Number of capture devices that can be opened.
  virtual int DeviceCount() = 0;
  // Opens the endpoint of that id, or the default one when id is empty. On
  // success sets device and notifies kOpened.
  virtual int Open(const std::wstring& id, const CaptureFormat& format, CaptureNotify notify,
                   std::unique_ptr<ICaptureDevice>* device) = 0;
};

// The capture backend in force; installing nullptr puts the default back.
IAudioCapture& GetAudioCapture();
IAudioCapture* InstallAudioCapture(IAudioCapture* capture);

// ---- the device machinery the backends share --------------------------------

// What a backend gives a device: something that produces PCM while started
// and hands it to the device through CaptureSink::Deliver.
class CaptureSink {
 public:
  virtual ~CaptureSink() = default;
  // Copies recorded bytes into the queued buffers; a full buffer goes back to
  // the program. Bytes with no buffer to take them are dropped.
  virtual void Deliver(const char* bytes, std::size_t length) = 0;
  // Waits up to timeout (real time) for a queued buffer while started; a
  // source that may run ahead of the program (a simulation) calls it first.
  virtual bool WaitForBuffer(std::chrono::milliseconds timeout) = 0;
};

class ICaptureSource {
 public:
  virtual ~ICaptureSource() = default;
  // Begins producing into sink (not owned; valid until Stop returns).
  virtual int Start(CaptureSink* sink) = 0;
  // Returns once the source no longer calls the sink.
  virtual void Stop() = 0;
};

// A capture device over a source: the buffer queue, the flags and the
// notifications, built once for every backend.
std::unique_ptr<ICaptureDevice> MakeCaptureDevice(std::unique_ptr<ICaptureSource> source, CaptureNotify notify);

// ---- the in-process backend -------------------------------------------------

// A simulated microphone: PCM it plays into the buffers, paced by the clock
// stand-in in 20 ms steps while its device records. After the fixture it
// plays silence unless it loops.
struct SimulatedMicrophone {
  std::wstring id;
  std::wstring friendlyName;
  std::vector<char> pcm;
  bool loop = false;
  bool failsToOpen = false;
  bool monitor = false;  // a monitor of an output: never listed
};

class InProcessAudioCapture final : public IAudioCapture {
 public:
  InProcessAudioCapture();
  ~InProcessAudioCapture() override;

  void AddMicrophone(SimulatedMicrophone microphone);
  // Takes the endpoint away (open devices on it stop delivering) and puts it
  // back in its old place.
  void Unplug(const std::wstring& id);
  void PlugBack(const std::wstring& id);
  void SetFailsToOpen(const std::wstring& id, bool fails);
  // The ids passed to SetDefaultEndpoint, in order.
  std::vector<std::wstring> DefaultsSet() const;
  // Devices opened and not yet closed.
  int OpenDevices() const;
  // Bytes of the microphone's fixture played so far.
  std::size_t Played(const std::wstring& id) const;

  std::vector<CaptureEndpoint> ActiveEndpoints() override;
  std::wstring DefaultEndpoint() override;
  int SetDefaultEndpoint(const std::wstring& id) override;
  int DeviceCount() override;
  int Open(const std::wstring& id, const CaptureFormat& format, CaptureNotify notify,
           std::unique_ptr<ICaptureDevice>* device) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace os
