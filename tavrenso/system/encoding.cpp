#include "tavrenso/system/encoding.h"

#include "platform/kernel.h"
#include "platform/text.h"

namespace tavrenso {

namespace {
constexpr std::uint32_t invalid_code_page = 65025;
constexpr std::uint32_t utf16le_code_page = 65026;
constexpr std::uint32_t utf16be_code_page = 65027;

// Measures, sizes out to the measure and converts; 0 when either step fails.
int decode_into(encoding_t source, const std::string& bytes, std::wstring& out) {
  const auto count = static_cast<std::int32_t>(bytes.size());
  const int needed = multi_byte_to_wide(source, bytes.data(), count, nullptr, 0);
  if (needed == 0) return 0;
  out.resize(static_cast<std::wstring::size_type>(needed));
  return multi_byte_to_wide(source, bytes.data(), count, &out[0], needed);
}
}  // namespace

std::uint32_t code_page_of(encoding_t encoding) {
  switch (encoding) {
    case encoding_ansi: return CP_ACP;
    case encoding_utf8: return CP_UTF8;
    case encoding_utf7: return CP_UTF7;
    case encoding_utf16le: return utf16le_code_page;
    case encoding_utf16be: return utf16be_code_page;
    default: return invalid_code_page;
  }
}

int multi_byte_to_wide(encoding_t source, const char* bytes, std::int32_t count, wchar_t* out,
                       std::int32_t capacity) {
  const std::uint32_t code_page = code_page_of(source);
  if (bytes == nullptr || count == 0 || code_page == invalid_code_page) return 0;
  // A negative count or capacity would let the platform read or write past
  // the caller's buffers; nobody passes one, so it is refused.
  if (count < 0 || capacity < 0) return 0;
  const int result = MultiByteToWideChar(code_page, 0, bytes, count, out, capacity);
  return result < 0 ? 0 : result;
}

std::uint32_t convert_encoding(encoding_t source, const std::string& bytes, encoding_t target,
                               std::wstring& out) {
  if (bytes.empty()) {
    out.clear();
    return 0;
  }
  switch (code_page_of(target)) {
    case utf16le_code_page:
      return static_cast<std::uint32_t>(decode_into(source, bytes, out));
    case utf16be_code_page: {
      std::wstring decoded;
      const int converted = decode_into(source, bytes, decoded);
      if (converted == 0) {
        if (!decoded.empty()) out.resize(decoded.size());
        return 0;
      }
      // wchar_t holds a code point: go through UTF-16 units so that characters
      // beyond the BMP come out as their two swapped surrogates.
      const std::u16string units = platform::to_utf16(decoded.substr(0, static_cast<std::size_t>(converted)));
      out.resize(units.size());
      for (std::size_t i = 0; i < units.size(); ++i) {
        const auto u = static_cast<std::uint16_t>(units[i]);
        out[i] = static_cast<wchar_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
      }
      return static_cast<std::uint32_t>(units.size());
    }
    default:
      return 0;
  }
}

}  // namespace tavrenso
