// The pixel pictures alone: where the frame goes and how large, what the terminal's answers say,
// which picture is chosen, and the sixel and kitty texts decoded by independent readers (libsixel,
// libpng) against the frames of a raw capture of the same run.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/terminal/enlarged_png.h"
#include "platform/terminal/kitty_picture.h"
#include "platform/terminal/picture_choice.h"
#include "platform/terminal/pixel_fit.h"
#include "platform/terminal/sixel_picture.h"
#include "platform/terminal/terminal_answers.h"
#include "tests/platform/pixel_decode.h"
#include "tests/platform/processes.h"
#include "tests/platform/pty_run.h"
#include "tests/support/frames.h"
#include "tests/support/run.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(PixelFitTest, LargestWholeFactorsOfTheAspectThatFitCentred) {
  struct Case {
    TerminalSize size;
    Aspect aspect;
    bool cellAligned;
    PixelPlace expected;  // factors, cell, offset, cell size and part shown
  };
  const Case cases[] = {
      // 200x76 cells of 8x16: 1600x1216 pixels take 5x6 exactly, centred on 16 spare rows.
      {{200, 76, 0.5, 8, 16}, Aspect::Monitor, false, {5, 6, 0, 0, 0, 8, 8, 16, 1600, 1200}},
      // Less room: 4x5, then 3x4, then 2x2 (3x3 is bigger but further from 4:3).
      {{160, 63, 0.5, 8, 16}, Aspect::Monitor, false, {4, 5, 0, 0, 0, 4, 8, 16, 1280, 1000}},
      {{150, 60, 0.5, 8, 16}, Aspect::Monitor, false, {3, 4, 15, 5, 0, 0, 8, 16, 960, 800}},
      {{120, 40, 0.5, 8, 16}, Aspect::Monitor, false, {2, 2, 20, 7, 0, 8, 8, 16, 640, 400}},
      {{80, 24, 0.5, 8, 16}, Aspect::Monitor, false, {1, 1, 20, 5, 0, 12, 8, 16, 320, 200}},
      // Square pixels: equal factors, up to 6.
      {{300, 100, 0.5, 8, 16}, Aspect::Square, false, {6, 6, 30, 12, 0, 8, 8, 16, 1920, 1200}},
      {{150, 60, 0.5, 8, 16}, Aspect::Square, false, {3, 3, 15, 11, 0, 4, 8, 16, 960, 600}},
      // Sixels: the last row stays free and the picture starts on a whole cell.
      {{150, 51, 0.5, 8, 16}, Aspect::Monitor, true, {3, 4, 15, 0, 0, 0, 8, 16, 960, 800}},
      {{150, 50, 0.5, 8, 16}, Aspect::Monitor, true, {2, 2, 35, 12, 0, 0, 8, 16, 640, 400}},
      // Odd cells, centred in pixels: 999x900 takes 3x4 (960x800) at 19, 50.
      {{111, 50, 0.5, 9, 18}, Aspect::Monitor, false, {3, 4, 2, 2, 1, 14, 9, 18, 960, 800}},
      // No pixel size: 8x16 cells.
      {{100, 40, 0.5, 0, 0}, Aspect::Monitor, false, {2, 2, 10, 7, 0, 8, 8, 16, 640, 400}},
      // Too small even for 1x1: the top left part that fits.
      {{30, 10, 0.5, 8, 16}, Aspect::Monitor, false, {1, 1, 0, 0, 0, 0, 8, 16, 240, 160}},
      // A terminal that reports absurd sizes gets at most 6x6, centred without overflow.
      {{65535, 65535, 0.5, 65535, 65535},
       Aspect::Square,
       false,
       {6, 6, 32765, 32766, 320, 168, 512, 512, 1920, 1200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
    EXPECT_EQ(FitPixels(c.size, c.aspect, c.cellAligned), c.expected);
  }
  // The cell size the terminal answered, where its size does not say.
  const PixelPlace answered = FitPixels({100, 40, 0.5, 0, 0}, Aspect::Monitor, false, 10, 20);
  EXPECT_EQ(answered.cellWidth, 10);
  EXPECT_EQ(answered.across, 3);
}

TEST(TerminalAnswersTest, AnswersAreReadAndEverythingElseIsAKey) {
  struct Case {
    std::vector<std::string> pieces;  // as they arrive
    bool done, key, kitty, sixel;
    int cellWidth, cellHeight, privateRegisters, colourRegisters;
  };
  const Case cases[] = {
      // kitty: its OK, its cell size, no sixel modes, then the attributes.
      {{"\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?1070;0$y\x1b[?62;c"},
       true,
       false,
       true,
       false,
       9,
       18,
       0,
       0},
      // xterm -ti vt340, in pieces cut anywhere.
      {{"\x1b[?10", "70;1$y\x1b[?1;0;10", "24S\x1b[?63;1;2;4", ";6;9;15;16;22;28c"},
       true,
       false,
       false,
       true,
       0,
       0,
       1,
       1024},
      // A kitty that cannot show the query's image still knows the protocol: no kitty.
      {{"\x1b_Gi=31;ENODATA:no\x1b\\\x1b[?62;c"}, true, false, false, false, 0, 0, 0, 0},
      // Keys before, among and after the answers; an arrow key is no answer.
      {{"q\x1b[A\x1b[?62;4c", "x"}, true, true, false, true, 0, 0, 0, 0},
      // Registers the terminal does not have (status 3) say nothing of their number.
      {{"\x1b[?1;3;0S\x1b[?64c"}, true, false, false, false, 0, 0, 0, 0},
      // Nothing yet, or half an answer: not done, no key.
      {{}, false, false, false, false, 0, 0, 0, 0},
      {{"\x1b[?6"}, false, false, false, false, 0, 0, 0, 0},
      // A window size answer of another kind (4: the whole text area) is no cell size.
      {{"\x1b[4;600;800t\x1b[?62c"}, true, true, false, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces.empty() ? "nothing" : c.pieces[0]);
    AnswerReader reader;
    for (const std::string& piece : c.pieces) reader.Take(piece);
    EXPECT_EQ(reader.Done(), c.done);
    EXPECT_EQ(reader.KeySeen(), c.key);
    EXPECT_EQ(reader.Answers().kittyGraphics, c.kitty);
    EXPECT_EQ(reader.Answers().sixel, c.sixel);
    EXPECT_EQ(reader.Answers().cellWidth, c.cellWidth);
    EXPECT_EQ(reader.Answers().cellHeight, c.cellHeight);
    EXPECT_EQ(reader.Answers().privateRegisters, c.privateRegisters);
    EXPECT_EQ(reader.Answers().colourRegisters, c.colourRegisters);
  }
  // What stays unfinished once the answers are in is a key (a lone Escape).
  AnswerReader reader;
  reader.Take("\x1b[?62c\x1b");
  EXPECT_FALSE(reader.KeySeen());
  reader.Settle();
  EXPECT_TRUE(reader.KeySeen());
  // A sequence that never ends is keys, not a growing buffer.
  AnswerReader endless;
  endless.Take("\x1b_G" + std::string(1000, 'A'));
  EXPECT_TRUE(endless.KeySeen());
}

TEST(PictureChoiceTest, BestIsKittyThenSixelThenBlocks) {
  struct Case {
    const char* what;
    TerminalDrawing asked;
    TerminalFacts facts;
    TerminalAnswers answers;
    bool ask;
    TerminalDrawing chosen;
  };
  const TerminalAnswers none, kitty{.attributes = true, .kittyGraphics = true},
      sixel{.attributes = true, .sixel = true}, plain{.attributes = true};
  const TerminalFacts xterm{.term = "xterm-256color", .canAsk = true};
  const TerminalFacts kittyTerm{.term = "xterm-kitty", .databaseKitty = true, .canAsk = true};
  const TerminalFacts foot{.term = "foot", .databaseSixel = true, .canAsk = true};
  const TerminalFacts tmux{.term = "tmux-256color", .multiplexer = true, .canAsk = true};
  const TerminalFacts console{.term = "linux", .canAsk = true};
  const TerminalFacts piped{.term = "xterm-256color", .canAsk = false};
  const Case cases[] = {
      {"kitty by name", TerminalDrawing::Best, kittyTerm, none, true, TerminalDrawing::Kitty},
      {"kitty by answer", TerminalDrawing::Best, xterm, kitty, true, TerminalDrawing::Kitty},
      {"sixel by name", TerminalDrawing::Best, foot, plain, true, TerminalDrawing::Sixel},
      {"sixel by name, kitty by answer", TerminalDrawing::Best, foot, kitty, true,
       TerminalDrawing::Kitty},
      {"sixel by attribute 4", TerminalDrawing::Best, xterm, sixel, true, TerminalDrawing::Sixel},
      {"neither", TerminalDrawing::Best, xterm, plain, true, TerminalDrawing::Blocks},
      {"no answer", TerminalDrawing::Best, xterm, none, true, TerminalDrawing::Blocks},
      {"tmux", TerminalDrawing::Best, tmux, none, false, TerminalDrawing::Blocks},
      {"tmux, sixel asked for", TerminalDrawing::Sixel, tmux, sixel, true, TerminalDrawing::Sixel},
      {"the Linux console", TerminalDrawing::Best, console, none, false, TerminalDrawing::Blocks},
      {"input elsewhere", TerminalDrawing::Best, piped, none, false, TerminalDrawing::Blocks},
      {"blocks asked for", TerminalDrawing::Blocks, kittyTerm, none, false,
       TerminalDrawing::Blocks},
      {"chafa asked for", TerminalDrawing::Chafa, xterm, none, false, TerminalDrawing::Chafa},
      {"kitty asked for", TerminalDrawing::Kitty, xterm, none, true, TerminalDrawing::Kitty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShouldAsk(c.asked, c.facts), c.ask);
    EXPECT_EQ(ChooseDrawing(c.asked, c.facts, c.answers), c.chosen);
  }
}

TEST(PictureChoiceTest, SixelSettingsAreChangedOnlyWhereNeededAndPutBack) {
  const SixelSettings xterm = SixelSettingsFor({.privateRegisters = 1, .colourRegisters = 16});
  EXPECT_TRUE(xterm.registersShared);
  EXPECT_EQ(xterm.begin, "\x1b[?1070l\x1b[?1;3;256S");
  EXPECT_EQ(xterm.end, "\x1b[?1070h\x1b[?1;3;16S");
  const SixelSettings shared = SixelSettingsFor({.privateRegisters = 2, .colourRegisters = 1024});
  EXPECT_TRUE(shared.registersShared);
  EXPECT_EQ(shared.begin + shared.end, "");
  const SixelSettings unknown = SixelSettingsFor({});
  EXPECT_FALSE(unknown.registersShared);
  EXPECT_EQ(unknown.begin + unknown.end, "");
  EXPECT_EQ(PictureEnd(TerminalDrawing::Kitty, {}), KittyDeleteSequence);
  EXPECT_EQ(PictureEnd(TerminalDrawing::Blocks, {}), "");
}

// The canvas in RGB: each pixel the colour of its register, black where nothing was drawn.
std::vector<std::uint8_t> CanvasRgb(const SixelCanvas& canvas) {
  std::vector<std::uint8_t> rgb(std::size_t(canvas.width) * canvas.height * 3);
  for (std::size_t p = 0; p < canvas.registers.size(); ++p) {
    const int r = canvas.registers[p];
    const std::uint32_t colour = r < 0 ? 0 : canvas.colours[r];
    rgb[p * 3] = colour >> 16;
    rgb[p * 3 + 1] = (colour >> 8) & 0xff;
    rgb[p * 3 + 2] = colour & 0xff;
  }
  return rgb;
}

// The frames of a short run of the torus on the headless screen.
std::vector<PaletteFrame> TorusFrames(const std::string& directory, int count) {
  const std::string capture = directory + "/torus.raw";
  RunResult run = RunProgram(
      {.program = "facetor",
       .arguments = {FACETOR_DATA_DIR "/torus.xyz"},
       .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=" + std::to_string(count),
                       "FACETOR_CAPTURE=" + capture}});
  EXPECT_EQ(run.exitCode, 0);
  return ReadRaw(capture);
}

