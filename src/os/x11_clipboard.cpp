#include "os/x11_clipboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "os/ascii_case.h"
#include "os/codepage.h"
#include "os/thread_annotations.h"
// After the program's own headers: Xlib's macros (None, Bool, ...) would rename their names.
#include "os/x11_connection.h"
#include <X11/Xatom.h>

namespace os {

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kStalledTransfer = 5s;

struct Atoms {
  Atom clipboard, targets, utf8, textPlainUtf8, string, uriList, incr, timestamp, property;
};

Atoms InternAtoms(Display* display) {
  return Atoms{XInternAtom(display, "CLIPBOARD", False),
               XInternAtom(display, "TARGETS", False),
               XInternAtom(display, "UTF8_STRING", False),
               XInternAtom(display, "text/plain;charset=utf-8", False),
               XA_STRING,
               XInternAtom(display, "text/uri-list", False),
               XInternAtom(display, "INCR", False),
               XInternAtom(display, "TIMESTAMP", False),
               XInternAtom(display, "TALVEX_CLIPBOARD", False)};
}

std::string Latin1(std::wstring_view text) {
  std::string out;
  for (const wchar_t c : text) out += c <= 0xFF ? static_cast<char>(c) : '?';
  return out;
}

std::wstring FromLatin1(std::string_view bytes) {
  std::wstring text;
  for (const char c : bytes) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return text;
}

std::string PercentEncode(const std::string& utf8Path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : utf8Path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte == '/' || byte == '-' || byte == '_' || byte == '.' || byte == '~';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    }
  }
  return out;
}

std::string PercentDecode(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size()) {
      const int high = digit(text[at + 1]), low = digit(text[at + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        at += 2;
        continue;
      }
    }
    out += text[at];
  }
  return out;
}

// The local paths of a text/uri-list (comments and other schemes left out).
std::vector<std::wstring> PathsOfUriList(std::string_view list) {
  std::vector<std::wstring> paths;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    constexpr std::string_view kFile = "file://";
    if (line.substr(0, kFile.size()) != kFile) continue;
    line.remove_prefix(kFile.size());
    const std::size_t slash = line.find('/');  // after an optional host name
    if (slash == std::string_view::npos) continue;
    paths.push_back(DecodeUtf8(PercentDecode(line.substr(slash))));
  }
  return paths;
}

struct Transfer {  // an INCR answer under way
  Window requestor;
  Atom property;
  Atom type;
  std::string bytes;
  std::size_t sent = 0;
  std::chrono::steady_clock::time_point lastStep;
};

}  // namespace

struct X11Clipboard::Impl {
  // ---- the program's side: guarded by mutex
  Mutex mutex;
  bool open GUARDED_BY(mutex) = false;
  std::thread::id opener GUARDED_BY(mutex);
  WindowHandle openerWindow GUARDED_BY(mutex) = nullptr;
  bool changed GUARDED_BY(mutex) = false;  // emptied since it was opened
  WindowHandle owner GUARDED_BY(mutex) = nullptr;
  bool owned GUARDED_BY(mutex) = false;  // the selection is this program's
  std::map<unsigned, std::string> blocks GUARDED_BY(mutex);
  std::map<unsigned, std::string> registeredNames GUARDED_BY(mutex);  // id -> the name as registered
  std::chrono::milliseconds readTimeout GUARDED_BY(mutex) = 1000ms;
  std::size_t chunk GUARDED_BY(mutex) = 0;

  // ---- the owner thread's connection (also used to take the selection)
  x11::DisplayPtr serve;
  Window serveWindow = None;
  Atoms atoms{};
  int wake[2] = {-1, -1};
  std::atomic<bool> stopping{false};
  std::thread owner_thread;
  std::vector<Transfer> transfers;  // the owner thread's own

  // ---- reading another owner's data: one read at a time
  Mutex readMutex;
  x11::DisplayPtr read GUARDED_BY(readMutex);
  Window readWindow GUARDED_BY(readMutex) = None;
  bool timedOut GUARDED_BY(readMutex) = false;  // the last read had no answer in time

