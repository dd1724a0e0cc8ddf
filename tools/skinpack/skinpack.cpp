// Packs a skin folder into a zip archive whose entries are encrypted with a
// password (traditional zip encryption, which the UI library reads).
//
//   talvex_skinpack <skin folder> <archive> <password file>
//
// The password comes from a file so it never appears on a command line. The
// archive is written to a temporary name and renamed over the old one, so a
// failed run leaves the previous archive intact. Entries are sorted and
// carry a fixed time, so the same skin always gives the same archive.
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "uilib/zip_crypto.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The files of the skin, by their path inside it with "/" separators; files
// and folders whose names start with "." are left out.
std::vector<std::string> SkinFiles(const fs::path& root) {
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string leaf = it->path().filename().string();
    if (!leaf.empty() && leaf.front() == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) names.push_back(fs::relative(it->path(), root).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::array<std::uint8_t, 10> RandomHeader() {
  std::random_device device;
  std::array<std::uint8_t, 10> bytes{};
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(device() & 0xFF);
  return bytes;
}

// Deflates and, with a password, encrypts the entry here and hands minizip
// the raw result: the system's minizip cannot encrypt (see zip_crypto.h).
bool AddEntry(zipFile zip, const std::string& name, const std::string& bytes, const std::string& password) {
  zip_fileinfo info{};
  info.tmz_date.tm_year = 2024;
  info.tmz_date.tm_mon = 0;
  info.tmz_date.tm_mday = 1;
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  std::optional<std::string> data = zipcrypto::Deflate(bytes);
  if (!data) return false;
  if (!password.empty()) *data = zipcrypto::Encrypt(*data, password, static_cast<std::uint32_t>(crc), RandomHeader());
  const uLong encryptedFlag = password.empty() ? 0 : 1;
  constexpr int kRaw = 1;
  if (zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_BEST_COMPRESSION, kRaw, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                              0, encryptedFlag, 0) != ZIP_OK) {
    return false;
  }
  const bool written =
      data->empty() || zipWriteInFileInZip(zip, data->data(), static_cast<unsigned>(data->size())) == ZIP_OK;
  return zipCloseFileInZipRaw64(zip, bytes.size(), crc) == ZIP_OK && written;
}

int Pack(const fs::path& skin, const fs::path& archive, const std::string& password) {
  std::error_code ec;
  if (!fs::is_directory(skin, ec)) {
    std::cerr << "skinpack: not a folder: " << skin << "\n";
    return 1;
  }
  const fs::path temporary = archive.string() + ".tmp";
  zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    std::cerr << "skinpack: cannot create " << temporary << "\n";
    return 1;
  }
  bool ok = true;
  for (const std::string& name : SkinFiles(skin)) {
    const std::optional<std::string> bytes = ReadFile(skin / name);
    if (!bytes || bytes->size() > 0x7FFFFFFF || !AddEntry(zip, name, *bytes, password)) {
      std::cerr << "skinpack: cannot add " << name << "\n";
      ok = false;
      break;
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
  if (ok) fs::rename(temporary, archive, ec);
  if (!ok || ec) {
    fs::remove(temporary, ec);
    std::cerr << "skinpack: failed to write " << archive << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: talvex_skinpack <skin folder> <archive> <password file>\n";
    return 2;
  }
  const std::optional<std::string> password = ReadFile(argv[3]);
  if (!password) {
    std::cerr << "skinpack: cannot read the password file\n";
    return 1;
  }
  std::string secret = *password;
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  return Pack(argv[1], argv[2], secret);
}