// Each frame drawn in turn onto one screen: the picture after every text is the frame, though
// later texts draw only the rows that changed and write each register once. At every factor,
// and with cells whose height puts the bands across frame rows.
TEST(SixelPictureTest, EveryTextLeavesTheFrameOnTheScreen) {
  const std::string directory = TempDirectory();
  const std::vector<PaletteFrame> frames = TorusFrames(directory, 30);
  ASSERT_EQ(frames.size(), 30u);
  // The larger pictures over fewer frames and with shared registers only, which the bands'
  // text does not depend on.
  struct Case {
    const char* what;
    TerminalSize size;
    int across, down, left, top;  // where the picture lands, in pixels
    std::size_t frames;
    bool bothKindsOfRegisters;
  };
  const Case cases[] = {
      {"2x2", {100, 40, 0.5, 8, 16}, 2, 2, 80, 112, 30, true},
      {"3x4", {130, 52, 0.5, 8, 16}, 3, 4, 40, 0, 8, false},
      {"5x6", {204, 77, 0.5, 8, 16}, 5, 6, 16, 0, 8, false},
      {"4x5 on cells of 7x13", {190, 80, 0.5, 7, 13}, 4, 5, 21, 13, 8, false},
  };
  for (const Case& c : cases) {
    for (bool shared : {true, false}) {
      if (!shared && !c.bothKindsOfRegisters) continue;
      SCOPED_TRACE(std::string(c.what) +
                   (shared ? ", shared registers" : ", registers in every image"));
      SixelPicture picture(Aspect::Monitor, {shared, "", ""}, 0, 0);
      SixelCanvas canvas(c.size.columns * c.size.cellWidth, c.size.rows * c.size.cellHeight,
                         c.size.cellWidth, c.size.cellHeight);
      std::size_t totalBytes = 0;
      for (std::size_t i = 0; i < c.frames; ++i) {
        std::string text;
        picture.Render(frames[i].pixels, frames[i].palette, c.size, {}, text);
        totalBytes += text.size();
        int images = DrawSixels(text, canvas, [&](const std::vector<int>& defined) {
          if (shared && i > 0) {
            EXPECT_EQ(std::count(defined.begin(), defined.end(), 1), 0);
          }
        });
        ASSERT_GE(images, 1) << "frame " << i;
        const std::vector<std::uint8_t> rgb = CanvasRgb(canvas);
        // Sixel colours are per cent: the nearest is within 2 of the 8-bit colour.
        ASSERT_TRUE(ShowsFrameAt(rgb, canvas.width, c.left, c.top, c.across, c.down,
                                 frames[i].pixels, frames[i].palette, 2))
            << "frame " << i;
      }
      // A frame that did not change writes nothing.
      std::string again;
      picture.Render(frames[c.frames - 1].pixels, frames[c.frames - 1].palette, c.size, {}, again);
      EXPECT_EQ(again, "");
      if (&c == &cases[0])
        RecordProperty(shared ? "bytesShared" : "bytesEach", std::to_string(totalBytes));
    }
  }
}

