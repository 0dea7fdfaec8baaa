#include "win32/update/pe_image.hpp"

#include <algorithm>

#include "platform/update/version.hpp"

namespace morvellan::platform {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Little-endian reads that fail instead of reading past the end.
std::optional<std::uint16_t> u16(Bytes b, std::size_t at) {
  if (at > b.size() || b.size() - at < 2) return std::nullopt;
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::optional<std::uint32_t> u32(Bytes b, std::size_t at) {
  if (at > b.size() || b.size() - at < 4) return std::nullopt;
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

constexpr std::uint16_t image_file_executable = 0x0002;
constexpr std::uint16_t image_file_dll = 0x2000;
constexpr std::uint32_t resource_type_version = 16;
constexpr std::uint32_t fixed_file_info_signature = 0xFEEF04BD;
constexpr std::size_t max_sections = 96;  // the loader's own limit

struct Section {
  std::uint32_t virtual_address, virtual_size, raw_size, raw_offset;
};

class Image {
 public:
  Image(Bytes bytes, std::vector<Section> sections) : bytes_(bytes), sections_(std::move(sections)) {}

  // The file bytes an address range of the loaded image comes from.
  std::optional<Bytes> at_rva(std::uint32_t rva, std::uint32_t length) const {
    for (const auto& s : sections_) {
      if (rva < s.virtual_address || rva - s.virtual_address >= std::max(s.virtual_size, s.raw_size)) continue;
      // Only the section's raw part is in the file; the rest is zeros the loader adds.
      const std::uint64_t offset = rva - s.virtual_address;
      if (offset + length > s.raw_size) return std::nullopt;
      const std::uint64_t file_at = std::uint64_t(s.raw_offset) + offset;
      if (file_at + length > bytes_.size()) return std::nullopt;
      return bytes_.subspan(static_cast<std::size_t>(file_at), length);
    }
    return std::nullopt;
  }

 private:
  Bytes bytes_;
  std::vector<Section> sections_;
};

std::string ascii_of_utf16(Bytes b, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t at = from; at + 2 <= to; at += 2) {
    std::uint16_t c = static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
    if (c == 0) break;
    text += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return text;
}

// One block of the version resource: wLength, wValueLength, wType, a NUL-ended UTF-16 key,
// padding to four bytes, the value, padding, the children. Offsets are from the resource's start,
// which the format aligns on four bytes.
struct Block {
  std::size_t end = 0;
  std::string key;
  std::size_t value_start = 0;
  std::size_t value_length = 0;  // bytes, as far as the block allows
  std::size_t children_start = 0;
};

std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

Result<Block> read_block(Bytes data, std::size_t at, std::size_t limit) {
  auto length = u16(data, at);
  auto value_length = u16(data, at + 2);
  auto type = u16(data, at + 4);
  if (!length || !value_length || !type || *length < 6 || at + *length > limit)
    return error("sürüm bilgisi bozuk");
  Block block;
  block.end = at + *length;
  std::size_t p = at + 6;
  for (;; p += 2) {
    auto c = u16(data, p);
    if (!c || p + 2 > block.end) return error("sürüm bilgisi bozuk");
    if (*c == 0) break;
  }
  block.key = ascii_of_utf16(data, at + 6, p);
  block.value_start = std::min(align4(p + 2), block.end);
  // Text values count characters, binary ones bytes; some writers get the unit wrong, so the
  // value is cut at the block's end either way.
  const std::size_t bytes = *type == 1 ? std::size_t(*value_length) * 2 : *value_length;
  block.value_length = std::min(bytes, block.end - block.value_start);
  block.children_start = std::min(align4(block.value_start + block.value_length), block.end);
  return block;
}

// Calls `visit` for every child block of `parent`.
template <class Visit>
Result<> for_children(Bytes data, const Block& parent, Visit&& visit) {
  for (std::size_t at = parent.children_start; at + 6 <= parent.end;) {
    auto child = read_block(data, at, parent.end);
    if (!child) return std::unexpected(child.error());
    if (auto r = visit(*child); !r) return r;
    at = align4(child->end);
  }
  return {};
}

Result<PeVersion> read_version_resource(Bytes data) {
  auto root = read_block(data, 0, data.size());
  if (!root) return std::unexpected(root.error());
  if (root->key != "VS_VERSION_INFO" || root->value_length < 52) return error("sürüm bilgisi bozuk");
  const std::size_t fixed = root->value_start;
  if (u32(data, fixed) != fixed_file_info_signature) return error("sürüm bilgisi bozuk");
  PeVersion version;
  auto split = [&](std::size_t at, std::array<std::uint16_t, 4>& out) {
    const std::uint32_t ms = *u32(data, at);
    const std::uint32_t ls = *u32(data, at + 4);
    out = {static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms & 0xFFFF),
           static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls & 0xFFFF)};
  };
  split(fixed + 8, version.file_version);
  split(fixed + 16, version.product_version);

  auto r = for_children(data, *root, [&](const Block& info) -> Result<> {
    if (info.key != "StringFileInfo") return {};
    return for_children(data, info, [&](const Block& table) -> Result<> {
      return for_children(data, table, [&](const Block& entry) -> Result<> {
        if (entry.key == "ProductVersion")
          version.product_version_texts.push_back(
              ascii_of_utf16(data, entry.value_start, entry.value_start + entry.value_length));
        return {};
      });
    });
  });
  if (!r) return std::unexpected(r.error());
  return version;
}

struct DirectoryEntry {
  std::uint32_t name;
  std::uint32_t offset;
};

// The entries of the resource directory at `offset` (from the start of the resources).
Result<std::vector<DirectoryEntry>> directory(const Image& image, std::uint32_t base_rva, std::uint32_t offset) {
  auto header = image.at_rva(base_rva + offset, 16);
  if (!header) return error("kaynak tablosu bozuk");
  const std::uint32_t count = std::uint32_t(*u16(*header, 12)) + *u16(*header, 14);
  auto entries = image.at_rva(base_rva + offset + 16, count * 8);
  if (!entries) return error("kaynak tablosu bozuk");
  std::vector<DirectoryEntry> out;
  for (std::uint32_t i = 0; i < count; ++i) out.push_back({*u32(*entries, i * 8), *u32(*entries, i * 8 + 4)});
  return out;
}

constexpr std::uint32_t subdirectory_bit = 0x80000000u;

Result<std::optional<PeVersion>> read_version(const Image& image, std::uint32_t resource_rva,
                                              std::uint32_t resource_size) {
  if (resource_rva == 0 || resource_size == 0) return std::nullopt;
  auto types = directory(image, resource_rva, 0);
  if (!types) return std::unexpected(types.error());
  for (const auto& type : *types) {
    if (type.name != resource_type_version) continue;
    // Type, then name, then language: the first name and the first language are the record.
    std::uint32_t offset = type.offset;
    for (int level = 0; level < 2; ++level) {
      if (!(offset & subdirectory_bit)) return error("kaynak tablosu bozuk");
      auto entries = directory(image, resource_rva, offset & ~subdirectory_bit);
      if (!entries) return std::unexpected(entries.error());
      if (entries->empty()) return std::nullopt;
      offset = entries->front().offset;
    }
    if (offset & subdirectory_bit) return error("kaynak tablosu bozuk");
    auto entry = image.at_rva(resource_rva + offset, 16);
    if (!entry) return error("kaynak tablosu bozuk");
    auto data = image.at_rva(*u32(*entry, 0), *u32(*entry, 4));
    if (!data) return error("sürüm bilgisi dosyanın dışında");
    auto version = read_version_resource(*data);
    if (!version) return std::unexpected(version.error());
    return std::optional<PeVersion>(std::move(*version));
  }
  return std::nullopt;
}

}  // namespace

