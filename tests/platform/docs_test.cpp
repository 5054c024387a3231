// The two line formats described in docs/ are the ones the code reads: each page's example is
// read without complaint, every command or line its table names is understood, and the scripts
// and recordings the tests play use nothing the tables leave out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_driver.h"
#include "platform/recording.h"
#include "platform_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform_test::TempDir;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path Doc(const char* name) { return fs::path(TANVEK_DOCS_DIR) / name; }

// The rows of the table whose header row starts with header, each row's cells.
std::vector<std::vector<std::string>> TableRows(const std::string& text,
                                                const std::string& header) {
  std::vector<std::vector<std::string>> rows;
  const size_t start = text.find("\n" + header);
  EXPECT_NE(start, std::string::npos) << "no table " << header;
  if (start == std::string::npos) return rows;
  std::istringstream lines(text.substr(start + 1));
  std::string line;
  std::getline(lines, line);  // the header
  std::getline(lines, line);  // |---|---|
  while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
    std::vector<std::string> cells;
    std::istringstream parts(line.substr(1));
    for (std::string cell; std::getline(parts, cell, '|');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// The code spans (`...`) of a piece of Markdown.
std::vector<std::string> Spans(const std::string& text) {
  std::vector<std::string> spans;
  for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open + 1)) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    spans.push_back(text.substr(open + 1, close - open - 1));
    open = close;
  }
  return spans;
}

std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// The words that the first column of a table begins its spans with (`down X Y` gives down);
// spans that start with a digit (`1` in "`foreground 0` or `1`") are values, not words.
std::set<std::string> Words(const std::vector<std::vector<std::string>>& rows) {
  std::set<std::string> words;
  for (const auto& row : rows) {
    for (const std::string& span : Spans(row.at(0))) {
      if (!span.empty() && !std::isdigit(static_cast<unsigned char>(span[0]))) {
        words.insert(FirstWord(span));
      }
    }
  }
  return words;
}

// The indented block that follows the paragraph holding marker, without its indent.
std::string ExampleAfter(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << "no example after " << marker;
  if (at == std::string::npos) return "";
  std::istringstream lines(text.substr(text.find("\n\n", at) + 2));
  std::string line, block;
  while (std::getline(lines, line) && line.rfind("    ", 0) == 0) block += line.substr(4) + "\n";
  EXPECT_FALSE(block.empty()) << "an empty example after " << marker;
  return block;
}

bool LoadsAsScript(const TempDir& dir, const std::string& text, std::string& error) {
  const std::string path = (dir.path() / "script.txt").string();
  std::ofstream(path, std::ios::binary) << text;
  platform::HeadlessDriver driver;
  return driver.LoadScript(path, error);
}

// Every file directly in folder whose name ends in suffix (the golden runs: in its subfolders).
std::vector<fs::path> Files(const fs::path& folder, const std::string& name, bool nested) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::path candidate = nested ? entry.path() / name : entry.path();
    const std::string file = candidate.filename().string();
    if (fs::is_regular_file(candidate) && file.size() >= name.size() &&
        file.compare(file.size() - name.size(), name.size(), name) == 0) {
      found.push_back(candidate);
    }
  }
  EXPECT_FALSE(found.empty()) << "no " << name << " in " << folder;
  return found;
}