// After a first picture, a frame is drawn again only where it changed: an image for each stretch
// of changed rows (one where their images would meet), and only the registers whose colour
// changed written again.
TEST(SixelPictureTest, OnlyWhatChangedIsWrittenAgain) {
  const std::string directory = TempDirectory();
  const std::vector<PaletteFrame> frames = TorusFrames(directory, 1);
  ASSERT_EQ(frames.size(), 1u);
  const FrameBytes& frame = frames[0].pixels;
  // A colour of the torus, not of the background.
  const auto torusPixel =
      std::find_if(frame.begin(), frame.end(), [&](std::uint8_t p) { return p != frame[0]; });
  ASSERT_NE(torusPixel, frame.end());
  const std::uint8_t used = *torusPixel;
  auto rows = [&](std::initializer_list<int> changed) {
    FrameBytes changedFrame = frame;
    for (int row : changed)
      std::fill_n(changedFrame.begin() + row * FrameWidth, FrameWidth / 2, used);
    return changedFrame;
  };
  PaletteBytes recoloured = frames[0].palette;
  recoloured[used * 3] = static_cast<std::uint8_t>(63 - recoloured[used * 3]);
  struct Case {
    const char* what;
    FrameBytes next;
    PaletteBytes palette;
    int images;
    std::vector<int> defined;
    std::chrono::seconds later{0};  // when the second frame comes
  };
  const Case cases[] = {
      {"nothing changed", frame, frames[0].palette, 0, {}},
      {"nothing changed in three seconds", frame, frames[0].palette, 1, {}, 3s},
      {"one colour changed", frame, recoloured, 1, {used}},
      {"two rows far apart", rows({10, 150}), frames[0].palette, 2, {}},
      {"two rows in one cell", rows({10, 12}), frames[0].palette, 1, {}},
      {"three rows, two close", rows({10, 12, 150}), frames[0].palette, 2, {}},
  };
  const TerminalSize size{100, 40, 0.5, 8, 16};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SixelPicture picture(Aspect::Monitor, {true, "", ""}, 0, 0);
    SixelCanvas canvas(800, 640, 8, 16);
    std::string text;
    const TerminalPicture::Clock::time_point start{};
    picture.Render(frame, frames[0].palette, size, start, text);
    ASSERT_EQ(DrawSixels(text, canvas), 1);
    text.clear();
    picture.Render(c.next, c.palette, size, start + c.later, text);
    std::vector<int> defined;
    EXPECT_EQ(DrawSixels(text, canvas,
                         [&](const std::vector<int>& registers) {
                           for (int r = 0; r < PaletteEntries; ++r)
                             if (registers[r]) defined.push_back(r);
                         }),
              c.images);
    EXPECT_EQ(defined, c.defined);
    const std::vector<std::uint8_t> rgb = CanvasRgb(canvas);
    EXPECT_TRUE(ShowsFrameAt(rgb, canvas.width, 80, 112, 2, 2, c.next, c.palette, 2));
  }
}

