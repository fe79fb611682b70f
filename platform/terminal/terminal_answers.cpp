#include "platform/terminal/terminal_answers.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace platform {

// The kitty query asks about a 1x1 image it never shows; the cell size in pixels (CSI 16 t); the
// state of mode 1070; the number of sixel colour registers; the primary device attributes.
const std::string_view TerminalQuestions =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[16t"
    "\x1b[?1070$p"
    "\x1b[?1;1;0S"
    "\x1b[c";

namespace {

// Longer than any answer: a sequence that grows beyond it is taken for keys.
constexpr std::size_t LongestAnswer = 256;

// The numbers of a parameter list such as "1;0;256"; an empty field is 0, a field that is no
// number ends the list.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers;
  while (true) {
    const std::size_t end = std::min(text.find(';'), text.size());
    int value = 0;
    const std::string_view field = text.substr(0, end);
    if (!field.empty()) {
      auto [last, error] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (error != std::errc() || last != field.data() + field.size()) return numbers;
    }
    numbers.push_back(value);
    if (end == text.size()) return numbers;
    text.remove_prefix(end + 1);
  }
}

// The length of the escape sequence at the start of text (ESC included); 0 while it is not
// finished, npos when it is no sequence an answer takes (ESC followed by anything else).
std::size_t SequenceLength(std::string_view text) {
  if (text.size() < 2) return 0;
  if (text[1] == '_') {  // an application program command, ended by ESC backslash
    const std::size_t end = text.find("\x1b\\", 2);
    return end == std::string_view::npos ? 0 : end + 2;
  }
  if (text[1] != '[') return std::string_view::npos;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x40 && c <= 0x7e) return i + 1;  // the final byte
    if (c < 0x20 || c > 0x3f) return std::string_view::npos;
  }
  return 0;
}

}  // namespace

bool AnswerReader::Answer(std::string_view sequence) {
  if (sequence[1] == '_') {
    if (!sequence.starts_with("\x1b_G")) return false;
    if (sequence.find(";OK\x1b\\") != std::string_view::npos) answers_.kittyGraphics = true;
    return true;  // an error answers too: the terminal knows the protocol but cannot show it
  }
  const std::string_view body = sequence.substr(2, sequence.size() - 3);
  const char final = sequence.back();
  if (final == 'c' && body.starts_with('?')) {
    for (int attribute : Numbers(body.substr(1))) answers_.sixel |= attribute == 4;
    answers_.attributes = true;
    return true;
  }
  if (final == 't') {
    const std::vector<int> numbers = Numbers(body);
    if (numbers.size() != 3 || numbers[0] != 6) return false;
    answers_.cellHeight = numbers[1];
    answers_.cellWidth = numbers[2];
    return true;
  }
  if (final == 'y' && body.starts_with("?1070;") && body.ends_with('$')) {
    const std::vector<int> numbers = Numbers(body.substr(1, body.size() - 2));
    if (numbers.size() != 2) return false;
    answers_.privateRegisters = numbers[1];
    return true;
  }
  if (final == 'S' && body.starts_with("?1;")) {
    const std::vector<int> numbers = Numbers(body.substr(1));
    if (numbers.size() < 2) return false;
    if (numbers[1] == 0 && numbers.size() == 3) answers_.colourRegisters = numbers[2];
    return true;  // a status other than 0 says the terminal has no such registers
  }
  return false;
}

void AnswerReader::Take(std::string_view bytes) {
  pending_ += bytes;
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(at);
    if (rest[0] != '\x1b') {
      keySeen_ = true;
      ++at;
      continue;
    }
    const std::size_t length = SequenceLength(rest);
    if (length == 0 && rest.size() <= LongestAnswer) break;  // the rest comes later
    if (length == 0 || length == std::string_view::npos || !Answer(rest.substr(0, length))) {
      keySeen_ = true;  // a key that begins with ESC, such as an arrow
      ++at;
      continue;
    }
    at += length;
  }
  pending_.erase(0, at);
}

void AnswerReader::Settle() {
  if (!pending_.empty()) keySeen_ = true;
  pending_.clear();
}

void AskTerminal(int input, int output, std::chrono::milliseconds timeout, AnswerReader& reader) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string_view questions = TerminalQuestions;
  while (!reader.Done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd watched[2] = {{input, POLLIN, 0}, {output, POLLOUT, 0}};
    const nfds_t count = questions.empty() ? 1 : 2;
    if (poll(watched, count, static_cast<int>(left)) < 0 && errno != EINTR) return;
    if (!questions.empty() && (watched[1].revents & POLLOUT)) {
      const ssize_t written = write(output, questions.data(), questions.size());
      if (written < 0 && errno != EAGAIN && errno != EINTR) return;
      if (written > 0) questions.remove_prefix(static_cast<std::size_t>(written));
    }
    if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return;
    if (watched[0].revents & POLLIN) ReadAnswersNow(input, reader);
  }
}

void ReadAnswersNow(int input, AnswerReader& reader) {
  for (;;) {
    pollfd watched{input, POLLIN, 0};
    if (poll(&watched, 1, 0) <= 0 || !(watched.revents & POLLIN)) return;
    char bytes[256];
    const ssize_t got = read(input, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    reader.Take(std::string_view(bytes, static_cast<std::size_t>(got)));
  }
}

}  // namespace platform