std::string pe_machine_name(std::uint16_t machine) {
  switch (machine) {
    case pe_machine_x86:
      return "x86";
    case pe_machine_amd64:
      return "x86-64";
    case pe_machine_arm64:
      return "ARM64";
    case 0x01C4:
      return "ARM";
    case 0x0200:
      return "IA-64";
    default: {
      static constexpr char hex[] = "0123456789ABCDEF";
      std::string name = "makine 0x";
      for (int shift = 12; shift >= 0; shift -= 4) name += hex[(machine >> shift) & 0xF];
      return name;
    }
  }
}

Result<PeImage> read_pe_image(Bytes bytes) {
  const Error not_pe{"bir Windows programı değil"};
  if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return std::unexpected(not_pe);
  const std::uint32_t pe = *u32(bytes, 0x3C);
  if (!u32(bytes, pe) || *u32(bytes, pe) != 0x00004550) return std::unexpected(not_pe);  // "PE\0\0"
  const std::size_t coff = std::size_t(pe) + 4;
  auto machine = u16(bytes, coff);
  auto section_count = u16(bytes, coff + 2);
  auto optional_size = u16(bytes, coff + 16);
  auto characteristics = u16(bytes, coff + 18);
  if (!machine || !section_count || !optional_size || !characteristics) return error("program başlığı eksik");

  PeImage image;
  image.machine = *machine;
  image.executable = (*characteristics & image_file_executable) && !(*characteristics & image_file_dll);

  const std::size_t optional = coff + 20;
  auto magic = u16(bytes, optional);
  if (!magic || (*magic != 0x10B && *magic != 0x20B)) return error("program başlığı bozuk");
  image.pe32_plus = *magic == 0x20B;
  const std::size_t directories_count_at = optional + (image.pe32_plus ? 108 : 92);
  const std::size_t directories_at = directories_count_at + 4;
  auto subsystem = u16(bytes, optional + 68);
  auto directory_count = u32(bytes, directories_count_at);
  if (!subsystem || !directory_count || directories_at - optional > *optional_size)
    return error("program başlığı bozuk");
  image.subsystem = *subsystem;

  std::uint32_t resource_rva = 0, resource_size = 0;
  if (*directory_count > 2) {
    if (directories_at + 3 * 8 - optional > *optional_size) return error("program başlığı bozuk");
    resource_rva = *u32(bytes, directories_at + 16);
    resource_size = *u32(bytes, directories_at + 20);
  }

  if (*section_count > max_sections) return error("program başlığı bozuk");
  const std::size_t table = optional + *optional_size;
  std::vector<Section> sections;
  for (std::size_t i = 0; i < *section_count; ++i) {
    const std::size_t at = table + i * 40;
    auto virtual_size = u32(bytes, at + 8);
    auto virtual_address = u32(bytes, at + 12);
    auto raw_size = u32(bytes, at + 16);
    auto raw_offset = u32(bytes, at + 20);
    if (!virtual_size || !virtual_address || !raw_size || !raw_offset) return error("bölüm tablosu eksik");
    sections.push_back({*virtual_address, *virtual_size, *raw_size, *raw_offset});
  }

  auto version = read_version(Image(bytes, std::move(sections)), resource_rva, resource_size);
  if (!version) return std::unexpected(version.error());
  image.version = std::move(*version);
  return image;
}