TEST(KittyPictureTest, EveryTextIsTheFrameEnlargedAsAPngInPlaceOfTheLast) {
  const std::string directory = TempDirectory();
  const std::vector<PaletteFrame> frames = TorusFrames(directory, 10);
  ASSERT_EQ(frames.size(), 10u);
  struct Case {
    TerminalSize size;
    int across, down, row, column, offsetX, offsetY;
  };
  for (const Case& c : {Case{{100, 40, 0.5, 8, 16}, 2, 2, 7, 10, 0, 8},
                        Case{{111, 50, 0.5, 9, 18}, 3, 4, 2, 2, 1, 14}}) {
    KittyPicture picture(Aspect::Monitor, 0, 0);
    for (const PaletteFrame& frame : frames) {
      std::string text;
      picture.Render(frame.pixels, frame.palette, c.size, {}, text);
      const std::vector<KittyImage> images = KittyImages(text);
      ASSERT_EQ(images.size(), 1u);
      const KittyImage& image = images[0];
      EXPECT_EQ(KeyValue(image.keys, "a"), "T");
      EXPECT_EQ(KeyValue(image.keys, "f"), "100");
      EXPECT_EQ(KeyValue(image.keys, "i"), std::to_string(KittyImageId));
      EXPECT_EQ(KeyValue(image.keys, "p"), "1");
      EXPECT_EQ(KeyValue(image.keys, "q"), "2");
      EXPECT_EQ(KeyValue(image.keys, "X"), std::to_string(c.offsetX));
      EXPECT_EQ(KeyValue(image.keys, "Y"), std::to_string(c.offsetY));
      EXPECT_EQ(image.row, c.row);
      EXPECT_EQ(image.column, c.column);
      ASSERT_EQ(image.width, FrameWidth * c.across);
      ASSERT_EQ(image.height, FrameHeight * c.down);
      EXPECT_TRUE(ShowsFrameAt(image.rgb, image.width, 0, 0, c.across, c.down, frame.pixels,
                               frame.palette, 0));
    }
  }
}