  bool OpenedByCaller() const REQUIRES(mutex) { return open && opener == std::this_thread::get_id(); }

  std::optional<std::wstring> TextLocked() const REQUIRES(mutex) {
    if (const auto wide = blocks.find(CF_UNICODETEXT); wide != blocks.end()) return ReadUnicodeTextBlock(wide->second);
    if (const auto narrow = blocks.find(CF_TEXT); narrow != blocks.end()) return ReadAnsiTextBlock(narrow->second);
    return std::nullopt;
  }

  // What the program offers for target; nullopt when it offers nothing.
  std::optional<std::pair<Atom, std::string>> Offer(Atom target) {
    MutexLock lock(mutex);
    if (!owned) return std::nullopt;
    if (target == atoms.targets) {
      std::vector<Atom> list = {atoms.targets, atoms.timestamp};
      if (TextLocked()) list.insert(list.end(), {atoms.utf8, atoms.textPlainUtf8, atoms.string});
      if (blocks.count(CF_HDROP) != 0) list.push_back(atoms.uriList);
      for (const auto& [id, name] : registeredNames) {
        if (blocks.count(id) != 0) list.push_back(XInternAtom(serve.get(), name.c_str(), False));
      }
      return std::pair<Atom, std::string>{XA_ATOM, std::string(reinterpret_cast<const char*>(list.data()),
                                                               list.size() * sizeof(Atom))};
    }
    if (target == atoms.utf8 || target == atoms.textPlainUtf8 || target == atoms.string) {
      const std::optional<std::wstring> text = TextLocked();
      if (!text) return std::nullopt;
      return std::pair<Atom, std::string>{target, target == atoms.string ? Latin1(*text) : EncodeUtf8(*text)};
    }
    if (target == atoms.uriList) {
      const auto drop = blocks.find(CF_HDROP);
      if (drop == blocks.end()) return std::nullopt;
      const auto paths = ReadFileDropBlock(drop->second);
      if (!paths) return std::nullopt;
      std::string list;
      for (const std::wstring& path : *paths) list += "file://" + PercentEncode(EncodeUtf8(path)) + "\r\n";
      return std::pair<Atom, std::string>{target, list};
    }
    for (const auto& [id, name] : registeredNames) {
      const auto block = blocks.find(id);
      if (block != blocks.end() && XInternAtom(serve.get(), name.c_str(), False) == target)
        return std::pair<Atom, std::string>{target, block->second};
    }
    return std::nullopt;
  }

  std::size_t Chunk() {
    MutexLock lock(mutex);
    if (chunk != 0) return chunk;
    const long words = XExtendedMaxRequestSize(serve.get()) > 0 ? XExtendedMaxRequestSize(serve.get())
                                                                 : XMaxRequestSize(serve.get());
    return std::min<std::size_t>(static_cast<std::size_t>(words) * 4 - 1024, 256 * 1024);
  }