Result<> check_installer_image(Bytes bytes, std::string_view version, std::uint16_t machine) {
  auto fail = [](const std::string& why) { return error("indirilen kurulum dosyası " + why); };
  auto image = read_pe_image(bytes);
  if (!image) return fail(image.error().message);
  if (!image->executable) return fail("bir program değil");
  if (image->machine != machine || image->pe32_plus != (machine != pe_machine_x86))
    return fail("bu bilgisayarın işlemcisi için değil (" + pe_machine_name(image->machine) + "; gereken " +
                pe_machine_name(machine) + ")");
  if (!image->version) return fail("sürüm bilgisi taşımıyor");
  const auto& texts = image->version->product_version_texts;
  if (texts.empty()) return fail("sürüm bilgisinde ürün sürümü yok");
  for (const auto& text : texts)
    if (text != version)
      return fail("sürümü (" + text + ") sunulan sürüm (" + std::string(version) + ") değil");
  auto expected = parse_version(version);
  if (!expected) return fail("için sunulan sürüm okunamadı: " + std::string(version));
  const auto& numeric = image->version->product_version;
  if (numeric[0] != expected->major || numeric[1] != expected->minor || numeric[2] != expected->patch)
    return fail("sürüm numarası (" + std::to_string(numeric[0]) + "." + std::to_string(numeric[1]) + "." +
                std::to_string(numeric[2]) + ") sunulan sürüm (" + std::string(version) + ") değil");
  return {};
}

}  // namespace morvellan::platform