// The PNG written from the frame's runs, read back by libpng: the frame enlarged exactly, whatever
// its runs are like: one colour, a torus, none alike, every entry of the palette, and counts so
// uneven that the plain Huffman code would be longer than deflate allows.
TEST(EnlargedPngTest, LibpngReadsTheFrameEnlarged) {
  const std::string directory = TempDirectory();
  const std::vector<PaletteFrame> torus = TorusFrames(directory, 2);
  ASSERT_EQ(torus.size(), 2u);
  PaletteBytes palette{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = static_cast<std::uint8_t>(i * 7 % 64);
  std::map<std::string, FrameBytes> frames;
  frames["black"] = FrameBytes{};
  frames["torus"] = torus[1].pixels;
  FrameBytes& noise = frames["noise"];
  std::uint32_t seed = 12345;
  for (std::uint8_t& pixel : noise)
    pixel = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
  FrameBytes& entries = frames["every entry"];
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<std::uint8_t>(i % 256);
  // Differences from the row above (what the up filter leaves) of 1 to 20 by the Fibonacci
  // numbers, among alternating 100 and 101: a Huffman code for them would be 24 bits deep.
  std::vector<std::uint8_t> differences;
  for (int k = 1, a = 1, b = 1; k <= 20; ++k, a = std::exchange(b, a + b)) {
    for (int n = 0; n < a; ++n) {
      differences.push_back(static_cast<std::uint8_t>(k));
      differences.push_back(static_cast<std::uint8_t>(100 + differences.size() / 2 % 2));
    }
  }
  differences.resize(FrameWidth * FrameHeight);
  for (std::size_t i = FrameWidth * FrameHeight; i-- > 0 && differences[i] == 0;)
    differences[i] = static_cast<std::uint8_t>(100 + i % 2);
  FrameBytes& uneven = frames["uneven"];
  for (std::size_t i = 0; i < uneven.size(); ++i)
    uneven[i] =
        static_cast<std::uint8_t>((i < FrameWidth ? 0 : uneven[i - FrameWidth]) + differences[i]);
  for (const auto& [name, frame] : frames) {
    for (auto [across, down] : {std::pair{1, 1}, {2, 2}, {3, 4}, {5, 6}, {6, 6}, {1, 6}}) {
      SCOPED_TRACE(name + " " + std::to_string(across) + "x" + std::to_string(down));
      const PaletteBytes& colours = name == "torus" ? torus[1].palette : palette;
      const std::string png = EncodeEnlargedPng(frame, colours, across, down);
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      ASSERT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0);
      image.format = PNG_FORMAT_RGB;
      ASSERT_EQ(image.width, static_cast<png_uint_32>(FrameWidth * across));
      ASSERT_EQ(image.height, static_cast<png_uint_32>(FrameHeight * down));
      std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
      ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
      EXPECT_TRUE(ShowsFrameAt(rgb, image.width, 0, 0, across, down, frame, colours, 0));
    }
  }
}

