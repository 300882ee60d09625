// Number tokens over a stream that arrives in chunks, against a reference reading of the whole
// stream at once: the same tokens, values and positions whatever the chunk sizes and whether the
// separators are passed a byte or a word at a time, and every value printed back reads as itself.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "checks.h"
#include "input_bytes.h"
#include "textio/number_token.h"

namespace fuzz {
namespace {

using textio::TokenResult;

constexpr size_t kLargestChunk = 128;  // a file stream's buffer, a typed line's

// The bytes arrive in chunks, as a file's blocks or a keyboard's lines: Peek() takes the next
// chunk only when the current one is used up. With `wordScan`, the separators in a chunk are
// passed by the word scan, as the streams pass them; without, the token reader passes them a byte
// at a time.
class ChunkedSource {
 public:
  ChunkedSource(std::string_view bytes, std::span<const size_t> chunks, bool wordScan)
      : bytes_(bytes), chunks_(chunks), wordScan_(wordScan) {}

  void SkipSeparators() {
    if (!wordScan_) return;
    const auto* const data = reinterpret_cast<const uint8_t*>(bytes_.data());
    while (Peek() >= 0) {
      position_ = static_cast<size_t>(
          textio::SkipSeparatorBytes(data + position_, data + available_) - data);
      if (position_ < available_) return;
    }
  }

  int Peek() {
    if (position_ == available_) {
      if (available_ == bytes_.size()) return -1;
      available_ = std::min(bytes_.size(), available_ + chunks_[refills_++ % chunks_.size()]);
    }
    return static_cast<uint8_t>(bytes_[position_]);
  }
  void Advance() {
    if (position_ == available_) advancedUnseen_ = true;
    ++position_;
  }
  size_t Position() const { return position_; }
  bool AdvancedUnseen() const { return advancedUnseen_; }

