#include "textio/io_error.h"

#include "textio/decimal.h"

namespace textio {
namespace {

// The message's text as it is put together, without the C library's formatted output (stdio is
// the system edge's).
constexpr std::string_view kLongestMessage = "Runtime error 65535 at FFFF:FFFF.\r\n";
static_assert(sizeof RuntimeErrorMessage{}.text >= kLongestMessage.size());
struct MessageText {
  char* out;
  size_t length;

  void Append(std::string_view piece) {
    for (const char c : piece) out[length++] = c;
  }
  // At least `width` digits, with leading zeros.
  void AppendDecimal(uint16_t value, size_t width) {
    char digits[kLongestDecimal];
    const size_t count = FormatDecimal(value, digits);
    for (size_t i = count; i < width; ++i) out[length++] = '0';
    Append({digits, count});
  }
  // Four upper-case hexadecimal digits.
  void AppendHex(uint16_t value) {
    for (int shift = 12; shift >= 0; shift -= 4)
      out[length++] = "0123456789ABCDEF"[value >> shift & 0xF];
  }
};

}  // namespace

// With none given, the record written before any console is made (a test of the files alone).
void UseIoErrorRecord(IoErrorRecord* record) {
  io_error_detail::runRecord = record != nullptr ? record : &io_error_detail::unreadRecord;
}

uint16_t SourceUnitNumber(std::string_view fileName, SourceUnits units) {
  // Compilers on Windows name the file with backslashes.
  const size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == fileName) return static_cast<uint16_t>(i + 1);
  }
  return 0;
}

RuntimeErrorMessage FormatRuntimeError(uint16_t code, uint16_t unit, uint16_t line) {
  RuntimeErrorMessage message;
  message.code = code;
  MessageText text{message.text, 0};
  text.Append("Runtime error ");
  text.AppendDecimal(code, 3);
  text.Append(" at ");
  text.AppendHex(unit);
  text.Append(":");
  text.AppendHex(line);
  text.Append(".\r\n");
  message.length = text.length;
  return message;
}

RuntimeErrorMessage FormatRuntimeError(uint16_t code, SourceLocation where, SourceUnits units) {
  return FormatRuntimeError(code, SourceUnitNumber(where.file_name(), units),
                            static_cast<uint16_t>(where.line()));
}

}  // namespace textio