// A real run of the program on a terminal that answers like xterm -ti vt340 or kitty: every image
// it wrote, decoded, is a frame of the raw capture of the same run, in the order of the run.
TEST(PixelRunTest, TheTerminalReceivesTheCapturedFramesInOrder) {
  for (const char* drawing : {"sixel", "kitty"}) {
    SCOPED_TRACE(drawing);
    const std::string directory = TempDirectory();
    const std::string capture = directory + "/run.raw";
    PtyRun run({ProgramPath("facetor"), FACETOR_DATA_DIR "/torus.xyz"},
               {"TERM=xterm-256color", std::string("FACETOR_TERMINAL=") + drawing,
                "FACETOR_DISPLAY=terminal", "FACETOR_FRAMES=40", "FACETOR_CAPTURE=" + capture},
               directory, {100, 41, 800, 656});
    ASSERT_TRUE(run.ReadUntil("\x1b[c", seconds(20)));
    run.Type("\x1b[?1070;1$y\x1b[?1;0;1024S\x1b[?63;4c");
    ASSERT_EQ(run.Wait(seconds(60)), 0);
    const std::vector<PaletteFrame> frames = ReadRaw(capture);
    ASSERT_EQ(frames.size(), 40u);
    std::size_t next = 0;  // the first frame the next picture may be
    int pictures = 0;
    auto match = [&](const std::vector<std::uint8_t>& rgb, int width, int left, int top,
                     int tolerance) {
      for (std::size_t f = next; f < frames.size(); ++f) {
        if (ShowsFrameAt(rgb, width, left, top, 2, 2, frames[f].pixels, frames[f].palette,
                         tolerance)) {
          next = f;
          ++pictures;
          return true;
        }
      }
      return false;
    };
    if (std::string_view(drawing) == "sixel") {
      SixelCanvas canvas(800, 656, 8, 16);
      // A frame's text, which may hold an image for each stretch of rows that changed, ends its
      // synchronized update: the picture is whole after it.
      const std::string_view output = run.Output();
      for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find(EndUpdateSequence, at);
        end =
            end == std::string_view::npos ? output.size() : end + std::size(EndUpdateSequence) - 1;
        if (DrawSixels(output.substr(at, end - at), canvas) > 0) {
          const std::vector<std::uint8_t> rgb = CanvasRgb(canvas);
          EXPECT_TRUE(match(rgb, canvas.width, 80, 112, 2)) << "picture " << pictures;
        }
        at = end;
      }
      // The registers were made shared for the run and put back as they were.
      EXPECT_NE(run.Output().find("\x1b[?1070l"), std::string::npos);
      EXPECT_NE(run.Output().rfind("\x1b[?1070h"), std::string::npos);
    } else {
      int deletions = 0;
      for (const KittyImage& image : KittyImages(run.Output(), &deletions))
        EXPECT_TRUE(match(image.rgb, image.width, 0, 0, 0))
            << "picture " << pictures << " " << image.width << "x" << image.height << " "
            << image.keys;
      EXPECT_EQ(deletions, 1) << "the image is deleted at the end";
    }
    EXPECT_GE(pictures, 3);
  }
}

}  // namespace