  void Answer(const XSelectionRequestEvent& request) {
    Display* display = serve.get();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Obsolete requestors name no property: the target is used.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == atoms.clipboard) {
      if (const auto offer = Offer(request.target)) {
        const auto& [type, bytes] = *offer;
        const int format = type == XA_ATOM ? 32 : 8;
        const std::size_t unit = format == 32 ? sizeof(Atom) : 1;
        if (format == 8 && bytes.size() > Chunk()) {
          const long size = static_cast<long>(bytes.size());
          XSelectInput(display, request.requestor, PropertyChangeMask);
          XChangeProperty(display, request.requestor, property, atoms.incr, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(&size), 1);
          transfers.push_back(Transfer{request.requestor, property, type, bytes, 0, std::chrono::steady_clock::now()});
        } else {
          XChangeProperty(display, request.requestor, property, type, format, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size() / unit));
        }
        reply.property = property;
      }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
  }

  // The requestor took a piece of an INCR answer: the next one, or the empty end.
  void Continue(const XPropertyEvent& event) {
    if (event.state != PropertyDelete) return;
    for (auto transfer = transfers.begin(); transfer != transfers.end(); ++transfer) {
      if (transfer->requestor != event.window || transfer->property != event.atom) continue;
      const std::size_t piece = std::min(Chunk(), transfer->bytes.size() - transfer->sent);
      XChangeProperty(serve.get(), transfer->requestor, transfer->property, transfer->type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(transfer->bytes.data() + transfer->sent),
                      static_cast<int>(piece));
      transfer->sent += piece;
      transfer->lastStep = std::chrono::steady_clock::now();
      if (piece == 0) {
        XSelectInput(serve.get(), transfer->requestor, NoEventMask);
        transfers.erase(transfer);
      }
      XFlush(serve.get());
      return;
    }
  }

  void Serve() {
    Display* display = serve.get();
    while (!stopping && !x11::IsLost(display)) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
          Answer(event.xselectionrequest);
        } else if (event.type == SelectionClear && event.xselectionclear.selection == atoms.clipboard) {
          // Another program copied: what this program set is no longer the clipboard.
          MutexLock lock(mutex);
          owned = false;
          owner = nullptr;
          blocks.clear();
        } else if (event.type == PropertyNotify) {
          Continue(event.xproperty);
        }
      }
      const auto now = std::chrono::steady_clock::now();
      std::erase_if(transfers, [now](const Transfer& t) { return now - t.lastStep > kStalledTransfer; });
      pollfd descriptors[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (poll(descriptors, 2, 1000) > 0 && (descriptors[1].revents & POLLIN) != 0) {
        char drained[16];
        (void)!::read(wake[0], drained, sizeof drained);
      }
    }
  }

  void Wake() { (void)!::write(wake[1], "w", 1); }

  // Takes the selection for what the program set; false when the server did not give it.
  bool TakeSelection() {
    Display* display = serve.get();
    XSetSelectionOwner(display, atoms.clipboard, serveWindow, CurrentTime);
    const bool taken = XGetSelectionOwner(display, atoms.clipboard) == serveWindow;
    Wake();  // events the reply read in are the owner thread's
    return taken;
  }

  // Reads target from the selection's owner, INCR included.
  std::optional<std::string> ReadTarget(Atom target, std::chrono::milliseconds timeout) REQUIRES(readMutex) {
    Display* display = read.get();
    if (x11::IsLost(display)) return std::nullopt;
    XDeleteProperty(display, readWindow, atoms.property);
    XConvertSelection(display, atoms.clipboard, target, atoms.property, readWindow, CurrentTime);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto left = [deadline] {
      return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    };
    XEvent event;
    const Window window = readWindow;
    timedOut = false;
    if (!x11::WaitForEvent(display, event, left(), [window](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.requestor == window;
        })) {
      timedOut = true;
      return std::nullopt;
    }
    if (event.xselection.property == None) return std::nullopt;
    const auto take = [&](Atom& type) {
      std::string bytes;
      Atom actual = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, window, atoms.property, 0, 0x1FFFFFFF, True, AnyPropertyType, &actual, &format,
                             &count, &after, &data) == Success &&
          data != nullptr) {
        const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
        bytes.assign(reinterpret_cast<const char*>(data), count * unit);
        XFree(data);
      }
      type = actual;
      return bytes;
    };
    Atom type = None;
    std::string bytes = take(type);
    if (type != atoms.incr) return bytes;
    std::string whole;
    const Atom property = atoms.property;
    for (;;) {
      if (!x11::WaitForEvent(display, event, left(), [window, property](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                   e.xproperty.state == PropertyNewValue;
          })) {
        return std::nullopt;  // a transfer cut off is no text
      }
      const std::string piece = take(type);
      if (piece.empty()) return whole;
      whole += piece;
    }
  }

  // The targets the owner offers; empty when it does not answer.
  std::vector<Atom> Targets(std::chrono::milliseconds timeout) REQUIRES(readMutex) {
    std::vector<Atom> list;
    const std::optional<std::string> bytes = ReadTarget(atoms.targets, timeout);
    if (!bytes) return list;
    for (std::size_t at = 0; at + sizeof(long) <= bytes->size(); at += sizeof(long)) {
      long value = 0;
      std::memcpy(&value, bytes->data() + at, sizeof value);
      list.push_back(static_cast<Atom>(value));
    }
    return list;
  }

  // Whether the selection is still this program's: another program's
  // taking it may not have reached the owner thread yet.
  bool StillOwned() REQUIRES(readMutex) {
    if (x11::IsLost(read.get())) return false;
    const bool mine = XGetSelectionOwner(read.get(), atoms.clipboard) == serveWindow;
    if (!mine) {
      MutexLock lock(mutex);
      owned = false;
      owner = nullptr;
      blocks.clear();
    }
    return mine;
  }

  // The block of format from another owner.
  std::optional<std::string> ReadFormat(unsigned format, std::chrono::milliseconds timeout,
                                        const std::string& registeredName) REQUIRES(readMutex) {
    Display* display = read.get();
    if (format == CF_UNICODETEXT || format == CF_TEXT) {
      std::optional<std::wstring> text;
      for (const Atom target : {atoms.utf8, atoms.textPlainUtf8}) {
        if (const auto bytes = ReadTarget(target, timeout)) {
          text = DecodeUtf8(*bytes);
          break;
        }
        if (timedOut) return std::nullopt;  // an owner that does not answer is not asked again
      }
      if (!text) {
        if (const auto bytes = ReadTarget(atoms.string, timeout)) text = FromLatin1(*bytes);
      }
      if (!text) return std::nullopt;
      return format == CF_UNICODETEXT ? MakeUnicodeTextBlock(*text) : MakeAnsiTextBlock(*text);
    }
    if (format == CF_HDROP) {
      const auto list = ReadTarget(atoms.uriList, timeout);
      if (!list) return std::nullopt;
      const std::vector<std::wstring> paths = PathsOfUriList(*list);
      if (paths.empty()) return std::nullopt;
      return MakeFileDropBlock(paths, true);
    }
    if (registeredName.empty()) return std::nullopt;
    return ReadTarget(XInternAtom(display, registeredName.c_str(), False), timeout);
  }
};

