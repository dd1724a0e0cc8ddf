#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "commands/lnk/lnk.h"
#include "os/file_io.h"
#include "os/paths.h"

namespace lnk {

MemoryBuffer::MemoryBuffer(std::uint32_t size) { Allocate(size); }

MemoryBuffer::MemoryBuffer(const MemoryBuffer& other) { CopyFrom(other); }

MemoryBuffer& MemoryBuffer::operator=(const MemoryBuffer& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

MemoryBuffer::~MemoryBuffer() { Release(); }

bool MemoryBuffer::CopyFrom(const MemoryBuffer& other) {
  if (!Allocate(other.m_size)) return false;
  if (m_size != 0) std::memcpy(m_data, other.m_data, m_size);
  return true;
}

bool MemoryBuffer::Allocate(std::uint32_t n) {
  Release();
  if (n == 0) return true;
  m_data = new (std::nothrow) unsigned char[n];
  if (m_data == nullptr) return false;
  m_size = n;
  return true;
}

bool MemoryBuffer::Resize(std::uint32_t n) {
  unsigned char* block = nullptr;
  if (n != 0) {
    block = new (std::nothrow) unsigned char[n];
    if (block == nullptr) return false;
    if (m_size != 0) std::memcpy(block, m_data, std::min(m_size, n));
  }
  delete[] m_data;
  m_data = block;
  m_size = n;
  return true;
}

void MemoryBuffer::Release() {
  delete[] m_data;
  m_data = nullptr;
  m_size = 0;
}

bool MemoryBuffer::ReadFromFile(const std::string& path) {
  const std::optional<std::string> bytes = os::ReadRegularFile(os::PathFromAnsi(path), kMaxFileBytes);
  if (!bytes) return false;
  if (!Allocate(static_cast<std::uint32_t>(bytes->size()))) return false;
  if (!bytes->empty()) std::memcpy(m_data, bytes->data(), bytes->size());
  return true;
}

bool MemoryBuffer::AppendBytes(const void* bytes, std::uint32_t count) {
  if (count == 0) return true;
  if (count > std::numeric_limits<std::uint32_t>::max() - m_size) return false;
  const std::uint32_t offset = m_size;
  if (!Resize(m_size + count)) return false;
  std::memcpy(m_data + offset, bytes, count);
  return true;
}

bool MemoryBuffer::AppendByte(std::uint8_t value) { return AppendBytes(&value, 1); }

bool MemoryBuffer::AppendU16(std::uint16_t value) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
  return AppendBytes(bytes, 2);
}

bool MemoryBuffer::AppendU32(std::uint32_t value) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return AppendBytes(bytes, 4);
}

void MemoryBuffer::PutU16(std::uint32_t offset, std::uint16_t value) {
  if (offset > m_size || m_size - offset < 2) return;
  m_data[offset] = static_cast<unsigned char>(value);
  m_data[offset + 1] = static_cast<unsigned char>(value >> 8);
}

}  // namespace lnk
