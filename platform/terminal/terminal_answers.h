// The terminal's own answers to the questions that tell what pictures it shows: the kitty
// graphics query, its cell size, how it keeps sixel colours, and its device attributes, which
// every terminal answers and which so end the answers. Whatever else arrives meanwhile is keys.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace platform {

// What the questions ask, the device attributes last.
extern const std::string_view TerminalQuestions;

// How long the terminal has to answer before the first frame.
inline constexpr std::chrono::milliseconds AnswerTimeout{300};
// How long after the questions answers that come late are still taken out of the input, so that
// they are not read as keys (nor left for the shell); keys typed meanwhile are taken with them.
// After it, the input is keys alone again, left where they are.
inline constexpr std::chrono::seconds LateAnswerWindow{2};

struct TerminalAnswers {
  bool attributes = false;     // the device attributes came back: every answer is in
  bool kittyGraphics = false;  // the kitty graphics query was answered OK
  bool sixel = false;          // the device attributes include 4, sixel graphics
  int cellWidth = 0;           // one cell in pixels; 0 when not told
  int cellHeight = 0;
  int privateRegisters = 0;  // mode 1070 (a sixel image's own colour registers): 0 when not told,
                             // 1 set, 2 reset, 3 set for good, 4 reset for good
  int colourRegisters = 0;   // the number of sixel colour registers; 0 when not told
};

// Reads answers from the bytes the terminal sends, in pieces as they arrive.
class AnswerReader {
 public:
  // Takes the bytes that arrived; answers are kept, anything else counts as a key.
  void Take(std::string_view bytes);
  // Tells that no more bytes come for now: a part that stays unfinished is a key.
  void Settle();

  const TerminalAnswers& Answers() const { return answers_; }
  bool Done() const { return answers_.attributes; }
  bool KeySeen() const { return keySeen_; }

 private:
  // Takes one whole answer (an escape sequence); tells whether it was one.
  bool Answer(std::string_view sequence);

  TerminalAnswers answers_;
  std::string pending_;  // the start of an escape sequence not finished yet
  bool keySeen_ = false;
};

// Asks the terminal on output and reads its answers from input until the device attributes come
// or the timeout passes; the reader keeps what came. Blocks on neither: output may be paused.
void AskTerminal(int input, int output, std::chrono::milliseconds timeout, AnswerReader& reader);

// Reads what input has now into the reader, without waiting.
void ReadAnswersNow(int input, AnswerReader& reader);

}  // namespace platform