X11Clipboard::X11Clipboard(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {
  m_impl->owner_thread = std::thread([impl = m_impl.get()] { impl->Serve(); });
}

std::unique_ptr<X11Clipboard> X11Clipboard::Connect(const char* displayName) {
  auto impl = std::make_unique<Impl>();
  impl->serve = x11::OpenDisplay(displayName);
  x11::DisplayPtr read = x11::OpenDisplay(displayName);
  if (!impl->serve || !read || pipe(impl->wake) != 0) return nullptr;
  impl->atoms = InternAtoms(impl->serve.get());
  const auto makeWindow = [](Display* display) {
    return XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
  };
  impl->serveWindow = makeWindow(impl->serve.get());
  {
    MutexLock lock(impl->readMutex);
    impl->read = std::move(read);
    impl->readWindow = makeWindow(impl->read.get());
    XSelectInput(impl->read.get(), impl->readWindow, PropertyChangeMask);
    XSync(impl->read.get(), False);
  }
  XSync(impl->serve.get(), False);
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(impl)));
}

X11Clipboard::~X11Clipboard() {
  m_impl->stopping = true;
  m_impl->Wake();
  m_impl->owner_thread.join();
  close(m_impl->wake[0]);
  close(m_impl->wake[1]);
}

bool X11Clipboard::Open(WindowHandle owner) {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  if (impl.open && !impl.OpenedByCaller()) return false;
  if (!impl.open) impl.changed = false;
  impl.open = true;
  impl.opener = std::this_thread::get_id();
  impl.openerWindow = owner;
  return true;
}

bool X11Clipboard::Close() {
  Impl& impl = *m_impl;
  bool take = false;
  {
    MutexLock lock(impl.mutex);
    if (!impl.OpenedByCaller()) return false;
    impl.open = false;
    impl.opener = {};
    take = impl.changed;
    impl.changed = false;
  }
  if (take) {
    const bool taken = impl.TakeSelection();
    MutexLock lock(impl.mutex);
    impl.owned = taken;
  }
  {
    MutexLock lock(impl.mutex);
    impl.openerWindow = nullptr;
  }
  return true;
}