 protected:
  std::string_view bytes_;
  std::span<const size_t> chunks_;
  size_t position_ = 0;
  size_t available_ = 0;
  size_t refills_ = 0;
  bool advancedUnseen_ = false;
  bool wordScan_;
};

// The same, offering the bytes of its chunk where they are, as the streams do: the reader then
// reads the tokens that a chunk holds whole where they are.
class HeldChunkedSource : public ChunkedSource {
 public:
  using ChunkedSource::ChunkedSource;
  std::span<const uint8_t> Held() const {
    return {reinterpret_cast<const uint8_t*>(bytes_.data()) + position_, available_ - position_};
  }
  void Skip(size_t count) { position_ += count; }
};

struct Outcome {
  TokenResult result = TokenResult::kEndOfData;
  int32_t value = 0;
  size_t end = 0;  // where the next read starts
  bool operator==(const Outcome&) const = default;
};

// The value of a whole token, worked out with the standard library's conversions.
std::optional<int32_t> ReferenceValue(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  const bool hexadecimal = !token.empty() && token[0] == '$';
  if (hexadecimal) token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  const char* last = token.data() + token.size();
  const auto [stop, error] = std::from_chars(token.data(), last, magnitude, hexadecimal ? 16 : 10);
  if (error != std::errc{} || stop != last) return std::nullopt;
  if (hexadecimal) {
    if (magnitude > UINT32_MAX) return std::nullopt;
    const auto pattern = static_cast<uint32_t>(magnitude);
    return static_cast<int32_t>(negative ? 0u - pattern : pattern);
  }
  if (magnitude > (negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX})) return std::nullopt;
  return static_cast<int32_t>(negative ? 0u - static_cast<uint32_t>(magnitude)
                                       : static_cast<uint32_t>(magnitude));
}

bool Separates(uint8_t byte) {
  return byte <= 32 && byte != textio::kCtrlZ;
}

Outcome ReferenceToken(std::string_view bytes, size_t from) {
  while (from < bytes.size() && Separates(static_cast<uint8_t>(bytes[from]))) ++from;
  const size_t start = from;
  while (from < bytes.size() &&
         from - start<textio::kLongestToken&& static_cast<uint8_t>(bytes[from])> 32) {
    ++from;
  }
  if (from == start) return {TokenResult::kEndOfData, 0, from};
  const std::optional<int32_t> value = ReferenceValue(bytes.substr(start, from - start));
  if (!value) return {TokenResult::kMalformed, 0, from};
  return {TokenResult::kNumber, *value, from};
}

size_t ReferenceLineSkip(std::string_view bytes, size_t from) {
  while (from < bytes.size() && bytes[from] != textio::kCtrlZ) {
    if (bytes[from++] != '\r') continue;
    if (from < bytes.size() && bytes[from] == '\n') ++from;
    break;
  }
  return from;
}

std::string Describe(const Outcome& outcome) {
  static constexpr const char* kResults[] = {"number", "end of data", "malformed"};
  return std::string(kResults[static_cast<int>(outcome.result)]) + " " +
         std::to_string(outcome.value) + " ending at " + std::to_string(outcome.end);
}

// The token `text` reads as `value`, as the reader would see it in a stream.
bool ReadsAs(const char* text, int32_t value) {
  static constexpr size_t kOneChunk[] = {textio::kLongestToken};
  ChunkedSource source(text, kOneChunk, true);
  int32_t read;
  return textio::ReadNumberToken(source, read) == TokenResult::kNumber && read == value;
}

// Decimal, hexadecimal, and negated hexadecimal spellings of the value all read back as it.
std::string CheckPrintsBack(int32_t value) {
  const auto pattern = static_cast<uint32_t>(value);
  char decimal[16], hexadecimal[16], negatedHexadecimal[16];
  std::snprintf(decimal, sizeof decimal, "%d", value);
  std::snprintf(hexadecimal, sizeof hexadecimal, "$%X", pattern);
  std::snprintf(negatedHexadecimal, sizeof negatedHexadecimal, "-$%x", 0u - pattern);
  for (const char* text : {decimal, hexadecimal, negatedHexadecimal}) {
    if (!ReadsAs(text, value))
      return std::string("\"") + text + "\" does not read back as " + decimal;
  }
  return {};
}

// Runs the operations over one source; `skipsLine` bit i % 8 makes operation i a line skip.
template <class Source = ChunkedSource>
std::string CheckSource(std::string_view bytes, std::span<const size_t> chunks, uint8_t skipsLine,
                        bool wordScan) {
  Source source(bytes, chunks, wordScan);
  int endsInARow = 0;
  for (size_t op = 0; endsInARow < 2 && op <= bytes.size() + 2; ++op) {
    const size_t from = source.Position();
    auto where = [&] {
      return "operation " + std::to_string(op) + " from byte " + std::to_string(from) +
             " (first chunk " + std::to_string(chunks.front()) + (wordScan ? ", word scan" : "") +
             (std::is_same_v<Source, HeldChunkedSource> ? ", held" : "") + "): ";
    };
    if ((skipsLine >> (op % 8)) & 1) {
      textio::SkipThroughLineEnd(source);
      const size_t expected = ReferenceLineSkip(bytes, from);
      if (source.Position() != expected) {
        return where() + "line skip ended at " + std::to_string(source.Position()) + ", expected " +
               std::to_string(expected);
      }
      continue;
    }
    Outcome got;
    got.result = textio::ReadNumberToken(source, got.value);
    got.end = source.Position();
    const Outcome expected = ReferenceToken(bytes, from);
    if (!(got == expected))
      return where() + "read " + Describe(got) + ", expected " + Describe(expected);
    if (source.AdvancedUnseen()) return where() + "consumed a byte it had not peeked";
    endsInARow = got.result == TokenResult::kEndOfData ? endsInARow + 1 : 0;
    if (got.result == TokenResult::kNumber) {
      const std::string failure = CheckPrintsBack(got.value);
      if (!failure.empty()) return where() + failure;
    }
  }
  return {};
}

}  // namespace

std::string CheckNumberTokens(const uint8_t* data, size_t size) {
  InputBytes input(data, size);
  const uint8_t skipsLine = input.Next();
  std::vector<size_t> chunks(input.Next() % 8 + 1);
  for (size_t& chunk : chunks) chunk = input.Next() % kLargestChunk + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(input.Rest()), input.RestSize());

  const size_t wholeStream[] = {std::max<size_t>(bytes.size(), 1)};
  std::string failure;
  for (const bool wordScan : {false, true}) {
    if (failure.empty()) failure = CheckSource(bytes, wholeStream, skipsLine, wordScan);
    if (failure.empty()) failure = CheckSource(bytes, chunks, skipsLine, wordScan);
  }
  if (failure.empty()) failure = CheckSource<HeldChunkedSource>(bytes, chunks, skipsLine, true);
  if (failure.empty())
    failure = CheckSource<HeldChunkedSource>(bytes, wholeStream, skipsLine, true);
  return failure;
}

}  // namespace fuzz