TEST(Docs, ScriptsPageIsTheScriptFormat) {
  const std::string page = ReadText(Doc("scripts.md"));
  const auto rows = TableRows(page, "| Command | Event |");
  const std::set<std::string> commands = Words(rows);
  EXPECT_EQ(commands, (std::set<std::string>{"down", "up", "move", "keydown", "keyup", "key",
                                             "focus-lost", "focus-gained", "pad-down", "pad-up",
                                             "pad-trigger", "pad-removed", "close", "screenshot"}));
  TempDir dir;
  std::string error;
  EXPECT_TRUE(LoadsAsScript(dir, ExampleAfter(page, "For example:"), error)) << error;

  // Each command as the table spells it, with values in place of its arguments' names.
  std::string every;
  // Built by insert, not " " + path: GCC 12 at -O2 sees a false overlap (-Wrestrict) there.
  std::string shot = (dir.path() / "shot.png").string();
  shot.insert(0, 1, ' ');
  for (const auto& row : rows) {
    for (std::string span : Spans(row.at(0))) {
      for (const auto& [name, value] : {std::pair<std::string, std::string>{" X", " 10"},
                                        {" Y", " 20"},
                                        {" BUTTON VALUE", " rt 100"},
                                        {" BUTTON", " start"},
                                        {" [PAD]", " 3"},
                                        {" KEY", " space"},
                                        {" PATH", shot}}) {
        for (size_t at = span.find(name); at != std::string::npos; at = span.find(name)) {
          span.replace(at, name.size(), value);
        }
      }
      every += "5 " + span + "\n";
    }
  }
  EXPECT_TRUE(LoadsAsScript(dir, every, error)) << error << "\n" << every;

  // Each key name the table lists after "one of".
  std::string keys;
  for (const auto& row : rows) {
    const size_t oneOf = row.at(1).find("one of `");
    if (oneOf == std::string::npos) continue;
    std::istringstream names(Spans(row.at(1).substr(oneOf)).at(0));
    for (std::string name; names >> name;) keys += "5 key " + name + "\n";
  }
  EXPECT_FALSE(keys.empty()) << "the table names no keys";
  EXPECT_TRUE(LoadsAsScript(dir, keys, error)) << error << "\n" << keys;

  // Each pad button the table lists, pressed and released.
  std::string buttons;
  for (const auto& row : rows) {
    const size_t anyOf = row.at(1).find("BUTTON: any of `");
    if (anyOf == std::string::npos) continue;
    std::istringstream names(Spans(row.at(1).substr(anyOf)).at(0));
    for (std::string name; names >> name;)
      buttons += "5 pad-down " + name + "\n5 pad-up " + name + "\n";
  }
  EXPECT_EQ(std::count(buttons.begin(), buttons.end(), '\n'), 2 * 17) << buttons;
  EXPECT_TRUE(LoadsAsScript(dir, buttons, error)) << error << "\n" << buttons;

  // The scripts the golden runs and the benchmarks play use only the commands listed.
  std::vector<fs::path> scripts = Files(fs::path(TANVEK_GOLDEN_DIR) / "scripts", ".txt", false);
  scripts.push_back(TANVEK_HEADLESS_BENCH_SCRIPT);
  for (const fs::path& script : scripts) {
    std::istringstream lines(ReadText(script));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line.substr(0, line.find('#')));
      std::string tick, command;
      if (words >> tick >> command) {
        EXPECT_EQ(commands.count(command), 1u) << script << ": " << line;
      }
    }
  }
}

TEST(Docs, RecordingsPageIsTheRecordingFormat) {
  const std::string page = ReadText(Doc("recordings.md"));
  const std::set<std::string> kinds = Words(TableRows(page, "| Line | Meaning |"));
  EXPECT_EQ(kinds.count("tanvek-recording"), 1u);
  EXPECT_EQ(kinds.count("end"), 1u);

  // The example holds a line of every kind the table names, and the game reads it.
  const std::string example = ExampleAfter(page, "A recording with a line of every kind");
  std::set<std::string> inExample;
  std::istringstream lines(example);
  for (std::string line; std::getline(lines, line);) inExample.insert(FirstWord(line));
  EXPECT_EQ(inExample, kinds);
  TempDir dir;
  const std::string path = (dir.path() / "example.rec").string();
  std::ofstream(path, std::ios::binary) << example;
  platform::Recording recording;
  std::string error;
  EXPECT_TRUE(platform::LoadRecording(path, recording, error)) << error;

  // The recorder wrote no kind of line the table leaves out.
  for (const fs::path& run : Files(TANVEK_GOLDEN_DIR, "run.rec", true)) {
    std::istringstream runLines(ReadText(run));
    for (std::string line; std::getline(runLines, line);) {
      EXPECT_EQ(kinds.count(FirstWord(line)), 1u) << run << ": " << line;
    }
  }
}

}  // namespace
