// Run-time loading of a shared library of the program's own. Only a full
// path opens: a bare name would be looked up along the library search path,
// where anyone who can write a folder of that path could put a library of
// the same name.
#pragma once

#include <filesystem>
#include <string>

namespace os {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();  // closes
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // Opens the library at that absolute path, closing any open one; false
  // (with Error() telling why) for a relative path or a failed load.
  bool Open(const std::filesystem::path& path);
  // The address of an exported symbol; null when closed or not exported.
  void* Symbol(const char* name) const;
  // The symbol as a function pointer of type Fn.
  template <class Fn>
  Fn Get(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace os