bool X11Clipboard::Empty() {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  if (!impl.OpenedByCaller()) return false;
  impl.blocks.clear();
  impl.owner = impl.openerWindow;
  impl.changed = true;
  return true;
}

bool X11Clipboard::SetData(unsigned format, std::string block) {
  Impl& impl = *m_impl;
  MutexLock lock(impl.mutex);
  if (format == 0 || !impl.OpenedByCaller()) return false;
  impl.blocks[format] = std::move(block);
  impl.changed = true;
  return true;
}

std::optional<std::string> X11Clipboard::GetData(unsigned format) {
  Impl& impl = *m_impl;
  MutexLock reading(impl.readMutex);
  bool owned = false;
  {
    MutexLock lock(impl.mutex);
    if (!impl.OpenedByCaller()) return std::nullopt;
    owned = impl.owned;
  }
  if (owned) impl.StillOwned();
  std::chrono::milliseconds timeout;
  std::string registeredName;
  {
    MutexLock lock(impl.mutex);
    if (impl.owned || impl.changed) {
      if (const auto found = impl.blocks.find(format); found != impl.blocks.end()) return found->second;
      if (format == CF_UNICODETEXT || format == CF_TEXT) {
        const std::optional<std::wstring> text = impl.TextLocked();
        if (!text) return std::nullopt;
        return format == CF_UNICODETEXT ? MakeUnicodeTextBlock(*text) : MakeAnsiTextBlock(*text);
      }
      return std::nullopt;
    }
    timeout = impl.readTimeout;
    if (const auto name = impl.registeredNames.find(format); name != impl.registeredNames.end()) registeredName = name->second;
  }
  return impl.ReadFormat(format, timeout, registeredName);
}

bool X11Clipboard::IsFormatAvailable(unsigned format) {
  Impl& impl = *m_impl;
  MutexLock reading(impl.readMutex);
  bool owned = false;
  {
    MutexLock lock(impl.mutex);
    owned = impl.owned;
  }
  if (owned) impl.StillOwned();
  std::chrono::milliseconds timeout;
  std::string registeredName;
  {
    MutexLock lock(impl.mutex);
    if (impl.owned) {
      if (impl.blocks.count(format) != 0) return true;
      return (format == CF_TEXT || format == CF_UNICODETEXT) && impl.TextLocked().has_value();
    }
    timeout = impl.readTimeout;
    if (const auto name = impl.registeredNames.find(format); name != impl.registeredNames.end()) registeredName = name->second;
  }
  const std::vector<Atom> targets = impl.Targets(timeout);
  const auto offers = [&](Atom target) { return std::find(targets.begin(), targets.end(), target) != targets.end(); };
  if (format == CF_TEXT || format == CF_UNICODETEXT)
    return offers(impl.atoms.utf8) || offers(impl.atoms.textPlainUtf8) || offers(impl.atoms.string);
  if (format == CF_HDROP) return offers(impl.atoms.uriList);
  return !registeredName.empty() && offers(XInternAtom(impl.read.get(), registeredName.c_str(), False));
}

WindowHandle X11Clipboard::GetOwner() {
  MutexLock lock(m_impl->mutex);
  return m_impl->owned ? m_impl->owner : nullptr;
}

unsigned X11Clipboard::RegisterFormat(std::wstring_view name) {
  // The ids are the in-process table's, so a format keeps its id whichever clipboard is in force.
  const unsigned id = GetInProcessClipboard().RegisterFormat(name);
  if (id == 0) return 0;
  MutexLock lock(m_impl->mutex);
  m_impl->registeredNames.emplace(id, EncodeUtf8(name));
  return id;
}

void X11Clipboard::SetReadTimeout(std::chrono::milliseconds timeout) {
  MutexLock lock(m_impl->mutex);
  m_impl->readTimeout = timeout;
}

void X11Clipboard::SetIncrementalChunk(std::size_t bytes) {
  MutexLock lock(m_impl->mutex);
  m_impl->chunk = bytes;
}

}  // namespace os
